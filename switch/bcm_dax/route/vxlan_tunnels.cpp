// VXLAN tunnels. Each has two ends and two virtual ports, which all tunnels keep in one reserved network.
#include "bcm_dax/route/vxlan.h"
#include "common/undo.h"
#include "kel/route.h"
#include "sdk/port.h"
#include "sdk/switch.h"

namespace dax {
namespace {

// Creates, updates and deletes VXLAN tunnels in the chip. A tunnel has an initiator and a
// terminator, a unicast and a multicast virtual port that refer to them, and next hops towards the
// far end, put in a multipath group when there are several. add_tunnel makes the two ends and then
// lets connect make next hops and ports; for a tunnel that exists, connect alone runs again. The
// reserved network that holds the virtual ports is made with the first tunnel and released after
// the last. Networks are bound to the tunnel later, through its record in m_lstTunnelInfo.
constexpr int tunnel_ttl = 100;
// Passed on to the chip as VLAN 0 by bcm_dax_tunnel_terminator_setup.
constexpr u16 no_vlan = 0xffff;
constexpr u32 m_rsvd_network_vnid = 0;

// 0 while there is no tunnel: the id that it had may by now be another network's.
bcm_vpn_t m_rsvd_network_vpn;

// The ways to a tunnel's far end.
struct Paths {
    int unit = vxlan_unit; // of the last one
    std::array<VxlanTunnelPath, max_ecmp_paths> each{};
    // Only the first is read again, for the multicast next hop.
    std::array<u32, max_ecmp_paths> l3_numbers{};
    bcm_if_t multicast_egress = 0;
};

int bcm_dax_tunnel_initiator_setup(u32 local_ip, u32 remote_ip, u16 udp_destination, u16 udp_source, int ttl,
                                   bcm_gport_t& id)
{
    bcm_tunnel_initiator_t initiator{.type = BCM_TUNNEL_TYPE_VXLAN,
                                     .ttl = ttl,
                                     .dip = remote_ip,
                                     .sip = local_ip,
                                     .udp_dst_port = udp_destination,
                                     .udp_src_port = udp_source};
    TRY_SDK(bcm_vxlan_tunnel_initiator_create(vxlan_unit, &initiator), Vxlan, " tunnel create fail rv = %d\r\n", rv);
    id = initiator.tunnel_id;
    return 0;
}

// Matches frames that arrive from the far end, so source_ip is the remote address and
// destination_ip the local one. The terminator is made under the id in tunnel_id, which is the
// initiator's, so both ends share one id.
int bcm_dax_tunnel_terminator_setup(u32 source_ip, u32 destination_ip, u16 vlan, bcm_gport_t tunnel_id, bcm_gport_t& id)
{
    bcm_tunnel_terminator_t terminator{.flags = BCM_TUNNEL_TERMINATOR_WITH_ID,
                                       .type = BCM_TUNNEL_TYPE_VXLAN,
                                       .dip = destination_ip,
                                       .sip = source_ip,
                                       .vlan = vlan == no_vlan ? u16{0} : vlan,
                                       .tunnel_id = tunnel_id};
    TRY_SDK(bcm_vxlan_tunnel_terminator_create(vxlan_unit, &terminator), Vxlan,
            "terminator  tunnel create fail rv = %d\r\n", rv);
    id = terminator.tunnel_id;
    return 0;
}

int bcm_dax_create_vxlan_net_vp(int unit, bcm_vpn_t vpn, bcm_vxlan_port_t& port)
{
    port.flags |= BCM_VXLAN_PORT_NETWORK;
    TRY_SDK(bcm_vxlan_port_add(unit, vpn, &port), Vxlan, "create fail rv = %d\r\n", rv);
    return 0;
}

// Makes one of the tunnel's virtual ports, or makes it anew under the id that it has.
int set_virtual_port(int unit, const VxlanTunnelRecord& tunnel, u32 flags, bcm_if_t egress, bcm_gport_t& id)
{
    // An id of 0 means that the port is not made yet. The multicast port's first call then passes
    // the unicast port's id, so connect has to make the unicast port before it.
    bcm_vxlan_port_t port{.vxlan_port_id = id != 0 ? id : tunnel.uc_vxlan_port_id,
                          .flags = id != 0 ? flags | BCM_VXLAN_PORT_REPLACE : flags,
                          .criteria = BCM_VXLAN_PORT_MATCH_TUNNEL,
                          .egress_if = egress,
                          .egress_tunnel_id = tunnel.initiator,
                          .match_tunnel_id = tunnel.terminator};
    TRY_VXLAN(bcm_dax_create_vxlan_net_vp(unit, m_rsvd_network_vpn, port));
    id = port.vxlan_port_id;
    return 0;
}

int resolve_path(const VxlanTunnelHop& hop, bool is_update, u32 index, Paths& paths)
{
    VxlanTunnelPath& path = paths.each[index];
    path.l2_ifindex = hop.l2_ifindex;
    DeviceRef dev;
    TRY_VXLAN(bcm_dax_get_port_from_ifIndex(hop.l2_ifindex, paths.unit, path.sw_port, &dev));
    TRY_VXLAN(bcm_port_gport_get(paths.unit, path.sw_port, &path.net_gport));
    // dev already holds the L2 device from the call above, so another is fetched only when the L3
    // interface differs.
    if (hop.l3_ifindex != hop.l2_ifindex)
        dev = device_by_index(hop.l3_ifindex);
    FAIL_IF(!dev, Vxlan, "l3_dev is null:%#lx\r\n", hop.l3_ifindex);

    const auto vlan = static_cast<u16>(hop.vlan);
    // The VLAN goes into this lookup only for a routed device or a subinterface; for others it is
    // 0.
    const u32 l3_number = kel_route_l3num_get(dev.get(), is_routed(*dev) || is_subinterface(*dev) ? vlan : 0);
    paths.l3_numbers[index] = l3_number;
    // On an update, a next hop that is already listed is used by its id, without another call to
    // bcm_dax_next_hop_create.
    if (const auto* known = is_update ? bcm_dax_next_hop_lookup(hop.mac, path.net_gport, vlan, any_next_hop) : nullptr)
        path.egress = known->id;
    else
        TRY_VXLAN(bcm_dax_next_hop_create(paths.unit, 0, l3_number, hop.mac, path.net_gport, vlan, path.egress));
    TRY_VXLAN(bcm_dax_l2_station_add(paths.unit, load_mac(dev->dev_addr), vlan, path.station_id));
    return 0;
}

int resolve_paths(const VxlanTunnelRequest& request, bool is_update, Paths& paths)
{
    for (const u32 index : Range(0U, request.ulEcmpCount))
        TRY(resolve_path(request.next_hops[index], is_update, index, paths));
    // With no next hops an empty one stands in, so the multicast next hop is made even then.
    const VxlanTunnelHop first = request.ulEcmpCount > 0 ? request.next_hops[0] : VxlanTunnelHop{};
    TRY_VXLAN(bcm_dax_next_hop_create(paths.unit, BCM_L3_MULTICAST, paths.l3_numbers[0], first.mac, 0,
                                      static_cast<u16>(first.vlan), paths.multicast_egress));
    return 0;
}

// A new multipath group is the tunnel's only once the port uses it.
int set_unicast_port(VxlanTunnelRecord& tunnel, const Paths& paths, u32 count)
{
    std::array<bcm_if_t, max_ecmp_paths> egresses{};
    std::transform(paths.each.begin(), paths.each.end(), egresses.begin(),
                   [](const auto& path) { return path.egress; });

    // A group that the tunnel has is updated in place and kept, even when count falls to 1. A new
    // one is made only for two or more paths; a single path without a group is used directly.
    bcm_if_t group = tunnel.multipath;
    if (group != 0)
        TRY_VXLAN(bcm_dax_multipath_nhp_update(tunnel, {egresses.data(), count}));
    else if (count > 1)
        TRY_VXLAN(bcm_l3_egress_multipath_create(paths.unit, 0, static_cast<int>(count), egresses.data(), &group));
    // Runs on each way out and is not cancelled. On success tunnel.multipath has become group, so
    // the test fails and the group stays.
    const Undo destroy_unused_group([&] {
        if (group != tunnel.multipath)
            bcm_l3_egress_multipath_destroy(paths.unit, group);
    });
    TRY(set_virtual_port(paths.unit, tunnel, 0, group != 0 ? group : egresses[0], tunnel.uc_vxlan_port_id));
    tunnel.multipath = group;
    return 0;
}

// Serves new tunnels and updates alike, telling them apart by whether there is a unicast port yet.
// The ends and the reserved network must have been made before, as set_virtual_port reads their
// ids.
int connect(VxlanTunnelRecord& tunnel, const VxlanTunnelRequest& request)
{
    Paths paths;
    TRY(resolve_paths(request, tunnel.uc_vxlan_port_id != 0, paths));
    TRY(set_unicast_port(tunnel, paths, request.ulEcmpCount));
    TRY(set_virtual_port(paths.unit, tunnel, BCM_VXLAN_PORT_MULTICAST, paths.multicast_egress,
                         tunnel.mc_vxlan_port_id));

    // The paths go into the record only after both ports are set, so a failure above leaves the
    // former ones in it.
    tunnel.multicast_egress = paths.multicast_egress;
    tunnel.path_count = request.ulEcmpCount;
    tunnel.astNhpInfo = paths.each;
    bcm_port_control_set(paths.unit, tunnel.uc_vxlan_port_id, bcmPortControlIP4, 1);
    return 0;
}

// Takes whatever the tunnel has so far out of the chip.
void dismantle(const VxlanTunnelRecord& tunnel)
{
    // An id of 0 stands for a part that was not made, so a half-built tunnel can be passed as
    // well. The ports go first because they refer to the ends and to the group.
    for (const bcm_gport_t port : {tunnel.uc_vxlan_port_id, tunnel.mc_vxlan_port_id}) {
        if (port != 0)
            bcm_vxlan_port_delete(vxlan_unit, m_rsvd_network_vpn, port);
    }
    if (tunnel.initiator != 0)
        bcm_vxlan_tunnel_initiator_destroy(vxlan_unit, tunnel.initiator);
    if (tunnel.terminator != 0)
        bcm_vxlan_tunnel_terminator_destroy(vxlan_unit, tunnel.terminator);
    if (tunnel.multipath != 0)
        bcm_l3_egress_multipath_destroy(vxlan_unit, tunnel.multipath);
    if (tunnel.uc_vxlan_port_id != 0)
        bcm_port_control_set(vxlan_unit, tunnel.uc_vxlan_port_id, bcmPortControlIP4, 0);
}

// Found by its VPN, since KEL may have a network with the same VNI.
void release_reserved_network_if_unused()
{
    if (!m_lstTunnelInfo.empty())
        return;
    // The id is forgotten whether or not the removal below succeeds.
    const bcm_vpn_t vpn = std::exchange(m_rsvd_network_vpn, 0);
    VxlanRecord* const reserved = m_lstVxlanInfo.find(
        [&](const VxlanRecord& network) { return network.vni == m_rsvd_network_vnid && network.vpn == vpn; });
    // remove_network switches VXLAN off itself when nothing is left. The other branch is for a
    // reserved network that bcm_dax_vxlan_remove took away earlier, when listed tunnels kept VXLAN
    // on.
    if (reserved)
        remove_network(*reserved);
    else if (vpn != 0 && m_lstVxlanInfo.empty())
        bcm_dax_vxlan_global_enable_set(vxlan_unit, false);
}

int add_tunnel(const VxlanTunnelRequest& request)
{
    Owned<VxlanTunnelRecord> tunnel = allocate<VxlanTunnelRecord>(Tag::Tunnel);
    FAIL_IF(!tunnel, Vxlan, VXLAN_NO_MEMORY);
    tunnel->ifindex = request.ifindex;
    // dismantle comes first because it deletes the virtual ports by the reserved network's VPN,
    // which the second call clears.
    Undo take_back([&] {
        dismantle(*tunnel);
        release_reserved_network_if_unused();
    });

    TRY_VXLAN(bcm_dax_tunnel_initiator_setup(request.tnl_local_ip, request.tnl_remote_ip, request.udp_port,
                                             request.udp_port, tunnel_ttl, tunnel->initiator));
    TRY_VXLAN(bcm_dax_tunnel_terminator_setup(request.tnl_remote_ip, request.tnl_local_ip, no_vlan, tunnel->initiator,
                                              tunnel->terminator));
    // One setting for the whole chip, so the tunnel made last decides it.
    TRY_VXLAN(bcm_switch_control_set(vxlan_unit, bcmSwitchVxlanUdpDestPortSet, request.udp_port));
    // Should this fail, so will the virtual ports.
    if (m_lstTunnelInfo.empty())
        bcm_dax_create_vxlan_vpn(vxlan_unit, m_rsvd_network_vnid, BCM_VXLAN_VPN_NETWORK, m_rsvd_network_vpn);
    TRY(connect(*tunnel, request));

    // Cancelled before release() empties the pointer that take_back would read.
    take_back.cancel();
    m_lstTunnelInfo.push_back(*tunnel.release());
    return 0;
}

} // namespace

int bcm_dax_tunnel_create(const VxlanTunnelRequest& request)
{
    // Checked before all else, since the arrays in Paths have room for max_ecmp_paths entries.
    FAIL_IF(request.ulEcmpCount > max_ecmp_paths, Vxlan, "too many next hops: %lu", request.ulEcmpCount);
    VxlanTunnelRecord* const tunnel = bcm_dax_tunnel_get(request.ifindex);
    // For a tunnel that exists, the addresses and UDP port in the request are not read; only its
    // next hops and ports are set anew.
    return tunnel ? connect(*tunnel, request) : add_tunnel(request);
}

// The UDP port and the settings of the tunnel's chip ports stay.
int bcm_dax_tunnel_delete(const VxlanTunnelRequest& request)
{
    // Owned from here on, so the record is freed at the return, after the last step that reads it.
    const Owned<VxlanTunnelRecord> tunnel(bcm_dax_tunnel_get(request.ifindex));
    if (!tunnel) {
        DAX_NOTICE(Vxlan, "tunnel[%ld] not exsit!\r\n", request.ifindex);
        return 0;
    }
    dismantle(*tunnel);
    // Bindings are also in the indexes, so each is taken out there before it is freed.
    for (VxlanBindRecord& binding : tunnel->bindings)
        destroy(take_binding(*tunnel, binding));
    // Has to come before the release below, which does nothing while a tunnel is still listed.
    m_lstTunnelInfo.remove(*tunnel);
    release_reserved_network_if_unused();
    return 0;
}

} // namespace dax
