// Layer-3 interfaces, and the binding of a VLAN's or a routed port's incoming frames to them.
#include "bcm_dax/mcast/mcast.h"
#include "bcm_dax/route/internal.h"
#include "bcm_dax/route/vxlan.h"
#include "bcm_dax/trunk/trunk.h"
#include "bcm_dax/vlan/vlan.h"
#include "sdk/port.h"
#include "sdk/vlan.h"

#define BINDING_FAILED "set the configuration of ingress_if %d failed!, return:%d"

namespace dax {
namespace {

constexpr u32 unbound = 0;

int bind_chip_port(int unit, int port, u32 binding)
{
    TRY_SDK(bcm_port_control_set(unit, port, bcmPortControlL3Ingress, static_cast<int>(binding)), Route,
            "set port l3_iif %d failed!, return:%d", binding, rv);
    return 0;
}

// Ports of other stack members are bound by their own box.
int bind_port(const net_device& dev, u32 binding)
{
    if (!is_local_port(dev)) {
        DAX_NOTICE(Route, "NOT LOCAL AP");
        return 0;
    }
    return bind_chip_port(priv_of(dev)->swi_unit, priv_of(dev)->swi_port, binding);
}

int bind_members(const net_device& group, u32 binding)
{
    return for_each_member_port(group, [binding](int unit, int port) { return bind_chip_port(unit, port, binding); });
}

int bind_routed_device(const L3IntfInfo& info, u32 binding)
{
    const DeviceRef dev = device_by_index(info.ifindex);
    FAIL_IF(!dev, Route, "dev is null!");
    if (is_group(*dev))
        return bind_members(*dev, binding);
    return is_port(*dev) ? bind_port(*dev, info.id == 0 ? routed_port_vlan : binding) : 0;
}

int bind_vlan(u32 vlan, u32 binding)
{
    bcm_vlan_control_vlan_t control{};
    TRY_SDK(bcmx_vlan_control_vlan_get(vlan, &control), Route, BINDING_FAILED, binding, rv);
    control.ingress_if = binding;
    TRY_SDK(bcmx_vlan_control_vlan_set(vlan, control), Route, BINDING_FAILED, binding, rv);
    return 0;
}

int unbind_vlan(u16 vlan)
{
    bcm_vlan_control_vlan_t control{};
    TRY_SDK(bcmx_vlan_control_vlan_get(vlan, &control), Route,
            "get the configuration of for_vlan %d failed!, return:%d", vlan, rv);
    control.ingress_if = control.forwarding_vlan;
    TRY_SDK(bcmx_vlan_control_vlan_set(vlan, control), Route, BINDING_FAILED, control.ingress_if, rv);
    return 0;
}

} // namespace

int bcm_dax_route_intf_set(L3IntfInfo& info)
{
    if (const VxlanRecord* const network = info.kind == L3Kind::Vxlan ? bcm_dax_vxlan_get(info.vlan) : nullptr)
        info.vlan = network->vpn;
    bcm_l3_intf_t intf{.l3a_mac_addr = info.mac, .l3a_vid = static_cast<u16>(info.vlan)};
    TRY_L3(bcmx_l3_intf_create(&intf));
    info.id = intf.l3a_intf_id;

    const u32 binding = static_cast<u32>(info.id) % l3_interface_modulus;
    TRY(bcm_dax_vlan_copy_intf_change_notify(info.vlan, binding));
    TRY_L3(bcm_dax_mrt_intf_change_notify(info.vlan, binding));

    if (info.vlan == routed_port_vlan)
        return bind_routed_device(info, binding);
    return vlanbmp.has(info.vlan) ? bind_vlan(info.vlan, binding) : 0;
}

int bcm_dax_route_intf_get(L3IntfInfo& info)
{
    bcm_l3_intf_t intf{.l3a_intf_id = info.id};
    TRY_L3(bcmx_l3_intf_get(&intf));
    info.vlan = intf.l3a_vid;
    info.mac = intf.l3a_mac_addr;
    return 0;
}

int bcm_dax_route_intf_del(const L3IntfInfo& info)
{
    const bcm_l3_intf_t intf{.l3a_intf_id = info.id};
    TRY_L3(bcmx_l3_intf_delete(&intf));
    TRY(bcm_dax_vlan_copy_intf_change_notify(info.vlan, info.vlan));

    const DeviceRef dev = device_by_index(info.ifindex);
    FAIL_IF(!dev, Route, "dev is null!");
    if (is_vlan_interface(*dev) || is_subinterface(*dev))
        return unbind_vlan(static_cast<u16>(info.vlan));
    if (is_port(*dev))
        return bind_port(*dev, unbound);
    return is_group(*dev) ? bind_members(*dev, unbound) : 0;
}

int bcm_dax_route_intf_ag_port_change_notify(u32 group_ifindex, u32 port_ifindex, bool added)
{
    const DeviceRef group = device_by_index(group_ifindex);
    FAIL_IF(!group, Route, "Can't find net device for ifindex 0x%lu.", group_ifindex);
    if (!group->l3_table_made) {
        DAX_WARN(Route, "ag_intf has not created. agIfindex %lu,ulPort=%lu, bAdIn:%d\r\n", group_ifindex, port_ifindex,
                 added);
        return 0;
    }
    const u32 ag_intf = group->l3_table[routed_port_vlan];
    const DeviceRef member = device_by_index(port_ifindex);
    FAIL_IF(!member, Route, "Can't find net device for ifindex :%lu.", port_ifindex);
    if (!priv_of(*member))
        return -1;
    return bind_port(*member, added ? ag_intf % l3_interface_modulus : unbound);
}

} // namespace dax
