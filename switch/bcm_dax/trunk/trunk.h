// Aggregation groups, stacking, and the isolation of ports from one another.
//
// Nothing here takes a lock, and a command that fails half way takes nothing back.
#pragma once

#include "bcm_dax/core/core.h"
#include "bcm_dax/trunk/records.h"
#include "common/device.h"
#include "common/status.h"

namespace dax {

// Group devices.

// Makes the device of a group: of a stack trunk if the name begins with "is", else of an ordinary group, along with its
// SDK trunk.
int ag_create(const char* name);
// Takes the caller's reference: a device cannot be unregistered while it is held.
int ag_destory(DeviceRef group);

// The aggregation group with this id, or none; never a stack trunk. Called for every frame of a group member, in
// interrupt context.
DeviceRef ordinary_group_by_tgid(u32 tgid);

// The members of a group.

// Replaces the members that the chips know. With none selected the trunk is emptied.
int bcm_dax_trunk_set(const TrunkSetRequest& request);
int bcm_dax_trunk_del(u32 tgid);
// A port joins, unselected, or leaves. Only this changes member_pbmp and tells the other features.
int bcm_dax_trunk_member_port(const TrunkMemberRequest& request);
int bcm_dax_trunk_member_change_callback(u32 group_ifindex, u32 tgid, u32 member_ifindex, bool added);
int bcm_dax_trunk_mode_set(const TrunkModeRequest& request);

// Calls `visit(unit, port)` with the chip port of each local member of a group, unit by unit, until one call answers
// other than 0, which is then the result.
template<typename Visit>
int for_each_member_port(const net_device& group, Visit visit)
{
    const GroupWords& words = priv_of(group)->group;
    for (const int unit : units()) {
        for (const int port : words.member_pbmp[unit])
            TRY(visit(unit, port));
    }
    return 0;
}

// 1: from the next trunk set on, unicast leaves by this box's own members if it has any.
int bcm_dax_trunk_local_port_first_set(u32 value);

// The member through which the CPU sends on a group. Any other interface gives -1 and leaves `apindex` as it is.
int bcm_dax_get_apindex_by_agindex(u32 agindex, u32* apindex);

// Stacking.

// Start-up: joins the two chips of a board by a trunk of their HiGig ports, and tells each the way to the other.
int bcm_stack_init();
int bcm_stack_topology_set();
int bcm_dax_device_stack_topology_set(const StackTopologyRequest* request);

int bcm_lom_hg_trunk_group_set(const TrunkSetRequest& request);
int bcm_dax_hg_trunk_mode_set(const TrunkModeRequest& request);
int bcm_dax_stack_group_member_valid_get(StackMemberQuery& query);

// These three need a device record.
int bcm_dax_port_stack_support(const net_device& dev, const dev_priv_t& port, u32& supported);
int bcm_dax_port_encap_set(net_device& dev, dev_priv_t& port, PortEncap mode);
int bcm_dax_port_encap_change_callback(net_device& dev, PortEncap mode);

// A handler hears of every local port that has changed its encapsulation. It is listed once at most.
using EncapChangeHandler = void (*)(net_device& dev, PortEncap mode);
int bcm_dax_port_encap_change_register(EncapChangeHandler handler);
int bcm_dax_port_encap_change_unregister(EncapChangeHandler handler);

// For debugging: changes the encapsulation of the links between the chips.
int encap_mode_set(u32 code);

// Egress masks: each unit has one for every source, port or group, with the ports by which its frames may leave.

enum class Reach { Cut, Restore };

// Both answer with the SDK's result.
int change_port_mask(int unit, const dev_priv_t& source, const PortBitmap& ports, Reach reach);
int change_trunk_mask(int unit, const dev_priv_t& source, const PortBitmap& ports, Reach reach);

// Protection: protected ports and groups cannot send to one another. `enable` is 1 or, for off, any other value.

// Needs a device record.
int bcm_dax_port_protect_set(net_device& dev, dev_priv_t& port, u32 enable);
int bcm_dax_ag_port_protect_set(net_device* dev, u32 enable);
int bcm_dax_ag_port_protect_memb_chg_set(u32 group_ifindex, u32 tgid, u32 member_ifindex, bool added);

// Passive mode: no floods between these ports and the others of their chip. It is not remembered.

int bcm_dax_port_passive(const PassiveRequest* request);
// Blocks only what the port floods, for any flag but 0.
int bcm_dax_ap_passive(const net_device& dev, u32 flag);

} // namespace dax
