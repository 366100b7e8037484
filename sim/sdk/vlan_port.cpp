#include "sim/sdk/vlan_port.h"

#include "sim/sdk/vlan.h"
#include "sim/sdk/vxlan.h"

using namespace sim;

int bcm_vlan_port_create(int unit, bcm_vlan_port_t* vlan_port)
{
    SDK_CALL(unit, vlan_port->port, vlan_port->match_vlan, vlan_port->egress_vlan);
    if (vlan_port->criteria != BCM_VLAN_PORT_MATCH_PORT_VLAN || bcm_gport_kind(vlan_port->port) == BCM_GPORT_NONE ||
        !is_vlan_id(vlan_port->match_vlan))
        return BCM_E_PARAM;
    auto& ports = vlan_port_state[unit].ports;
    for (const auto& [id, other] : ports) {
        if (other.port == vlan_port->port && other.match_vlan == vlan_port->match_vlan)
            return BCM_E_EXISTS;
    }
    bcm_vlan_port_t made = *vlan_port;
    made.vlan_port_id = ports.free_id(bcm_gport(BCM_GPORT_VLAN_PORT, 1));
    const int status = ports.add(made.vlan_port_id, made);
    if (status == BCM_E_NONE)
        *vlan_port = made;
    return status;
}

int bcm_vlan_port_destroy(int unit, bcm_gport_t vlan_port_id)
{
    SDK_CALL(unit, vlan_port_id);
    return vlan_port_state[unit].ports.remove(vlan_port_id);
}

int bcm_vlan_port_find(int unit, bcm_vlan_port_t* vlan_port)
{
    SDK_CALL(unit, vlan_port->vlan_port_id);
    const bcm_vlan_port_t* const found = vlan_port_state[unit].ports.find(vlan_port->vlan_port_id);
    if (!found)
        return BCM_E_NOT_FOUND;
    *vlan_port = *found;
    return BCM_E_NONE;
}

int bcm_vlan_gport_add(int unit, u32 vlan, bcm_gport_t port, u32 flags)
{
    SDK_CALL(unit, vlan, port, flags);
    const bool vlan_exists = find_vlan(unit, vlan) || vxlan_state[unit].vpns.contains(static_cast<bcm_vpn_t>(vlan));
    if (!vlan_exists || !(vlan_port_state[unit].ports.contains(port) || find_vxlan_port(unit, port)))
        return BCM_E_NOT_FOUND;
    return vlan_port_state[unit].memberships.replace({vlan, port}, flags);
}

int bcm_vlan_gport_delete(int unit, u32 vlan, bcm_gport_t port)
{
    SDK_CALL(unit, vlan, port);
    return vlan_port_state[unit].memberships.remove({vlan, port});
}

int bcm_vlan_gport_delete_all(int unit, u32 vlan)
{
    SDK_CALL(unit, vlan);
    VlanEntry* const entry = find_vlan(unit, vlan);
    if (!entry)
        return BCM_E_NOT_FOUND;
    entry->members = entry->untagged = entry->egress_members = {};
    vlan_port_state[unit].memberships.remove_if([&](const auto& key, u32) { return key.first == vlan; });
    return BCM_E_NONE;
}
