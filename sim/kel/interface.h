// The interfaces that KEL makes by itself. None of them has a device record.
#pragma once

#include "kel/interface.h"

namespace sim {

// The index that KEL gives the port at this place; `lane` is 1..4 within a split 40G port.
u32 port_ifindex(u32 member, u32 slot, u32 port, u32 lane = 0);

// "vlanVID"
net_device& create_vlan_interface(u32 vlan, net_device* real_device = nullptr);

// "PARENT.FIRST", taking the VLANs first..last of a port or group. `kind` is IFF_KIND_SUBIF or
// IFF_KIND_SUBIF_L2.
net_device& create_subinterface(net_device& parent, u32 first_vlan, u32 last_vlan, u32 kind = IFF_KIND_SUBIF);

// "ob0"
net_device& create_management_port();
bool management_phy_is_shut();

// Takes away an interface that one of the functions above made.
void destroy_interface(net_device& dev);

} // namespace sim
