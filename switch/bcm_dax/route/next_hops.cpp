// Next hops: the chips' egress objects.
#include "bcm_dax/route/internal.h"
#include "bcm_dax/route/vxlan.h"
#include "sdk/soc.h"

namespace dax {
namespace {

constexpr u32 replace_flags = BCM_L3_REPLACE | BCM_L3_WITH_ID;

DeviceRef egress_device(const NextHopInfo& hop)
{
    DAX_NOTICE(Route, "Entry, id=%ld, ip=%#lx, ifindex=%#lx", hop.id, hop.ip, hop.ifindex);
    DeviceRef dev = device_by_index(hop.ifindex);
    if (!dev)
        DAX_ERR(Route, "net dev is NULL!\n");
    return dev;
}

// Any other kind of device leaves the destination open.
bcm_l3_egress_t plain_egress(const NextHopInfo& hop, const net_device& dev, u32 vlan)
{
    bcm_l3_egress_t egress{.intf = static_cast<bcm_if_t>(hop.l3_interface),
                           .mac_addr = hop.mac,
                           .vlan = static_cast<u16>(vlan),
                           .mpls_label = BCM_MPLS_LABEL_NONE};
    if (is_cpu_port(dev)) {
        egress.flags = BCM_L3_TO_CPU;
    } else if (is_port(dev)) {
        egress.port = priv_of(dev)->swi_port;
        egress.module = static_cast<int>(priv_of(dev)->swi_modid);
    } else if (is_group(dev)) {
        egress.flags = BCM_L3_TO_TRUNK;
        egress.trunk = static_cast<int>(priv_of(dev)->trunk_id);
    }
    return egress;
}

int vxlan_egress(const NextHopInfo& hop, const net_device& dev, bcm_l3_egress_t& egress)
{
    DAX_NOTICE(Route, "vxlan route ulVxlanID=%ld, ulIfIndex=%#lx, ulTunnelIndex=%#lx", hop.vni, hop.access_ifindex,
               hop.tunnel_ifindex);
    if (is_cpu_port(dev)) {
        egress = plain_egress(hop, dev, hop.vlan);
        return 0;
    }
    egress = {.flags = BCM_L3_TO_VIRTUAL_PORT, .intf = static_cast<bcm_if_t>(hop.l3_interface), .mac_addr = hop.mac};
    const bool is_tunnel = hop.tunnel_ifindex != 0;
    const u32 ifindex = is_tunnel ? hop.tunnel_ifindex : hop.access_ifindex;
    FAIL_IF(bcm_dax_vxlan_port_id_get(hop.vni, ifindex, is_tunnel, egress.port) != 0, Route, "vxlan port id find err.");
    return 0;
}

// The first unit chooses the id of a new next hop. A packet for the CPU goes to that of stack member `cpu_member`.
int write_on_all_units(NextHopInfo& hop, bcm_l3_egress_t egress, u32 cpu_member)
{
    const bool is_new = hop.id == 0;
    u32 flags = is_new ? 0 : replace_flags;
    bcm_if_t id = hop.id;
    for (const int unit : units()) {
        if (egress.flags & BCM_L3_TO_CPU) {
            egress.port = soc_cpu_port(unit);
            egress.module = static_cast<int>(module_id(unit, cpu_member));
        }
        if (const int status = bcm_l3_egress_create(unit, flags, &egress, &id); status != BCM_E_NONE) {
            DAX_ERR(Route, "update egress info failed rv=%d", status);
            for (const int earlier : Range(0, is_new ? unit : 0))
                bcm_l3_egress_destroy(earlier, id);
            return -1;
        }
        flags |= BCM_L3_WITH_ID;
    }
    hop.id = id;
    return 0;
}

u32 vlan_of_interface(u32 number)
{
    return number == 0 ? l3_interface_modulus : number % l3_interface_modulus;
}

RouteDestEntry* entries_of(RouteDestRecord& record)
{
    return reinterpret_cast<RouteDestEntry*>(&record + 1);
}

} // namespace

int bcm_dax_route_nhp_set(NextHopInfo& hop)
{
    const DeviceRef dev = egress_device(hop);
    if (!dev)
        return -1;
    bcm_l3_egress_t egress{};
    if (hop.kind == L3Kind::Vxlan)
        TRY(vxlan_egress(hop, *dev, egress));
    else
        egress = plain_egress(hop, *dev, vlan_of_interface(hop.l3_interface));
    return write_on_all_units(hop, egress, sys_info.master_member_id);
}

int bcm_dax_route_table_nhp_set(NextHopInfo& hop)
{
    const DeviceRef dev = egress_device(hop);
    return dev ? write_on_all_units(hop, plain_egress(hop, *dev, hop.vlan), local_member_id()) : -1;
}

int bcm_dax_route_nhp_del(const NextHopInfo& hop)
{
    TRY_L3(bcmx_l3_egress_destroy(hop.id));
    return 0;
}

int bcm_dax_route_dest_get(RouteDestRecord& record)
{
    DAX_NOTICE(Route, "Entry, ip=%#lx, mask=%#lx, flags=%#lx", record.ip, record.mask, record.flags);
    int unit = 0; // each next hop is read from the chip of the port before it
    for (const int index : Range(0, record.entry_count)) {
        RouteDestEntry& entry = entries_of(record)[index];
        bcm_l3_egress_t egress{};
        TRY_L3(bcm_l3_egress_get(unit, entry.next_hop, &egress));

        entry.mac = egress.mac_addr == broadcast_mac ? sys_info.system_mac : egress.mac_addr;
        entry.vlan = egress.vlan;
        if (egress.port == soc_cpu_port(0)) {
            entry.port = static_cast<u16>(sys_info.cpu_ifindex);
        } else {
            unit = egress.module / static_cast<int>(module_ids_per_unit);
            const DeviceRef dev = device_by_unit_port(unit, egress.port);
            entry.port = dev ? static_cast<u16>(dev->ifindex) : 0;
        }
    }
    return 0;
}

int bcm_dax_route_dest_upd(RouteDestRecord& record)
{
    const RouteDestEntry& entry = *entries_of(record);
    bcm_if_t id = entry.next_hop;
    bcm_l3_egress_t egress{};
    TRY_L3(bcm_l3_egress_get(0, id, &egress));
    egress.mac_addr = entry.mac;
    egress.vlan = static_cast<u16>(entry.vlan);
    egress.intf = static_cast<bcm_if_t>(record.l3_interface);
    egress.port = entry.port;
    TRY_L3(bcmx_l3_egress_create(replace_flags, &egress, &id));
    return 0;
}

} // namespace dax
