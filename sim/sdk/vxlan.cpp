#include "sim/sdk/vxlan.h"

#include "sim/sdk/l3.h"
#include "sim/sdk/multicast.h"
#include "sim/sdk/vlan_port.h"

using namespace sim;

namespace {

constexpr u32 highest_vni = 0xffffff;

// The next hops of tunnels have the id 0.
bool has_its_parts(int unit, const bcm_vxlan_port_t& port)
{
    const L3State& l3 = l3_state[unit];
    const VxlanState& state = vxlan_state[unit];
    return (port.egress_if == 0 || l3.egresses.contains(port.egress_if) || l3.multipaths.contains(port.egress_if)) &&
           state.initiators.contains(port.egress_tunnel_id) && state.terminators.contains(port.match_tunnel_id);
}

} // namespace

int bcm_vxlan_vpn_create(int unit, bcm_vxlan_vpn_config_t* config)
{
    SDK_CALL(unit, config->flags, config->vnid);
    if (config->vnid > highest_vni)
        return BCM_E_PARAM;
    if (!multicast_state[unit].groups.contains(config->broadcast_group))
        return BCM_E_NOT_FOUND;
    config->vpn = vxlan_state[unit].vpns.free_id(first_vpn);
    return vxlan_state[unit].vpns.add(config->vpn, *config);
}

int bcm_vxlan_vpn_destroy(int unit, bcm_vpn_t vpn)
{
    SDK_CALL(unit, vpn);
    if (const int status = vxlan_state[unit].vpns.remove(vpn))
        return status;
    vxlan_state[unit].ports.remove_if([&](bcm_gport_t, const VxlanPort& port) { return port.vpn == vpn; });
    vlan_port_state[unit].memberships.remove_if([&](const auto& key, u32) { return key.first == vpn; });
    return BCM_E_NONE;
}

int bcm_vxlan_port_add(int unit, bcm_vpn_t vpn, bcm_vxlan_port_t* port)
{
    SDK_CALL(unit, vpn, port->flags, port->vxlan_port_id);
    VxlanState& state = vxlan_state[unit];
    if (!state.vpns.contains(vpn) || !has_its_parts(unit, *port))
        return BCM_E_NOT_FOUND;
    if (!(port->flags & BCM_VXLAN_PORT_REPLACE)) {
        port->vxlan_port_id = state.ports.free_id(bcm_gport(gport_kind_vxlan_port, 1));
        return state.ports.add(port->vxlan_port_id, {vpn, *port});
    }
    VxlanPort* const old = state.ports.find(port->vxlan_port_id);
    if (!old || old->vpn != vpn)
        return BCM_E_NOT_FOUND;
    old->config = *port;
    old->config.flags &= ~BCM_VXLAN_PORT_REPLACE;
    return BCM_E_NONE;
}

int bcm_vxlan_port_delete(int unit, bcm_vpn_t vpn, bcm_gport_t port)
{
    SDK_CALL(unit, vpn, port);
    const VxlanPort* const found = find_vxlan_port(unit, port);
    if (!found || found->vpn != vpn)
        return BCM_E_NOT_FOUND;
    vlan_port_state[unit].memberships.remove_if([&](const auto& key, u32) { return key.second == port; });
    return vxlan_state[unit].ports.remove(port);
}

int bcm_vxlan_tunnel_initiator_create(int unit, bcm_tunnel_initiator_t* initiator)
{
    SDK_CALL(unit, initiator->type);
    if (initiator->type != BCM_TUNNEL_TYPE_VXLAN)
        return BCM_E_PARAM;
    initiator->tunnel_id = vxlan_state[unit].initiators.free_id(bcm_gport(gport_kind_tunnel, 1));
    return vxlan_state[unit].initiators.add(initiator->tunnel_id, *initiator);
}

int bcm_vxlan_tunnel_initiator_destroy(int unit, bcm_gport_t tunnel)
{
    SDK_CALL(unit, tunnel);
    return vxlan_state[unit].initiators.remove(tunnel);
}

int bcm_vxlan_tunnel_terminator_create(int unit, bcm_tunnel_terminator_t* terminator)
{
    SDK_CALL(unit, terminator->type, terminator->tunnel_id);
    if (terminator->type != BCM_TUNNEL_TYPE_VXLAN || !(terminator->flags & BCM_TUNNEL_TERMINATOR_WITH_ID))
        return BCM_E_PARAM;
    return vxlan_state[unit].terminators.add(terminator->tunnel_id, *terminator);
}

int bcm_vxlan_tunnel_terminator_destroy(int unit, bcm_gport_t tunnel)
{
    SDK_CALL(unit, tunnel);
    return vxlan_state[unit].terminators.remove(tunnel);
}

// Access ports all have the virtual port 0, and are told apart by their port.
int bcm_multicast_vxlan_encap_get(int unit, bcm_multicast_t group, bcm_gport_t port, bcm_gport_t virtual_port,
                                  int* encapsulation)
{
    SDK_CALL(unit, group, port, virtual_port);
    if (!multicast_state[unit].groups.contains(group) || (virtual_port != 0 && !find_vxlan_port(unit, virtual_port)))
        return BCM_E_NOT_FOUND;
    *encapsulation = static_cast<int>(bcm_gport_value(virtual_port != 0 ? virtual_port : port));
    return BCM_E_NONE;
}
