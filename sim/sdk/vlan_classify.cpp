#include "sim/sdk/vlan_classify.h"

#include "sim/sdk/vlan.h"

using namespace sim;

namespace {

template<typename Value>
int set_tags(int unit, int port, Value PortTags::*field, std::type_identity_t<Value> value)
{
    classify_state[unit].ports.update(port, [&](PortTags& tags) { tags.*field = value; });
    return BCM_E_NONE;
}

bool is_tag(u32 vlan, int priority)
{
    constexpr int highest_priority = 7;
    return is_vlan_id(vlan) && priority >= -1 && priority <= highest_priority;
}

} // namespace

int bcm_port_untagged_vlan_set(int unit, int port, u32 vlan)
{
    SDK_PORT_CALL(unit, port, vlan);
    if (!is_vlan_id(vlan))
        return BCM_E_PARAM;
    port_state[unit].setup.update(port, [&](PortSetup& setup) { setup.pvid = static_cast<u16>(vlan); });
    return BCM_E_NONE;
}

int bcm_port_force_vlan_set(int unit, int port, u32 vlan, int priority, u32 flags)
{
    SDK_PORT_CALL(unit, port, vlan, priority, flags);
    if (!is_tag(vlan, priority))
        return BCM_E_PARAM;
    return set_tags(unit, port, &PortTags::forced,
                    flags == BCM_PORT_FORCE_OFF ? std::nullopt : std::optional(ForcedVlan{vlan, flags}));
}

int bcm_port_ifilter_set(int unit, int port, int enable)
{
    SDK_PORT_CALL(unit, port, enable);
    vlan_state[unit].member_checks.update(port, [&](u32& checks) {
        checks = enable ? checks | BCM_PORT_VLAN_MEMBER_INGRESS : checks & ~BCM_PORT_VLAN_MEMBER_INGRESS;
    });
    return BCM_E_NONE;
}

int bcm_port_dtag_mode_set(int unit, int port, int mode)
{
    SDK_PORT_CALL(unit, port, mode);
    if (mode != BCM_PORT_DTAG_OFF && mode != BCM_PORT_DTAG_CUSTOMER)
        return BCM_E_PARAM;
    return set_tags(unit, port, &PortTags::dtag_mode, mode);
}

int bcm_port_tpid_set(int unit, int port, u16 tpid)
{
    SDK_PORT_CALL(unit, port, tpid);
    port_state[unit].setup.update(port, [&](PortSetup& setup) { setup.tpid = tpid; });
    return BCM_E_NONE;
}

int bcm_port_inner_tpid_set(int unit, int port, u16 tpid)
{
    SDK_PORT_CALL(unit, port, tpid);
    return set_tags(unit, port, &PortTags::inner_tpid, tpid);
}

int bcm_vlan_port_default_action_set(int unit, int port, const bcm_vlan_action_set_t* action)
{
    SDK_PORT_CALL(unit, port, action->new_outer_vlan);
    if (!is_tag(action->new_outer_vlan, action->priority))
        return BCM_E_PARAM;
    return set_tags(unit, port, &PortTags::default_action, *action);
}

int bcm_vlan_port_default_action_delete(int unit, int port)
{
    SDK_PORT_CALL(unit, port);
    return set_tags(unit, port, &PortTags::default_action, std::nullopt);
}

int bcm_vlan_port_protocol_action_add(int unit, int port, u32 frame_types, u16 ether_type,
                                      const bcm_vlan_action_set_t* action)
{
    SDK_PORT_CALL(unit, port, frame_types, ether_type);
    if (frame_types != BCM_PORT_FRAMETYPE_ALL || !is_vlan_id(action->new_outer_vlan))
        return BCM_E_PARAM;
    return classify_state[unit].protocols.add({port, ether_type}, *action);
}

int bcm_vlan_port_protocol_action_delete(int unit, int port, u32 frame_types, u16 ether_type)
{
    SDK_PORT_CALL(unit, port, frame_types, ether_type);
    if (frame_types != BCM_PORT_FRAMETYPE_ALL)
        return BCM_E_PARAM;
    return classify_state[unit].protocols.remove({port, ether_type});
}

int bcmx_vlan_mac_add(const bcm_mac_t& source, u32 vlan, int priority)
{
    SDK_CALL_ALL(vlan, priority);
    if (!is_tag(vlan, priority))
        return BCM_E_PARAM;
    return on_all_units_until_failure([&](int unit) {
        return classify_state[unit].macs.add(source, {vlan, priority});
    });
}

int bcmx_vlan_mac_delete(const bcm_mac_t& source)
{
    SDK_CALL_ALL();
    return on_all_units_until_failure([&](int unit) { return classify_state[unit].macs.remove(source); });
}

int bcmx_vlan_ip_add(const bcm_vlan_ip_t* subnet)
{
    SDK_CALL_ALL(subnet->ip4, subnet->mask, subnet->vid);
    if ((subnet->flags & BCM_VLAN_SUBNET_IP6) || !is_tag(subnet->vid, subnet->prio))
        return BCM_E_PARAM;
    return on_all_units_until_failure([&](int unit) {
        return classify_state[unit].subnets.add({subnet->ip4, subnet->mask}, *subnet);
    });
}

int bcmx_vlan_ip_delete(const bcm_vlan_ip_t* subnet)
{
    SDK_CALL_ALL(subnet->ip4, subnet->mask);
    return on_all_units_until_failure([&](int unit) {
        return classify_state[unit].subnets.remove({subnet->ip4, subnet->mask});
    });
}
