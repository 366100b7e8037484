// The ends of IP tunnels.
#include "sim/sdk/l3.h"

using namespace sim;

static TerminatorKey key_of(const bcm_tunnel_terminator_t& terminator)
{
    return {terminator.type, terminator.dip, terminator.dip_mask, terminator.sip, terminator.sip_mask};
}

int bcmx_tunnel_initiator_set(const bcm_l3_intf_t* intf, const bcm_tunnel_initiator_t* initiator)
{
    SDK_CALL_ALL(intf->l3a_intf_id);
    return on_all_units_until_failure([&](int unit) {
        L3State& state = l3_state[unit];
        return state.interfaces.contains(intf->l3a_intf_id) ? state.initiators.replace(intf->l3a_intf_id, *initiator)
                                                            : BCM_E_NOT_FOUND;
    });
}

int bcm_tunnel_initiator_clear(int unit, const bcm_l3_intf_t* intf)
{
    SDK_CALL(unit, intf->l3a_intf_id);
    return l3_state[unit].initiators.remove(intf->l3a_intf_id);
}

int bcm_tunnel_terminator_add(int unit, const bcm_tunnel_terminator_t* terminator)
{
    SDK_CALL(unit, terminator->type);
    return l3_state[unit].terminators.replace(key_of(*terminator), *terminator);
}

int bcm_tunnel_terminator_delete(int unit, const bcm_tunnel_terminator_t* terminator)
{
    SDK_CALL(unit, terminator->type);
    return l3_state[unit].terminators.remove(key_of(*terminator));
}
