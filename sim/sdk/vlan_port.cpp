#include "sim/sdk/vlan_port.h"

#include "sim/sdk/vlan.h"
#include "sim/sdk/vxlan.h"

using namespace sim;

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
