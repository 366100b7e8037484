// KEL's routing code: its copy of the route function table, and its layer-3 interface numbers.
#pragma once

#include "kel/route.h"

namespace sim {

// All null until the driver has registered it.
const RouteHwFuncTable& route_functions();

// Stops the simulator if the slot is empty.
int call_route_function(kel_route_function RouteHwFuncTable::*slot, void* record);

// Makes the device's layer-3 table if it has none. A routed port's or group's own number is that of VLAN 4095.
void set_l3_number(net_device& dev, u32 vlan, u32 number);

} // namespace sim
