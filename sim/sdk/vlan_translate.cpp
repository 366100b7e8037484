#include "sim/sdk/vlan_translate.h"

using namespace sim;

namespace {

int add_ingress(const TranslateKey& key, const bcm_vlan_action_set_t& action)
{
    if (bcm_gport_kind(key.port) == BCM_GPORT_NONE || key.type < bcmVlanTranslateKeyPortDouble ||
        key.type > bcmVlanTranslateKeyPortInnerTag)
        return BCM_E_PARAM;
    // The VXLAN access ports of one port all ask for the double-tag key without VLANs.
    const bool is_shared = key == TranslateKey{key.port, bcmVlanTranslateKeyPortDouble, 0, 0};
    return on_all_units_until_failure([&](int unit) {
        auto& table = translate_state[unit].ingress;
        return is_shared ? table.replace(key, action) : table.add(key, action);
    });
}

int delete_ingress(const TranslateKey& key)
{
    return on_all_units_until_failure([&](int unit) { return translate_state[unit].ingress.remove(key); });
}

} // namespace

int bcm_port_class_set(int unit, int port, int kind, int port_class)
{
    SDK_PORT_CALL(unit, port, kind, port_class);
    if (kind != bcmPortClassVlanTranslateEgress || port_class < 0)
        return BCM_E_PARAM;
    translate_state[unit].egress_classes.set(port, port_class == port ? std::nullopt : std::optional(port_class));
    return BCM_E_NONE;
}

int _bcm_esw_port_config_set(int unit, int port, int item, int value)
{
    SDK_PORT_CALL(unit, port, item, value);
    translate_state[unit].port_config.set({port, item}, value);
    return BCM_E_NONE;
}

int bcmx_vlan_translate_action_add(bcm_gport_t port, int key_type, u16 outer_vlan, u16 inner_vlan,
                                   const bcm_vlan_action_set_t* action)
{
    SDK_CALL_ALL(port, key_type, outer_vlan, inner_vlan);
    return add_ingress({port, key_type, outer_vlan, inner_vlan}, *action);
}

int bcmx_vlan_translate_action_delete(bcm_gport_t port, int key_type, u16 outer_vlan, u16 inner_vlan)
{
    SDK_CALL_ALL(port, key_type, outer_vlan, inner_vlan);
    return delete_ingress({port, key_type, outer_vlan, inner_vlan});
}

int bcmx_vlan_translate_add(bcm_gport_t port, u16 old_vlan, u16 new_vlan, int priority)
{
    SDK_CALL_ALL(port, old_vlan, new_vlan, priority);
    return add_ingress({port, bcmVlanTranslateKeyPortOuter, old_vlan, 0}, {.new_outer_vlan = new_vlan,
                                                                           .priority = priority,
                                                                           .dt_outer = bcmVlanActionReplace,
                                                                           .ot_outer = bcmVlanActionReplace});
}

int bcmx_vlan_translate_delete(bcm_gport_t port, u16 old_vlan)
{
    SDK_CALL_ALL(port, old_vlan);
    return delete_ingress({port, bcmVlanTranslateKeyPortOuter, old_vlan, 0});
}

int bcm_vlan_translate_egress_action_add(int unit, int port_class, u16 outer_vlan, u16 inner_vlan,
                                         const bcm_vlan_action_set_t* action)
{
    SDK_CALL(unit, port_class, outer_vlan, inner_vlan);
    return translate_state[unit].egress.replace({port_class, 0, outer_vlan, inner_vlan}, *action);
}

int bcm_vlan_translate_egress_action_delete(int unit, int port_class, u16 outer_vlan, u16 inner_vlan)
{
    SDK_CALL(unit, port_class, outer_vlan, inner_vlan);
    return translate_state[unit].egress.remove({port_class, 0, outer_vlan, inner_vlan});
}

int bcmx_vlan_translate_egress_action_add(int port_class, u16 outer_vlan, u16 inner_vlan,
                                          const bcm_vlan_action_set_t* action)
{
    SDK_CALL_ALL(port_class, outer_vlan, inner_vlan);
    return on_all_units_until_failure([&](int unit) {
        return translate_state[unit].egress.replace({port_class, 0, outer_vlan, inner_vlan}, *action);
    });
}

int bcmx_vlan_translate_egress_action_delete(int port_class, u16 outer_vlan, u16 inner_vlan)
{
    SDK_CALL_ALL(port_class, outer_vlan, inner_vlan);
    return on_all_units_until_failure([&](int unit) {
        return translate_state[unit].egress.remove({port_class, 0, outer_vlan, inner_vlan});
    });
}
