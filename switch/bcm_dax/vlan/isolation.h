// Keeping the ports of a VLAN apart: protected-port groups and private VLANs. Other features get this through vlan.h.
//
// Only hwapi commands, which come one at a time, reach their state; so there is no lock.
#pragma once

#include "common/device.h"

namespace dax {

// Ports, of any stack member, that must not send to one another in one VLAN.
struct PortProtectGroup {
    u32 group_id;
    u32 vlan;
    std::array<u32, 100> ifindexes; // 0: an empty slot

    bool operator==(const PortProtectGroup&) const = default;
};
static_assert(sizeof(PortProtectGroup) == 408);

// Replaces the group that has this id and VLAN.
int bcm_dax_vlan_port_protected_set(const PortProtectGroup* request);
// Needs the very record that was set; any other of that id and VLAN takes only the rules for the stacking ports.
int bcm_dax_vlan_port_protected_del(const PortProtectGroup* request);

// The groups drop their rules for the stacking ports before those change, and make them again afterwards.
void bcm_dax_vlan_port_protected_stack_del_callback();
void bcm_dax_vlan_port_protected_stack_add_callback();

// The secondary VLAN learns into the primary one's addresses.
struct PrivateVlanPair {
    u32 primary;
    u32 secondary;
};

// Under any mode but Primary the port's PVID becomes the secondary VLAN.
enum class PrivateVlanMode : u32 { Primary = 5, LeaveSecondary = 7 };
enum class PrivateVlanPvid : u32 { KeepOnEnable = 1, ResetOnDisable = 2 };

// A list of secondary VLANs follows, which the driver does not read.
struct PrivateVlanRequest {
    PrivateVlanPair vlans;
    PrivateVlanMode mode;
    PrivateVlanPvid pvid;
};
static_assert(sizeof(PrivateVlanRequest) == 16);

// `state` is kel_enabled or kel_disabled. The second answers -1 for a device without a record, and leaves PVID and
// association alone.
int bcm_dax_pvlan_vlan_port_set(net_device& dev, dev_priv_t& port, const PrivateVlanRequest* request, u32 state);
int bcm_dax_pvlan_enable(net_device& dev, u32 state);

int bcm_dax_pvlan_vlan_association_set(const PrivateVlanPair& vlans);
int bcm_dax_pvlan_vlan_association_del(const PrivateVlanPair& vlans);

} // namespace dax
