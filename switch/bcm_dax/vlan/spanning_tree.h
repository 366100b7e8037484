// Spanning tree. KEL runs the protocols and thinks in VLAN lists, one for each instance; the chips think in
// spanning-tree groups (STGs). Other features get this through vlan.h.
#pragma once

#include "common/bit_list.h"
#include "common/device.h"
#include "common/index.h"

namespace dax {

// Record of all spanning-tree commands; each uses the fields that it needs.
struct StgRequest {
    u32 single; // not 0: each VLAN of the list is a list of its own. Also answers Command::StgUnused.
    StpState state;
    u32 ifindex;
    u32 vlan;
    VlanList vlans;
};
static_assert(sizeof(StgRequest) == 528 && offsetof(StgRequest, vlans) == 16);

// Payload of KEL_HW_EVENT_STP_VLANLIST.
struct StpVlanListEvent {
    u32 ifindex;
    StpState state;
    VlanList vlans;
};
static_assert(sizeof(StpVlanListEvent) == 520);

// The state that an interface was last given in one VLAN list. It outlives the list's mapping.
struct IfVlanListState {
    IndexLink<IfVlanListState> index_link;
    u32 ifindex;
    StpState state;
    VlanList vlans;
};

// An interface's records come oldest first, and dax_stg_set may be called during a walk of them:
//
//     for (const auto* record = ifvlanlist.find(ifindex); record; record = ifvlanlist.find_next(*record))
inline Index<IfVlanListState, &IfVlanListState::ifindex, 256> ifvlanlist;

// Frees all records of an interface.
void ifvlanlist_forget(u32 ifindex);

void dax_stginit();

int dax_stg_map(const StgRequest& request);
int dax_stg_del(const StgRequest& request);
int dax_stg_get_unused(StgRequest& answer);

// Acts on the mapped lists that are exactly the request's.
int dax_stg_set(const StgRequest& request);
int dax_stg_get(StgRequest& request);
// Leaves in the request's list the VLANs in which the interface is blocking.
int dax_vlanlist_stg_get(StgRequest& request);

// Blocks a port, or all members of a group, in every VLAN if `value` is kel_disabled; any other value ends that.
int bcm_dax_port_stp_set(net_device& dev, u32 value);

// For a group that is being destroyed: the next one with its id starts out forwarding.
int bcm_dax_stg_ag_reset(const net_device& group);

} // namespace dax
