// VXLAN networks, each a VPN with a group to flood in, and the lookups in VXLAN's lists.
#include "bcm_dax/mcast/mcast.h"
#include "bcm_dax/route/vxlan.h"
#include "common/undo.h"
#include "sdk/ipmc.h"
#include "sdk/switch.h"

namespace dax {

// Creates and removes VXLAN networks in the chip and finds records in VXLAN's lists. A network is
// a chip VPN plus a multicast group for its flooded traffic, and its record is both in a list and
// in an index by VNI. The first network switches VXLAN on for the chip, and it is switched off
// once networks and tunnels are both gone. The record lookups return a pointer into the lists, or
// null, and the caller does not own what it points to.
constinit List<VxlanRecord> m_lstVxlanInfo;
constinit List<VxlanTunnelRecord> m_lstTunnelInfo;
constinit List<VxlanNhpRecord> m_lstVxlanNhpInfo;
constinit List<VxlanL2StationRecord> m_lstVxlanL2staitonInfo;

namespace {

constexpr u16 vlan_ids = 4096;

// The tunnels' reserved network has VNI 0, so a second network with VNI 0 would share its key
// here.
constinit Index<VxlanRecord, &VxlanRecord::vni, 1024> networks_by_vni;
u32 m_iVxlanFwEnable;

template<u32 Size>
int lowest_free(const BitSet<Size>& pool, u32& index)
{
    // A full pool answers with Size, and index then keeps its old value. The index found is not
    // marked as taken here.
    const u32 lowest = pool.first_free();
    if (lowest == Size)
        return -1;
    index = lowest;
    return 0;
}

} // namespace

// The lists are empty from the load on.
int bcm_dax_vxlan_init()
{
    bcm_dax_vxlan_modid_set();
    return 0;
}

// Routing needs the ingress mode, and multicast may need its engine, after VXLAN has gone.
int bcm_dax_vxlan_global_enable_set(int unit, bool enable)
{
    // Each control is tried even if an earlier one failed; the ORed status tells only that
    // something did.
    int status = bcm_switch_control_set(unit, bcmSwitchVxlanClearedOnChange, 0);
    status |= bcm_switch_control_set(unit, bcmSwitchVxlanEnable, enable);
    if (enable)
        status |= bcm_switch_control_set(unit, bcmSwitchL3IngressMode, 1);
    if (enable || !ip_multicast_in_use())
        bcm_ipmc_enable(unit, enable);
    FAIL_IF(status != 0, Vxlan, "bcm_vxlan_global_enable_set error, rv = %d\r\n", status);
    return 0;
}

int bcm_dax_create_vxlan_vpn(int unit, u32 vni, u32 flags, bcm_vpn_t& vpn)
{
    // Allocated before the chip is touched, so running out of memory leaves nothing to take back.
    Owned<VxlanRecord> network = allocate<VxlanRecord>(Tag::Tunnel);
    FAIL_IF(!network, Vxlan, VXLAN_NO_MEMORY);

    bcm_multicast_t group = 0;
    TRY_VXLAN(bcm_multicast_create(unit, BCM_MULTICAST_TYPE_VXLAN, &group));
    Undo destroy_group([&] { bcm_multicast_destroy(unit, group); });
    bcm_vxlan_vpn_config_t config{.flags = flags | BCM_VXLAN_VPN_ALWAYS,
                                  .vnid = vni,
                                  .broadcast_group = group,
                                  .unknown_unicast_group = group,
                                  .unknown_multicast_group = group,
                                  .controls = {1, 1, 1, 1}};
    TRY_SDK(bcm_vxlan_vpn_create(unit, &config), Vxlan, "VXLAN VPN create failed  rv = %d\r\n", rv);
    // The VPN floods into the group from here on, so the group now lives until remove_network
    // destroys both.
    destroy_group.cancel();

    // Tested before the push below, while an empty list still means that this is the first
    // network.
    if (m_lstVxlanInfo.empty())
        bcm_dax_vxlan_global_enable_set(unit, true);
    vpn = config.vpn;
    *network = {.vni = vni, .vpn = vpn, .broadcast_group = group};
    networks_by_vni.insert(*network);
    m_lstVxlanInfo.push_back(*network.release());
    return 0;
}

int remove_network(VxlanRecord& network)
{
    // The VPN goes before the group that it floods into. If this fails, the record stays listed
    // and the removal can be tried again.
    TRY_VXLAN(bcm_vxlan_vpn_destroy(vxlan_unit, network.vpn));
    bcm_multicast_destroy(vxlan_unit, network.broadcast_group);
    networks_by_vni.remove(network);
    m_lstVxlanInfo.remove(network);
    destroy(network);
    // Tunnels count as well: while one is listed VXLAN stays on, and
    // release_reserved_network_if_unused sees to it after the last.
    if (m_lstVxlanInfo.empty() && m_lstTunnelInfo.empty())
        bcm_dax_vxlan_global_enable_set(vxlan_unit, false);
    return 0;
}

int bcm_dax_vxlan_create(u32 vni)
{
    // Creating a network twice is reported but returns 0 and changes nothing.
    if (bcm_dax_vxlan_get(vni)) {
        DAX_ERR(Vxlan, "VXLAN exsit:%ld\r\n", vni);
        return 0;
    }
    bcm_vpn_t vpn = 0;
    TRY_VXLAN(bcm_dax_create_vxlan_vpn(vxlan_unit, vni, BCM_VXLAN_VPN_NETWORK, vpn));
    return 0;
}

// KEL takes the network's ports and bindings away first.
int bcm_dax_vxlan_remove(u32 vni)
{
    if (VxlanRecord* const network = bcm_dax_vxlan_get(vni))
        return remove_network(*network);
    DAX_ERR(Vxlan, "VXLAN  not exsit:%ld\r\n", vni);
    return 0;
}

int bcm_lom_vxlan_ip_forwarding_enable(u32 value)
{
    m_iVxlanFwEnable = value;
    DAX_NOTICE(Vxlan, "Vxlan ip forwarding enable:%ld\n", m_iVxlanFwEnable);
    return 0;
}

VxlanRecord* bcm_dax_vxlan_get(u32 vni)
{
    return networks_by_vni.find(vni);
}

int bcm_dax_vxlan_vpn_get(u32 vni, bcm_vpn_t& vpn)
{
    const VxlanRecord* const network = bcm_dax_vxlan_get(vni);
    FAIL_IF(!network, Vxlan, "No such vxlan");
    vpn = network->vpn;
    return 0;
}

VxlanTunnelRecord* bcm_dax_tunnel_get(u32 ifindex)
{
    return m_lstTunnelInfo.find([&](const VxlanTunnelRecord& tunnel) { return tunnel.ifindex == ifindex; });
}

int bcm_dax_vxlan_port_id_get(u32 vni, u32 ifindex, bool is_tunnel, bcm_gport_t& virtual_port)
{
    // A tunnel has one unicast virtual port for all its networks, so vni matters only for an
    // access port.
    const VxlanTunnelRecord* const tunnel = is_tunnel ? bcm_dax_tunnel_get(ifindex) : nullptr;
    const VxlanAccPortRecord* const access = is_tunnel ? nullptr : bcm_dax_acc_vxlan_port_get(vni, ifindex);
    if (!tunnel && !access) {
        DAX_NOTICE(Vxlan, "exit! No found");
        return -1;
    }
    virtual_port = tunnel ? tunnel->uc_vxlan_port_id : access->virtual_port;
    return 0;
}

int bcm_dax_get_port_from_ifIndex(u32 ifindex, int& unit, int& port, DeviceRef* held)
{
    DeviceRef dev = device_by_index(ifindex);
    FAIL_IF(!dev, Vxlan, VXLAN_NO_DEVICE, ifindex);
    // A subinterface is looked up through the device that carries it, whose chip port it uses.
    const net_device* const carrier =
        is_any_of(*dev, IFF_KIND_SUBIF | IFF_KIND_SUBIF_L2) ? ifm_vlan_realdev_get(dev.get()) : dev.get();
    FAIL_IF(!carrier || !has_priv(*carrier), Vxlan, "no chip port:%#lx\r\n", ifindex);
    unit = priv_of(*carrier)->swi_unit;
    port = priv_of(*carrier)->swi_port;
    // Without held, the reference is dropped on return and the caller gets only the numbers.
    if (held)
        *held = std::move(dev);
    return 0;
}

VxlanNhpRecord* bcm_dax_next_hop_lookup(const MacAddress& mac, bcm_gport_t port, u16 vlan, bcm_if_t id)
{
    return m_lstVxlanNhpInfo.find([&](const VxlanNhpRecord& hop) {
        // A given id decides alone and may find a multicast hop. With any_next_hop, port, VLAN and
        // MAC must all match and multicast hops are passed over.
        if (id != any_next_hop)
            return hop.id == id;
        return !(hop.flags & BCM_L3_MULTICAST) && hop.gport == port && hop.vlan == vlan && hop.mac == mac;
    });
}

VxlanL2StationRecord* bcm_dax_l2_station_lookup(int, const MacAddress* mac, u16 vlan, int id)
{
    return m_lstVxlanL2staitonInfo.find([&](const VxlanL2StationRecord& station) {
        // Without a MAC the id decides. With one, the VLAN also picks the kind of table: 100 finds
        // only a station in the my-station TCAM, 5000 only one kept elsewhere.
        if (!mac)
            return station.id == id;
        return station.mac == *mac &&
               (station.kind == StationTable::my_station_tcam ? vlan < vlan_ids : vlan > vlan_ids);
    });
}

int bcm_dax_free_mode_base_get(u32& index)
{
    return lowest_free(m_iVxlanModidBaseFree, index);
}

int bcm_dax_free_port_id_get(u32 row, u32& index)
{
    // A row beyond the table gives -1, just as a full row does, and leaves index as it was.
    const int status = row < m_iVxlanPortidBase.size() ? lowest_free(m_iVxlanPortidBase[row], index) : -1;
    DAX_NOTICE(Vxlan, "exit %s! get index=%d .\n", status == 0 ? "ok" : "err", index);
    return status;
}

} // namespace dax
