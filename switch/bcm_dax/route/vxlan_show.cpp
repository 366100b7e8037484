// VXLAN's lists, for the debug console.
#include "bcm_dax/route/vxlan.h"

namespace dax {
namespace {

// Prints VXLAN's lists as tables in the kernel log, one function to a table, with
// bcm_dax_vxlan_show calling them in turn. The values come from the records in memory and not from
// the chip, so a chip entry that differs from its record does not show up. Column widths stand
// both in the header strings and in the row formats, so a change to one needs the same change in
// the other.
constexpr u32 networks_per_line = 10;

void underline()
{
    printk("<6>------------------------------------------------------------------------\r\n");
}

void show_access_ports()
{
    printk("<6>\r\nVxlan_ID     VPN_ID       Index        Port Dvp          NHI      INTF\r\n");
    underline();
    for (const VxlanAccPortRecord& access : m_lstVxlanPortInfo) {
        printk("<6>%-12d 0x%-10x 0x%-10lx %-4d 0x%-10x %-8d %d\r\n", access.vni, access.vpn, access.ifindex,
               access.port, access.virtual_port, access.egress, access.l3_interface);
    }
}

// Goes through the paths three times because the output runs row by row: each column is one path,
// with its chip port, station and next hop below one another.
void show_paths(const VxlanTunnelRecord& tunnel)
{
    printk("<6>\r\n[SwPort]: ");
    for (const VxlanTunnelPath& path : tunnel.paths())
        printk("<6>%-12d  ", path.sw_port);
    printk("<6>\r\n[Sta_id]: ");
    for (const VxlanTunnelPath& path : tunnel.paths())
        printk("<6>0x%-10x  ", path.station_id);
    printk("<6>\r\n[UC_NHI]: ");
    for (const VxlanTunnelPath& path : tunnel.paths())
        printk("<6>%-12d  ", path.egress);
    printk("<6>\r\n");
}

void show_tunnels()
{
    printk("<6>\r\n\r\nTunnel_ID    UcDvp        McDvp        bindPNo Ecmp     EcmpIf \r\n");
    underline();
    // Runs on across tunnels: with 7 networks on the first tunnel, the break comes before the
    // third network of the second.
    u32 networks_shown = 0;
    for (const VxlanTunnelRecord& tunnel : m_lstTunnelInfo) {
        printk("<6>0x%-10lx 0x%-10x 0x%-10x %-8ld %-8ld %-8d\r\n", tunnel.ifindex, tunnel.uc_vxlan_port_id,
               tunnel.mc_vxlan_port_id, tunnel.bindProtocolCount, tunnel.path_count, tunnel.multipath);
        printk("<6>[Bind vxlan]: ");
        for (const VxlanBindRecord& binding : tunnel.bindings) {
            if (++networks_shown % networks_per_line == 0)
                printk("<6>              \r\n");
            printk("<6>%d ", binding.vni);
        }
        show_paths(tunnel);
    }
}

void show_stations()
{
    printk("<6>\r\n\r\nStation_id     vlan           mac   \r\n");
    underline();
    // MAC_BYTES supplies the six arguments for the address.
    for (const VxlanL2StationRecord& station : m_lstVxlanL2staitonInfo)
        printk("<6>0x%-10x   %-8d  [%02x:%02x:%02x:%02x:%02x:%02x]\r\n", station.id, station.vlan,
               MAC_BYTES(station.mac));
}

void show_next_hops()
{
    printk("<6>\r\n\r\nL3_NHI      type  bindNo   port  vlan   mac   \r\n");
    underline();
    for (const VxlanNhpRecord& hop : m_lstVxlanNhpInfo) {
        printk("<6>%-10d  %-4s  %-8d %-4d  %-6d [%02x:%02x:%02x:%02x:%02x:%02x]\r\n", hop.id,
               hop.flags & BCM_L3_MULTICAST ? "mc" : "uc", hop.bind_count, hop.port, hop.vlan, MAC_BYTES(hop.mac));
    }
}

} // namespace

void bcm_dax_vxlan_show()
{
    show_access_ports();
    show_tunnels();
    show_stations();
    show_next_hops();
}

} // namespace dax
