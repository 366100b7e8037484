// Routed ports and groups. All of them share one VLAN, so egress masks have to keep them from switching to each other.
#include "bcm_dax/mac/mac.h"
#include "bcm_dax/trunk/trunk.h"
#include "bcm_dax/vlan/internal.h"
#include "sdk/switch.h"
#include "sdk/vlan.h"
#include "sdk/vlan_classify.h"

namespace dax {

namespace {

// Cleared along with the making of the routed ports' VLAN and set along with its end. Its meaning is not known.
constexpr int no_routed_ports_control = 219;

bool is_other_routed(const net_device& other, const net_device& dev)
{
    return &other != &dev && is_routed(other);
}

void change_way_to_routed_ports(const net_device& source, Reach reach)
{
    const auto change_mask = is_group(source) ? change_trunk_mask : change_port_mask;
    for (const net_device& other : all_devices()) {
        if (is_local_port(other) && is_other_routed(other, source))
            change_mask(priv_of(other)->swi_unit, *priv_of(source), PortBitmap::of(priv_of(other)->swi_port), reach);
    }
}

// From the other routed ports of the stack, and from every group, routed or not.
void change_way_to_port(const net_device& dev, Reach reach)
{
    const int unit = priv_of(dev)->swi_unit;
    const PortBitmap port = PortBitmap::of(priv_of(dev)->swi_port);
    for (const net_device& other : all_devices()) {
        if (is_port(other) && is_other_routed(other, dev))
            change_port_mask(unit, *priv_of(other), port, reach);
        else if (is_ordinary_group(other))
            change_trunk_mask(unit, *priv_of(other), port, reach);
    }
}

void change_isolation(const net_device& dev, Reach reach)
{
    change_way_to_routed_ports(dev, reach);
    if (is_local_port(dev))
        change_way_to_port(dev, reach);
}

// Gives the OR of the SDK's results.
int set_no_routed_ports(const net_device& dev, bool none)
{
    return on_all_units([&](int unit) {
        return bcm_switch_control_port_set(unit, priv_of(dev)->swi_port, no_routed_ports_control, none);
    });
}

int create_routed_vlan()
{
    if (bcm_dax_vlan_create(routed_port_vlan) == 0)
        return 0;
    // KEL cannot name this VLAN, so a half-made one would stand in the way of every later attempt.
    bcmx_vlan_destroy(routed_port_vlan);
    vlanbmp.remove_atomically(routed_port_vlan);
    return -1;
}

int make_native_vlan(const net_device& dev, u32 vlan)
{
    const dev_priv_t& port = *priv_of(dev);
    const PortBitmap ports = PortBitmap::of(port.swi_port);
    TRY_SDK(bcm_vlan_port_add(port.swi_unit, vlan, ports, ports), L3Packet, "Err rc:%d.", rv);
    TRY_SDK(bcm_port_untagged_vlan_set(port.swi_unit, port.swi_port, vlan), L3Packet,
            "Set pvid failed! ifindex = %d, return:%d", dev.ifindex, rv);
    return 0;
}

int leave_vlan(const net_device& dev, u32 vlan)
{
    const dev_priv_t& port = *priv_of(dev);
    TRY_SDK(bcm_vlan_port_remove(port.swi_unit, vlan, PortBitmap::of(port.swi_port)), L3Packet,
            "bcm_vlan_port_remove! ifindex = %d, return:%d", dev.ifindex, rv);
    return 0;
}

int enter_routed_vlan(net_device& dev)
{
    const dev_priv_t& port = *priv_of(dev);
    TRY(make_native_vlan(dev, routed_port_vlan));
    if (const u32 old_pvid = static_cast<u16>(port.vlan.pvid); old_pvid != routed_port_vlan)
        TRY(leave_vlan(dev, old_pvid));
    TRY_SDK(bcm_vlan_mcast_flood_set(port.swi_unit, routed_port_vlan, BCM_VLAN_MCAST_FLOOD_NONE), L3Packet,
            "Err rc:%d.", rv);
    TRY_SDK(bcm_dax_port_learn_set(dev, kel_disabled), L3Packet, "Err rc:%d.", rv);
    return 0;
}

int leave_routed_vlan(net_device& dev)
{
    TRY(leave_vlan(dev, routed_port_vlan));
    TRY(make_native_vlan(dev, default_vlan));
    TRY_SDK(bcm_dax_port_learn_set(dev, kel_enabled), L3Packet, "Err rc:%d.", rv);
    return 0;
}

bool others_are_routed(const net_device& dev)
{
    for (const net_device& other : all_devices()) {
        if (is_other_routed(other, dev))
            return true;
    }
    return false;
}

int make_routed(net_device& dev)
{
    int control_status = 0;
    if (!vlanbmp.has(routed_port_vlan)) {
        TRY(create_routed_vlan());
        control_status = set_no_routed_ports(dev, false);
    }
    change_isolation(dev, Reach::Cut);
    if (is_local_port(dev)) {
        TRY_SDK(control_status, L3Packet, "Err rc:%d.", rv);
        TRY(enter_routed_vlan(dev));
    }
    dev.ifflags |= IFF_KIND_ROUTED;
    priv_of(dev)->vlan.pvid = routed_port_vlan;
    return control_status < 0 ? -1 : 0;
}

int make_switched(net_device& dev)
{
    change_isolation(dev, Reach::Restore);
    if (is_local_port(dev))
        TRY(leave_routed_vlan(dev));

    int control_status = 0;
    if (vlanbmp.has(routed_port_vlan) && !others_are_routed(dev)) {
        TRY(bcm_dax_vlan_delete(routed_port_vlan));
        control_status = set_no_routed_ports(dev, true);
    }
    dev.ifflags &= ~IFF_KIND_ROUTED;
    priv_of(dev)->vlan.pvid = default_vlan;
    return control_status < 0 ? -1 : 0;
}

} // namespace

int bcm_dax_ifm_mode_set(net_device& dev, u32 mode)
{
    if (!is_port(dev) && !is_group(dev))
        return 0;
    if (mode == interface_mode_routed)
        return make_routed(dev);
    return mode == interface_mode_switched ? make_switched(dev) : 0;
}

} // namespace dax
