// Layer-3 interfaces, next hops and routes, given as KEL's routing code gives them.
#pragma once

#include "bcm_dax/core/core.h"
#include "bcm_dax/route/route.h"
#include "common/wire_ids.h"
#include "sim/kel/route.h"
#include "sim/sdk/l3.h"
#include "tests/support/fixture.h"

namespace dax::test {

inline constexpr MacAddress router_mac = {0x02, 0, 0, 0, 0x0e, 0x01};
inline constexpr MacAddress neighbour_mac = {0x02, 0, 0, 0, 0x0e, 0x02};

using RouteSlots = RouteHwFuncTable;

// Calls a slot of the route function table: call(&RouteSlots::dest_set, route).
template<typename Record>
int call(kel_route_function RouteSlots::*slot, Record&& record)
{
    return sim::call_route_function(slot, &record);
}

// A chip table in a form that matchers take.
template<typename Key, typename Value>
std::map<Key, Value> contents(const sim::Table<Key, Value>& table)
{
    return {table.begin(), table.end()};
}

// These two must succeed.
L3IntfInfo create_l3_interface(Interface interface, u32 vlan);
s32 create_next_hop(Interface egress, u32 l3_interface = 1);

// "10.1.0.0/16" or "2001:db8::/32"; without a length, a host.
RouteInfo route_to(const std::string& destination, const std::vector<s32>& next_hops);

} // namespace dax::test
