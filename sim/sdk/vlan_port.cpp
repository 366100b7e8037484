#include "sim/sdk/vlan_port.h"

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
