// The MAC table's entries in VXLAN networks, where the VPN stands in for the VLAN and a virtual port for the port.
#include "bcm_dax/mac/mac.h"
#include "bcm_dax/route/vxlan.h"

namespace dax {

// Adds, deletes, flushes and translates MAC addresses in VXLAN networks. Callers name a network by
// its VNI and a member by its interface index; the lists of tunnels and access ports turn these
// into the VPN and virtual port that the chip's L2 table works with, and the translation goes the
// other way. Adding reaches tunnels only: an unknown tunnel is reported yet returns 0, while a
// tunnel that has no binding to the VNI returns -1.
int bcm_dax_vxlan_mac_add(const MacEntry& entry)
{
    const u32 vni = entry.vlan;
    const VxlanTunnelRecord* const tunnel = bcm_dax_tunnel_get(entry.ifindex);
    const VxlanBindRecord* const binding = tunnel ? binding_by_vni(*tunnel, vni) : nullptr;
    if (!binding) {
        DAX_NOTICE(Vxlan, "tunnel[%ld] not binding vxlan[%ld]!\r\n", entry.ifindex, vni);
        return tunnel ? -1 : 0;
    }

    bcm_l2_addr_t address;
    bcm_l2_addr_t_init(&address, entry.mac, binding->vpn);
    address.flags |= entry.flag & mac_flag::is_static ? BCM_L2_STATIC : BCM_L2_ADDED_BY_HOST;
    address.port = tunnel->uc_vxlan_port_id;
    TRY_VXLAN(bcm_l2_addr_add(vxlan_unit, &address));
    return 0;
}

int bcm_dax_vxlan_mac_del(const MacAddress& mac, u32 vni)
{
    if (vni == 0) {
        DAX_NOTICE(Vxlan, "No such opration\r\n");
        return 0;
    }
    bcm_vpn_t vpn = 0;
    TRY(bcm_dax_vxlan_vpn_get(vni, vpn));
    const int status = bcm_l2_addr_delete(vxlan_unit, mac, vpn);
    // An address that is already gone counts as deleted, so a repeated delete returns 0.
    FAIL_IF(status != BCM_E_NONE && status != BCM_E_NOT_FOUND, Vxlan, "mac_del: ARL delete failed return %d", status);
    return 0;
}

int bcm_dax_vxlan_mac_clr(int unit, u32 modid, int port, u32 flags)
{
    const auto flush = [&](bcm_gport_t virtual_port) {
        return bcm_l2_addr_delete_by_port(unit, static_cast<int>(modid), virtual_port, flags);
    };
    // Statuses are ORed, so one failed flush does not stop the others, and the result tells only
    // that something failed.
    int status = 0;
    for (const VxlanAccPortRecord& access : m_lstVxlanPortInfo) {
        // To the SDK, 0 is the CPU port, which has the switch's own addresses.
        if (access.port == port && access.virtual_port != 0)
            status |= flush(access.virtual_port);
    }
    for (const VxlanTunnelRecord& tunnel : m_lstTunnelInfo) {
        const auto& paths = tunnel.astNhpInfo;
        if (std::any_of(paths.begin(), paths.end(), [&](const VxlanTunnelPath& path) { return path.sw_port == port; }))
            status |= flush(tunnel.uc_vxlan_port_id);
    }
    return status;
}

int bcm_dax_vxlan_mac_trans(u32 vpn, int virtual_port, u32& vni, u32& ifindex)
{
    // Tunnels are tried first. A virtual port that no tunnel bound to this VPN has as its unicast
    // port is looked up among the access ports.
    for (const VxlanTunnelRecord& tunnel : m_lstTunnelInfo) {
        if (const auto* binding = tunnel.uc_vxlan_port_id == virtual_port ? binding_by_vpn(tunnel, vpn) : nullptr) {
            vni = binding->vni;
            ifindex = tunnel.ifindex;
            return 0;
        }
    }
    const VxlanAccPortRecord* const access = access_port_by_virtual_port(vpn, virtual_port);
    if (!access)
        return -1;
    vni = access->vni;
    ifindex = access->ifindex;
    return 0;
}

} // namespace dax
