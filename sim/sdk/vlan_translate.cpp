#include "sim/sdk/vlan_translate.h"

using namespace sim;

int _bcm_esw_port_config_set(int unit, int port, int item, int value)
{
    SDK_PORT_CALL(unit, port, item, value);
    translate_state[unit].port_config.set({port, item}, value);
    return BCM_E_NONE;
}

// The VXLAN access ports of one port all ask for the double-tag key without VLANs.
int bcmx_vlan_translate_action_add(bcm_gport_t port, int key_type, u16 outer_vlan, u16 inner_vlan,
                                   const bcm_vlan_action_set_t* action)
{
    SDK_CALL_ALL(port, key_type, outer_vlan, inner_vlan);
    if (bcm_gport_kind(port) == BCM_GPORT_NONE)
        return BCM_E_PARAM;
    const TranslateKey key{port, key_type, outer_vlan, inner_vlan};
    const bool is_shared = key == TranslateKey{port, bcmVlanTranslateKeyPortDouble, 0, 0};
    return on_all_units([&](int unit) {
        auto& table = translate_state[unit].ingress;
        return is_shared ? table.replace(key, *action) : table.add(key, *action);
    });
}

// VXLAN access ports all have the virtual port 0.
int bcm_vlan_translate_egress_action_add(int unit, int port_class, u16 outer_vlan, u16 inner_vlan,
                                         const bcm_vlan_action_set_t* action)
{
    SDK_CALL(unit, port_class, outer_vlan, inner_vlan);
    const TranslateKey key{port_class, 0, outer_vlan, inner_vlan};
    auto& table = translate_state[unit].egress;
    return port_class == 0 ? table.replace(key, *action) : table.add(key, *action);
}

int bcmx_vlan_translate_egress_action_delete(int port_class, u16 outer_vlan, u16 inner_vlan)
{
    SDK_CALL_ALL(port_class, outer_vlan, inner_vlan);
    return on_all_units([&](int unit) {
        return translate_state[unit].egress.remove({port_class, 0, outer_vlan, inner_vlan});
    });
}
