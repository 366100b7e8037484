// KEL's routing code: its copy of the route function table, and its layer-3 interface numbers.
#pragma once

#include "kel/route.h"

#include <set>
#include <utility>

namespace sim {

// The layer-3 interfaces that the driver has announced and not withdrawn: interface index and VLAN.
inline std::set<std::pair<u32, u32>> announced_interfaces;

// All null until the driver has registered it.
const RouteHwFuncTable& route_functions();

// Stops the simulator if the slot is empty.
int call_route_function(kel_route_function RouteHwFuncTable::*slot, void* record);

// Makes the device's layer-3 table if it has none. A routed port's or group's own number is that of VLAN 4095.
void set_l3_number(net_device& dev, u32 vlan, u32 number);

} // namespace sim
