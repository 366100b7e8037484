// Stacking ports, and the way to other modules.
#include "sim/sdk/stack.h"

#include "sim/sdk/trunk.h"

using namespace sim;

std::optional<int> sim::port_towards(const Transit& transit, int module)
{
    const bcm_gport_t* const route = stack_state[transit.unit].module_routes.find(module);
    if (!route)
        return std::nullopt;
    const int target = static_cast<int>(bcm_gport_value(*route));
    return bcm_gport_kind(*route) == BCM_GPORT_TRUNK ? higig_trunk_port(transit, target) : target;
}

int bcm_port_encap_set(int unit, int port, bcm_port_encap_t encap)
{
    SDK_PORT_CALL(unit, port, encap);
    if (port == cpu_port)
        return BCM_E_PARAM;
    stack_state[unit].encapsulations.set(port, encap);
    set_stacking_port(unit, port, encap != BCM_ENCAP_ETHERNET);
    return BCM_E_NONE;
}

// Only the ports of 10G and more are said to stack, though any port takes the encapsulation.
int bcm_port_ability_local_get(int unit, int port, bcm_port_ability_t* ability)
{
    SDK_PORT_CALL(unit, port);
    const PanelPort* const panel = panel_port_at(unit, port);
    const bool is_fast = chip_link_peer(unit, port) || (panel && panel->speed >= 10000);
    ability->encap = is_fast ? BCM_ABILITY_ENCAP_HIGIG2 : 0;
    return BCM_E_NONE;
}

int bcm_stk_port_set(int unit, int port, u32 flags)
{
    SDK_PORT_CALL(unit, port, flags);
    if (flags != 0 && !is_stacking_port(unit, port))
        return BCM_E_PARAM;
    stack_state[unit].port_flags.set(port, flags);
    return BCM_E_NONE;
}

int bcm_stk_modport_set(int unit, u32 modid, bcm_gport_t port)
{
    SDK_CALL(unit, modid, port);
    const u32 kind = bcm_gport_kind(port);
    const int target = static_cast<int>(bcm_gport_value(port));
    const bool leads_out = kind == BCM_GPORT_TRUNK ? target >= first_higig_trunk && trunk_exists(unit, target)
                                                   : kind <= BCM_GPORT_LOCAL && is_stacking_port(unit, target);
    return leads_out ? stack_state[unit].module_routes.replace(static_cast<int>(modid), port) : BCM_E_PARAM;
}
