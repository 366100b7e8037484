// The kernel commands of routes, next hops, layer-3 interfaces and tunnels.
#include "bcm_dax/hwapi/rows.h"
#include "bcm_dax/route/route.h"

namespace dax {

namespace {

Answer set_rows(const Request& request)
{
    switch (request.command) {
    case Command::RouteEnable: return bcm_dax_route_enable(request.value());
    case Command::RouteClear: return bcm_dax_route_clear();
    case Command::RouteMcastToCpuOn: return bcm_dax_route_mcast_tocpu(request.value(), true);
    case Command::RouteMcastToCpuOff: return bcm_dax_route_mcast_tocpu(request.value(), false);
    case Command::RouteMcast6ToCpuOn: return bcm_dax_route_mcast6_tocpu(request.value(), true);
    case Command::RouteMcast6ToCpuOff: return bcm_dax_route_mcast6_tocpu(request.value(), false);
    case Command::RouteSoftForward: return bcm_dax_route_soft_forward(request.value());
    case Command::RouteUpdate: return bcm_dax_route_dest_upd(request.record());
    case Command::RouteInterface: return bcm_dax_route_intf_set(request.record());
    case Command::NextHop: return bcm_dax_route_nhp_set(request.record());
    case Command::TableNextHop: return bcm_dax_route_table_nhp_set(request.record());
    case Command::Route: return bcm_dax_route_dest_set(request.record());
    case Command::RouteHit: return bcm_dax_route_hit_get(request.record());
    case Command::ArpRequestToCpu: return bcm_dax_arp_request_tocpu_set(request.record());
    case Command::Vxlan: return bcm_dax_vxlan_create(request.value());
    case Command::VxlanUntrust: return bcm_lom_vxlan_untrust_enable();
    case Command::VxlanIpForwarding: return bcm_lom_vxlan_ip_forwarding_enable(request.value());
    case Command::VxlanPort: return bcm_dax_vxlan_port_dispatch(request.record());
    case Command::VxlanTunnel: return bcm_dax_tunnel_create(request.record());
    case Command::IpTunnel: return bcm_dax_ipinip_tunnel_add(request.record());
    default: return not_mine;
    }
}

Answer get_rows(const Request& request)
{
    switch (request.command) {
    case Command::RouteInterface: return bcm_dax_route_intf_get(request.record());
    case Command::Route: return bcm_dax_route_dest_get(request.record());
    case Command::RouteCounts: return bcm_dax_route_stat_get(request.record());
    default: return not_mine;
    }
}

Answer del_rows(const Request& request)
{
    switch (request.command) {
    case Command::RouteInterface: return bcm_dax_route_intf_del(request.record());
    case Command::NextHop: return bcm_dax_route_nhp_del(request.record());
    case Command::Route: return bcm_dax_route_dest_del(request.record());
    case Command::ArpRequestToCpu: return bcm_dax_arp_request_tocpu_del(request.record());
    case Command::Vxlan:
    case Command::VxlanRemoveAlias: return bcm_dax_vxlan_remove(request.value());
    case Command::VxlanIpForwarding: return bcm_lom_vxlan_ip_forwarding_enable(request.value());
    case Command::VxlanPort: return bcm_dax_vxlan_port_del(request.record());
    case Command::VxlanTunnel: return bcm_dax_tunnel_delete(request.record());
    case Command::IpTunnel: return bcm_dax_ipinip_tunnel_del(request.record());
    default: return not_mine;
    }
}

} // namespace

const FeatureRows route_rows = {set_rows, get_rows, del_rows};

} // namespace dax
