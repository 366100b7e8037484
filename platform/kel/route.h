// How KEL's routing code reaches a driver, and what a driver may ask it.
#pragma once

#include "kernel/netdevice.h"

// Takes KEL's record, and answers 0 or -1.
using kel_route_function = int (*)(void* record);

struct RouteHwFuncTable {
    kel_route_function intf_set;
    kel_route_function intf_get;
    kel_route_function intf_del;
    kel_route_function dest_set;
    kel_route_function unused;
    kel_route_function dest_del;
    kel_route_function dest_replace;
    kel_route_function nhp_set;
    kel_route_function table_nhp_set;
    kel_route_function nhp_del;
    kel_route_function hit_get;
    kel_route_function mac_add;
    kel_route_function mac_get;
};
static_assert(sizeof(RouteHwFuncTable) == 13 * sizeof(void*));

extern "C" {

// KEL copies the table.
int KEL_hwRouteSetFuncReg(const RouteHwFuncTable* functions);

// The chips are ready for the layer-3 interface of a VLAN interface, or no longer.
void kel_route_intf_set(net_device* dev, u32 vlan);
void kel_route_intf_del(net_device* dev);
// The same for a routed port or group, and for one VLAN of a sub-interface.
void kel_route_l3port_intf_set(u32 ifindex, u32 vlan);
void kel_route_l3port_intf_del(net_device* dev, u32 vlan);

// The number of the layer-3 interface that KEL has for a device and VLAN; 0 if it has none.
u32 kel_route_l3num_get(const net_device* dev, u32 vlan);
}
