// Layer-3 interfaces: routed ports and groups, their sub-interfaces, and the addresses of these and of VLAN interfaces.
// Other features get this through vlan.h.
//
// Nothing here takes a lock, and a command that fails half way takes nothing back.
#pragma once

#include "common/device.h"

namespace dax {

inline constexpr u32 interface_mode_switched = 1;
inline constexpr u32 interface_mode_routed = 2;

// Ignores any other mode, and any device that is neither port nor group.
int bcm_dax_ifm_mode_set(net_device& dev, u32 mode);

// The VLAN of a layer-3 interface; -4 for any other device.
int bcm_ifm_vlan_get(const net_device& dev, u32& vlan);

// A layer-2 device only keeps the address, and gives up the entry that it had while it was routed.
int bcm_dax_ifm_mac_set(net_device& dev, const MacAddress& mac);
// Removes the address that the interface has, whichever is named.
int bcm_dax_ifm_mac_del(net_device& dev, const MacAddress& named);
// Needs a device record.
int bcm_dax_ifm_def_mac_get(const net_device& dev, const dev_priv_t& port, MacAddress& mac);

struct SubinterfaceVlanRequest {
    u32 unused;
    u32 last_vlan;
    u32 first_vlan;
};
static_assert(sizeof(SubinterfaceVlanRequest) == 12);

// Creates the VLANs, and so stops at one that exists.
int bcm_dax_sub_ifm_vlan_set(net_device& dev, const SubinterfaceVlanRequest& request);
// A VLAN that other ports have joined stays.
int bcm_dax_sub_ifm_vlan_del(net_device& dev, const SubinterfaceVlanRequest& request);

// Lets a local port that joins or leaves a routed group follow it in the VLANs of its sub-interfaces.
int bcm_dax_ag_subif_vlan_port(const net_device& group, const net_device& member, bool added);

// `state` is kel_enabled or kel_disabled. Only the sub-interfaces of local ports can be counted.
int bcm_dax_sub_ifm_vlan_statistic_set(net_device& dev, u32 state);
// Fills in the packet and byte counters of a sub-interface that is being counted.
int bcm_dax_ifm_stat_get(const net_device& dev, net_device_stats& stats);

} // namespace dax
