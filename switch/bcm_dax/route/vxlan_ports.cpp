// The members of a VXLAN network: tunnels on the network side, access ports on the user side.
#include "bcm_dax/mcast/mcast.h"
#include "bcm_dax/route/vxlan.h"
#include "bcm_dax/vlan/vlan.h"
#include "common/undo.h"
#include "sdk/port.h"
#include "sdk/vlan.h"
#include "sdk/vlan_port.h"
#include "sdk/vlan_translate.h"

// Adds members to VXLAN networks and takes them out again, keeping the chip and the lists in step.
// bcm_dax_vxlan_port_dispatch sorts the requests: tunnels and whole ports go straight to
// bcm_dax_vxlan_port_add, while a subinterface is first turned into one request for each set of
// VLANs it stands for. The network must exist beforehand, and so must a tunnel that is to be
// bound. Each member joins the network's multicast group, and the encap id it gets there is kept,
// since leaving the group needs it again. Deletion starts from the VNI and interface index and
// reads the rest from the records.
#define VXLAN_NO_TUNNEL "Tunnel[%#lx] not exsit\r\n"

namespace dax {
namespace {

// Nothing is routed from an access port's interface, so any address will do.
constexpr MacAddress placeholder_mac = {0x02, 0, 0, 0, 0, 0x01};
// Stands in for the S-VLAN of an access port that has none.
constexpr u16 no_service_vlan = 4095;
// Untagged, egress only, virtual-port VLAN membership, and the spanning-tree mask.
constexpr u32 tunnel_membership = 0xb5;

bool is_access(const VxlanPortRequest& request)
{
    return request.type == VxlanPortType::Access || request.type == VxlanPortType::AlsoAccess;
}

// A member of the group is named by its virtual port together with an encap id. The id is handed
// back because bcm_multicast_egress_delete has to be given the same pair.
int join_flooding(int unit, const VxlanRecord& network, bcm_gport_t port, bcm_gport_t virtual_port, int& encap)
{
    TRY_VXLAN(bcm_multicast_vxlan_encap_get(unit, network.broadcast_group, port, virtual_port, &encap));
    TRY_VXLAN(bcm_multicast_egress_add(unit, network.broadcast_group, virtual_port, encap));
    return 0;
}

// Tunnels.

int bcm_dax_vxlan_net_port_settings(int unit, int port)
{
    // All three are written whatever the earlier results. The rv in the log is their OR, so after
    // several failures it need not be any single SDK code.
    int status = bcm_port_control_set(unit, port, bcmPortControlVxlanNetworkPort, 1);
    status |= bcm_port_control_set(unit, port, bcmPortControlVxlanCleared, 0);
    status |= bcm_port_control_set(unit, port, bcmPortControlVxlanNetworkOption, 1);
    FAIL_IF(status != 0, Vxlan, "net port[%d] set error, rv=%d\r\n", port, status);
    return 0;
}

// Takes the virtual ports and paths from the tunnel's record, so bcm_dax_tunnel_create has to come
// first. The binding is enlisted only at the end, so lookups do not find it while the chip is
// still being set up.
int bind_tunnel(const VxlanRecord& network, u32 ifindex)
{
    VxlanTunnelRecord* const tunnel = bcm_dax_tunnel_get(ifindex);
    FAIL_IF(!tunnel, Vxlan, VXLAN_NO_TUNNEL, ifindex);
    Owned<VxlanBindRecord> binding = allocate<VxlanBindRecord>(Tag::Tunnel);
    FAIL_IF(!binding, Vxlan, VXLAN_NO_MEMORY);
    *binding = {.vpn = network.vpn, .vni = network.vni};

    int encap = 0;
    // The multicast virtual port is the one that joins the flooding, with the first path's gport
    // used to get its encap id.
    TRY(join_flooding(vxlan_unit, network, tunnel->astNhpInfo[0].net_gport, tunnel->mc_vxlan_port_id, encap));
    for (const VxlanTunnelPath& path : tunnel->paths()) {
        // Each path's chip port is marked as facing the network, and noted in the binding for
        // report_ports_that_left.
        TRY_VXLAN(bcm_dax_vxlan_net_port_settings(vxlan_unit, path.sw_port));
        binding->ports.add(path.sw_port);
    }
    // Both of the tunnel's virtual ports become members, with the VPN standing in the VLAN's
    // place.
    for (const bcm_gport_t port : {tunnel->uc_vxlan_port_id, tunnel->mc_vxlan_port_id}) {
        TRY_VXLAN(bcm_vlan_gport_add(vxlan_unit, network.vpn, port, tunnel_membership));
        TRY_VXLAN(
            bcm_port_vlan_member_set(vxlan_unit, port, BCM_PORT_VLAN_MEMBER_EGRESS | BCM_PORT_VLAN_MEMBER_VIRTUAL));
    }
    tunnel->multicast_encap = encap;
    ++tunnel->bindProtocolCount;
    enlist_binding(*tunnel, std::move(binding));
    return 0;
}

// Only logs; the chip is not touched. A port has left the network when no other binding to the
// same VPN holds it: if the binding that went had ports 3 and 5 and another tunnel's has 5, only 3
// is reported. The binding must be off its tunnel's list before the call, or it would cancel out
// its own ports.
void report_ports_that_left(const VxlanBindRecord& gone)
{
    PortBitmap ports = gone.ports;
    for (const VxlanTunnelRecord& tunnel : m_lstTunnelInfo) {
        for (const VxlanBindRecord& other : tunnel.bindings) {
            if (other.vpn == gone.vpn)
                ports -= other.ports;
        }
    }
    if (!ports.empty()) {
        DAX_NOTICE(Vxlan, "pbmp[%#08x%08x%08x] remove from vxlan[%d] membership.\r\n", ports.pbits[2], ports.pbits[1],
                   ports.pbits[0], gone.vni);
    }
}

// Takes the tunnel's virtual ports out of the network's group and VPN, then drops the binding. SDK
// results are ignored, so the binding goes even when a chip entry could not be deleted.
int unbind_tunnel(const VxlanRecord& network, u32 ifindex)
{
    VxlanTunnelRecord* const tunnel = bcm_dax_tunnel_get(ifindex);
    FAIL_IF(!tunnel, Vxlan, VXLAN_NO_TUNNEL, ifindex);
    bcm_multicast_egress_delete(vxlan_unit, network.broadcast_group, tunnel->mc_vxlan_port_id, tunnel->multicast_encap);
    bcm_vlan_gport_delete(vxlan_unit, network.vpn, tunnel->uc_vxlan_port_id);
    bcm_vlan_gport_delete(vxlan_unit, network.vpn, tunnel->mc_vxlan_port_id);
    // Keeps the count from passing below 0 when a network is unbound that was not bound.
    if (tunnel->bindProtocolCount != 0)
        --tunnel->bindProtocolCount;

    if (VxlanBindRecord* const binding = binding_by_vpn(*tunnel, network.vpn)) {
        // The record is freed at the end of this block, after the report has read it.
        const Owned<VxlanBindRecord> gone(&take_binding(*tunnel, *binding));
        report_ports_that_left(*gone);
    }
    return 0;
}

// Access ports.

int bcm_dax_l3_intf_create(int unit, const MacAddress& mac, u16 vlan, bcm_if_t& id)
{
    // No id is asked for, so the SDK picks one and returns it in intf.
    bcm_l3_intf_t intf{.l3a_mac_addr = mac, .l3a_vid = vlan};
    TRY_SDK(bcm_l3_intf_create(unit, &intf), Vxlan, "VXLAN create fail rc=%d\r\n", rv);
    id = intf.l3a_intf_id;
    return 0;
}

// Chooses the tags that the port's two VLAN translation lookups use. On, the first lookup takes
// inner and outer tag together and the second the outer alone, so a match on both tags comes
// before one on the outer tag. Off, the outer tag is looked up first and then the inner.
int bcm_dax_vxlan_qinq_port_enable_set(int unit, int port, bool on)
{
    const int first = on ? TR_VLXLT_HASH_KEY_TYPE_IVID_OVID : TR_VLXLT_HASH_KEY_TYPE_OVID;
    const int second = on ? TR_VLXLT_HASH_KEY_TYPE_OVID : TR_VLXLT_HASH_KEY_TYPE_IVID;
    TRY_VXLAN(_bcm_esw_port_config_set(unit, port, _bcmPortVTKeyTypeFirst, first));
    TRY_VXLAN(_bcm_esw_port_config_set(unit, port, _bcmPortVTKeyTypeSecond, second));
    return 0;
}

// The S-VLAN must already have been changed from 0 to no_service_vlan, or a request without VLANs
// would come out as a VLAN match. C-VLAN 20 gives QINQ whatever the S-VLAN is; without a C-VLAN,
// S-VLAN 100 gives PORT_VLAN and 4095 gives PORT.
bcm_vxlan_port_match_t criteria_of(const VxlanPortRequest& request)
{
    if (request.cvlan != 0)
        return BCM_VXLAN_PORT_MATCH_QINQ;
    return request.svlan == no_service_vlan ? BCM_VXLAN_PORT_MATCH_PORT : BCM_VXLAN_PORT_MATCH_PORT_VLAN;
}

// One entry serves all of a port's double-tagged members, and outlives them.
int translate_double_tags(bcm_gport_t port, bool trusted)
{
    // The key is the port and the presence of two tags, so the VLAN arguments stay 0. In a trusted
    // network the frame keeps its inner tag; otherwise the tag is taken off.
    const bcm_vlan_action_set_t action{.dt_outer = bcmVlanActionReplace,
                                       .dt_inner = trusted ? bcmVlanActionNone : bcmVlanActionDelete,
                                       .ot_outer = bcmVlanActionReplace,
                                       .it_outer = bcmVlanActionAdd,
                                       .it_outer_pkt_prio = bcmVlanActionAdd,
                                       .it_inner = bcmVlanActionAdd,
                                       .ut_outer = bcmVlanActionAdd,
                                       .ut_outer_pkt_prio = bcmVlanActionAdd,
                                       .ut_inner = bcmVlanActionAdd};
    TRY_VXLAN(bcmx_vlan_translate_action_add(port, bcmVlanTranslateKeyPortDouble, 0, 0, &action));
    return 0;
}

// Gives the change made to frames on their way out. With an ovlan, double-tagged frames lose their
// inner tag. Without one, frames that have only an outer tag get the C-VLAN and its priority as
// inner tag.
bcm_vlan_action_set_t reverse_translation(const VxlanPortRequest& request)
{
    if (request.ovlan != 0)
        return {.dt_inner = bcmVlanActionDelete};
    return {.new_inner_vlan = request.cvlan,
            .new_inner_pkt_prio = request.cvlan_priority,
            .priority = request.cvlan_priority,
            .ot_inner = bcmVlanActionAdd,
            .ot_inner_pkt_prio = bcmVlanActionAdd};
}

// A trusted network needs the egress entry only when there is an ovlan, another network only for
// double-tagged members. Adding the entry and taking it back after a failure both ask here, so
// they agree on whether there is one.
bool reverses_translation(const VxlanRecord& network, const VxlanPortRequest& request)
{
    return network.trust ? request.ovlan != 0 : criteria_of(request) == BCM_VXLAN_PORT_MATCH_QINQ;
}

// Needs access.criteria, access.egress and access.port filled in, and fills in
// access.virtual_port.
int create_virtual_port(int unit, bcm_gport_t gport, const VxlanRecord& network, const VxlanPortRequest& request,
                        VxlanAccPortRecord& access)
{
    bcm_vxlan_port_t port{.criteria = access.criteria,
                          .egress_if = access.egress,
                          .match_port = gport,
                          .match_vlan = request.svlan,
                          .match_inner_vlan = request.cvlan,
                          .egress_service_vlan = request.svlan,
                          .priority = request.svlan_priority};
    const bool is_qinq = access.criteria == BCM_VXLAN_PORT_MATCH_QINQ;
    if (is_qinq) {
        TRY(translate_double_tags(gport, network.trust));
    } else if (access.criteria == BCM_VXLAN_PORT_MATCH_PORT) {
        // A match on the whole port takes in frames without a VLAN, so the port is also told to
        // discard none.
        port.flags = BCM_VXLAN_PORT_WITHOUT_VLAN;
        TRY_VXLAN(bcm_port_discard_set(unit, access.port, BCM_PORT_DISCARD_NONE));
    }
    TRY_VXLAN(bcm_dax_create_vxlan_acc_vp(unit, port, network.vpn, network.trust));
    // Stored before the translation below, which uses the virtual port as its key; the caller's
    // guards read it too.
    access.virtual_port = port.vxlan_port_id;

    if (reverses_translation(network, request)) {
        const bcm_vlan_action_set_t action = reverse_translation(request);
        TRY_VXLAN(
            bcm_vlan_translate_egress_action_add(unit, access.virtual_port, request.svlan, request.ovlan, &action));
    }
    return 0;
}

// Builds in order of dependence: the L3 interface, the egress object on it, the virtual port that
// sends through that, then translation, flooding and port settings. On an early return the guards
// run in reverse order. The record is enlisted last, so what is_shared finds is always another
// member.
int add_access_port(const VxlanRecord& network, VxlanPortRequest& request)
{
    int unit = 0;
    int port = 0;
    bcm_gport_t gport = 0;
    TRY_VXLAN(bcm_dax_get_port_from_ifIndex(request.ifindex, unit, port));
    TRY_VXLAN(bcm_port_gport_get(unit, port, &gport));
    // Read before svlan is replaced below: a request without an S-VLAN gives 0, one with S-VLAN
    // 100 gives BCM_L3_MULTICAST.
    const u32 egress_flags = request.svlan != 0 ? BCM_L3_MULTICAST : 0;
    if (request.svlan == 0)
        request.svlan = no_service_vlan;

    Owned<VxlanAccPortRecord> access = allocate<VxlanAccPortRecord>(Tag::Tunnel);
    FAIL_IF(!access, Vxlan, VXLAN_NO_MEMORY);
    *access = {.ifindex = request.ifindex,
               .vni = network.vni,
               .vpn = network.vpn,
               .port = port,
               .svlan_priority = request.svlan_priority,
               .svlan = request.svlan,
               .ovlan = request.ovlan,
               .criteria = criteria_of(request)};

    TRY_VXLAN(bcm_dax_l3_intf_create(unit, placeholder_mac, request.svlan, access->l3_interface));
    Undo delete_interface([&] {
        const bcm_l3_intf_t intf{.l3a_intf_id = access->l3_interface};
        bcm_l3_intf_delete(unit, &intf);
    });
    TRY_VXLAN(bcm_dax_create_egr_obj(unit, egress_flags, access->l3_interface, sys_info.system_mac, gport,
                                     request.svlan, access->egress));
    TRY(create_virtual_port(unit, gport, network, request, *access));
    // What a failure takes back may be an entry that a listed access port made too: the same virtual port with the same
    // VLANs or in the same network's flooding, or the key types of its chip port.
    const auto is_shared = [&](auto&& same) { return m_lstVxlanPortInfo.find(same) != nullptr; };
    Undo delete_reverse_translation([&] {
        if (reverses_translation(network, request) && !is_shared([&](const VxlanAccPortRecord& other) {
                return other.virtual_port == access->virtual_port && other.svlan == request.svlan &&
                       other.ovlan == request.ovlan;
            }))
            bcm_vlan_translate_egress_action_delete(unit, access->virtual_port, request.svlan, request.ovlan);
    });
    TRY(join_flooding(unit, network, gport, access->virtual_port, access->encap));
    Undo leave_flooding([&] {
        if (!is_shared([&](const VxlanAccPortRecord& other) {
                return other.vpn == network.vpn && other.virtual_port == access->virtual_port &&
                       other.encap == access->encap;
            }))
            bcm_multicast_egress_delete(unit, network.broadcast_group, access->virtual_port, access->encap);
    });
    // Set back to what the port's last delete leaves, unless another access port is on it.
    Undo reset_key_types([&] {
        if (!is_shared([&](const VxlanAccPortRecord& other) { return other.port == port; }))
            bcm_dax_vxlan_qinq_port_enable_set(unit, port, false);
    });
    // The guard is in place before this call, because it changes two settings and may fail between
    // them.
    TRY_VXLAN(bcm_dax_vxlan_qinq_port_enable_set(unit, port, true));
    TRY_VXLAN(bcm_port_control_set(unit, access->virtual_port, bcmPortControlIP4, 1));

    // From here nothing can fail any more, so the guards are all cancelled before the record they
    // read is handed over.
    reset_key_types.cancel();
    leave_flooding.cancel();
    delete_reverse_translation.cancel();
    delete_interface.cancel();
    enlist_access_port(std::move(access));
    return 0;
}

// An unknown device or record fails before anything is changed. After that SDK results are
// ignored, so the record goes whatever the chip answers.
int delete_access_port(const VxlanRecord& network, u32 ifindex)
{
    int unit = 0;
    int port = 0;
    TRY(bcm_dax_get_port_from_ifIndex(ifindex, unit, port));
    VxlanAccPortRecord* const listed = bcm_dax_acc_vxlan_port_get(network.vni, ifindex);
    FAIL_IF(!listed, Vxlan, "port[%#lx] is not in vxlan[%ld]\r\n", ifindex, network.vni);
    // The record leaves the list here but lives until the return, since the calls below read its
    // ids.
    const Owned<VxlanAccPortRecord> access(&take_access_port(*listed));

    if (access->criteria == BCM_VXLAN_PORT_MATCH_QINQ && !network.trust)
        bcmx_vlan_translate_egress_action_delete(access->virtual_port, access->svlan, access->ovlan);
    // The member leaves the flooding before its virtual port is deleted, and the egress object
    // goes after the virtual port that sent through it.
    bcm_multicast_egress_delete(vxlan_unit, network.broadcast_group, access->virtual_port, access->encap);
    bcm_port_control_set(vxlan_unit, access->virtual_port, bcmPortControlIP4, 0);
    bcm_vxlan_port_delete(vxlan_unit, network.vpn, access->virtual_port);
    _bcm_l3_intf_del(access->l3_interface);
    bcm_l3_egress_destroy(vxlan_unit, access->egress);

    // The key types belong to the chip port, not to one member, so they stay while a listed access
    // port on it has another VPN or another egress object.
    const VxlanAccPortRecord* const neighbour = m_lstVxlanPortInfo.find([&](const VxlanAccPortRecord& other) {
        return other.port == port && (other.vpn != access->vpn || other.egress != access->egress);
    });
    if (neighbour)
        DAX_NOTICE(Vxlan, "egr_obj is bind other vpn:%#x,no need delete\n", neighbour->vpn);
    else
        bcm_dax_vxlan_qinq_port_enable_set(vxlan_unit, port, false);
    return 0;
}

int bcm_dax_vxlan_port_add(VxlanPortRequest& request)
{
    const VxlanRecord* const network = bcm_dax_vxlan_get(request.vni);
    FAIL_IF(!network, Vxlan, "VXLAN not exsit\r\n");
    return is_access(request) ? add_access_port(*network, request) : bind_tunnel(*network, request.ifindex);
}

// Sets all three VLANs on each call, because add_access_port may have changed the request's svlan
// to 4095 the time before.
int add_with_vlans(VxlanPortRequest& request, u32 svlan, u32 cvlan, u32 ovlan)
{
    request.svlan = static_cast<u16>(svlan);
    request.cvlan = static_cast<u16>(cvlan);
    request.ovlan = static_cast<u16>(ovlan);
    return bcm_dax_vxlan_port_add(request);
}

// A VLAN that fails does not keep the others from being tried.
int add_subinterface(const net_device& dev, VxlanPortRequest& request)
{
    const net_device_subif_tags& tags = dev.subif_tags;
    DAX_NOTICE(Vxlan, "svlan=%lu, max=%lu, transs=%lu, trancc=%lu", tags.svlan, tags.cvlan, tags.translated_svlan,
               tags.translated_cvlan);
    // With neither mode going by the table, the tags are fixed and the subinterface becomes a
    // single member.
    if (tags.first_mode != subif_mode_by_table && tags.second_mode != subif_mode_by_table)
        return add_with_vlans(request, tags.svlan, tags.cvlan, 0);

    // The VLAN table belongs to the device that carries the subinterface.
    const net_device* const parent = ifm_vlan_realdev_get(&dev);
    FAIL_IF(!parent || !parent->subif_table_used, Vxlan, "dev[%#lx] has no VLAN table\r\n", dev.ifindex);
    int status = 0;
    for (const u32 vlan : all_vlan_ids) {
        // Slot vlan - 1 holds the index of the interface that has the VLAN, so slot 99 speaks for
        // VLAN 100. Each VLAN found becomes an access port record of its own.
        if (parent->subif_table[vlan - 1] != dev.ifindex)
            continue;
        // The place of the VLAN found depends on the modes. Take VLAN 100: with only second_mode
        // by table it is the S-VLAN and there is no ovlan; with only first_mode by table it is the
        // S-VLAN and translated_svlan the ovlan; with both it is the ovlan, and the two translated
        // VLANs are S-VLAN and C-VLAN.
        if (tags.first_mode != subif_mode_by_table)
            status |= add_with_vlans(request, vlan, tags.cvlan, 0);
        else if (tags.second_mode != subif_mode_by_table)
            status |= add_with_vlans(request, vlan, tags.cvlan, tags.translated_svlan);
        else
            status |= add_with_vlans(request, tags.translated_svlan, tags.translated_cvlan, vlan);
    }
    return status;
}

} // namespace

int bcm_dax_vxlan_acc_port_settings(int unit, int port)
{
    // The opposite of bcm_dax_vxlan_net_port_settings: the network side is switched off and the
    // access side on.
    int status = bcm_port_control_set(unit, port, bcmPortControlVxlanNetworkPort, 0);
    status |= bcm_port_control_set(unit, port, bcmPortControlVxlanCleared, 0);
    status |= bcm_port_control_set(unit, port, bcmPortControlVxlanAccessPort, 1);
    FAIL_IF(status != 0, Vxlan, "acc port[%d] set error, rv = %d\r\n", port, status);
    return 0;
}

int bcm_dax_vxlan_port_dispatch(VxlanPortRequest& request)
{
    // A type that is neither access nor tunnel is passed over with 0.
    if (!is_access(request))
        return request.type == VxlanPortType::Tunnel ? bcm_dax_vxlan_port_add(request) : 0;

    // Held until the return, since add_subinterface reads the tags out of the device.
    const DeviceRef dev = device_by_index(request.ifindex);
    FAIL_IF(!dev, Vxlan, VXLAN_NO_DEVICE, request.ifindex);
    // A whole port keeps the VLANs that came in the request.
    if (is_port(*dev))
        return bcm_dax_vxlan_port_add(request);
    FAIL_IF(!is_subinterface(*dev) && !is_l2_subinterface(*dev), Vxlan, "dev[%#lx] is not ap or l2_sub\r\n",
            request.ifindex);
    return add_subinterface(*dev, request);
}

int bcm_dax_vxlan_port_del(const VxlanPortRequest& request)
{
    const VxlanRecord* const network = bcm_dax_vxlan_get(request.vni);
    // A network that is not there is reported, but the delete still counts as done.
    if (!network) {
        DAX_ERR(Vxlan, "VXLAN[%ld] not exsit!\r\n", request.vni);
        return 0;
    }
    return is_access(request) ? delete_access_port(*network, request.ifindex)
                              : unbind_tunnel(*network, request.ifindex);
}

} // namespace dax
