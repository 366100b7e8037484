/*
 * Keeps what KEL's routing code knows: the driver's function table, the announced interfaces and
 * the layer-3 numbers. The driver registers its table first; call_route_function then runs one
 * entry through run_command. Numbers set by set_l3_number are read through the device's own
 * pointer to its table.
 */
#include "sim/kel/route.h"

#include "sim/base/faults.h"
#include "sim/base/stop.h"
#include "sim/kernel/scheduler.h"

#include <array>
#include <map>

namespace sim {
namespace {

constexpr u32 l3_table_size = 4096;

RouteHwFuncTable functions;
std::map<u32, std::array<u32, l3_table_size>> l3_tables; // by interface index

} // namespace

const RouteHwFuncTable& route_functions()
{
    return functions;
}

int call_route_function(kel_route_function RouteHwFuncTable::*slot, void* record)
{
    if (!(functions.*slot))
        stop("a route function was called, but the driver has not registered it");
    return run_command("a route function", [&] { return (functions.*slot)(record); });
}

void set_l3_number(net_device& dev, u32 vlan, u32 number)
{
    // A new table starts with zeros. Map entries do not move, so the pointer given to the device
    // stays valid when other devices get tables.
    auto& table = l3_tables[dev.ifindex];
    table.at(vlan) = number;
    dev.l3_table = table.data();
    dev.l3_table_made = 1;
}

} // namespace sim

int KEL_hwRouteSetFuncReg(const RouteHwFuncTable* functions)
{
    if (const int refusal = sim::enter_call(__func__))
        return refusal;
    // Copied, so the caller's table need not outlive the call. The parameter hides the global,
    // hence the qualified name.
    sim::functions = *functions;
    return 0;
}

void kel_route_intf_set(net_device* dev, u32 vlan)
{
    sim::note_call(__func__, sim::any_unit, {dev->ifindex, vlan});
    sim::announced_interfaces.insert({dev->ifindex, vlan});
}

void kel_route_intf_del(net_device* dev)
{
    sim::note_call(__func__, sim::any_unit, {dev->ifindex});
    std::erase_if(sim::announced_interfaces, [&](const auto& interface) { return interface.first == dev->ifindex; });
}

void kel_route_l3port_intf_set(u32 ifindex, u32 vlan)
{
    sim::note_call(__func__, sim::any_unit, {ifindex, vlan});
    sim::announced_interfaces.insert({ifindex, vlan});
}

void kel_route_l3port_intf_del(net_device* dev, u32 vlan)
{
    sim::note_call(__func__, sim::any_unit, {dev->ifindex, vlan});
    sim::announced_interfaces.erase({dev->ifindex, vlan});
}

u32 kel_route_l3num_get(const net_device* dev, u32 vlan)
{
    // 0 means no number, whether the table, the VLAN's entry or the VLAN itself is missing.
    return dev->l3_table_made && vlan < sim::l3_table_size ? dev->l3_table[vlan] : 0;
}
