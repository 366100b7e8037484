// Ports and groups in the chips' translate tables: their entries, key types and egress classes.
#include "bcm_dax/vlan/xlate.h"

namespace dax {

namespace {

// The classes of the groups lie behind those of the ports.
constexpr int class_of_group(u32 tgid)
{
    return max_chip_ports + static_cast<int>(tgid);
}

int set_egress_class(const net_device& dev, int port_class)
{
    const dev_priv_t& port = *priv_of(dev);
    return bcm_port_class_set(port.swi_unit, port.swi_port, bcmPortClassVlanTranslateEgress, port_class);
}

// Answers with the SDK's result.
int write_key_types(const net_device& dev, KeyTypes types)
{
    const dev_priv_t& port = *priv_of(dev);
    TRY(_bcm_esw_port_config_set(port.swi_unit, port.swi_port, _bcmPortVTKeyTypeFirst, types.first));
    return _bcm_esw_port_config_set(port.swi_unit, port.swi_port, _bcmPortVTKeyTypeSecond, types.second);
}

bool has_key_types(const net_device& dev, XlateDirection direction)
{
    return is_local_port(dev) && direction == XlateDirection::Ingress;
}

constexpr int key_type_with_priorities(u32 flags)
{
    using namespace xlate_flag;
    switch (flags & (match_svlan | match_scos | match_cvlan | match_ccos)) {
    case match_svlan | match_cvlan: return bcmVlanTranslateKeyPortDouble;
    case match_svlan: return bcmVlanTranslateKeyPortOuter;
    case match_cvlan: return bcmVlanTranslateKeyPortInner;
    case match_svlan | match_scos: return bcmVlanTranslateKeyPortOuterTag;
    case match_cvlan | match_ccos: return bcmVlanTranslateKeyPortInnerTag;
    default: return 0;
    }
}

// A plain request's two flags, as the other requests write them.
constexpr u32 from_plain_layout(u32 flags)
{
    using namespace xlate_flag;
    return (flags & plain_match_svlan ? match_svlan : 0) | (flags & plain_match_cvlan ? match_cvlan : 0);
}

} // namespace

std::optional<XlateTarget> XlateTarget::of_port(const net_device& dev)
{
    if (!is_local_port(dev))
        return {};
    return XlateTarget(dev, gport_of(*priv_of(dev)), priv_of(dev)->swi_port);
}

std::optional<XlateTarget> XlateTarget::of(const net_device& dev)
{
    if (!is_group(dev))
        return of_port(dev);
    const u32 tgid = priv_of(dev)->group.tgid;
    return XlateTarget(dev, bcm_gport_trunk(tgid), class_of_group(tgid));
}

int XlateTarget::add_egress(u32 svlan, u32 cvlan, const bcm_vlan_action_set_t& action) const
{
    const auto outer = static_cast<u16>(svlan);
    const auto inner = static_cast<u16>(cvlan);
    if (is_group(*m_dev))
        return bcmx_vlan_translate_egress_action_add(m_port_class, outer, inner, &action);
    return bcm_vlan_translate_egress_action_add(priv_of(*m_dev)->swi_unit, m_port_class, outer, inner, &action);
}

int XlateTarget::delete_egress(u32 svlan, u32 cvlan) const
{
    const auto outer = static_cast<u16>(svlan);
    const auto inner = static_cast<u16>(cvlan);
    if (is_group(*m_dev))
        return bcmx_vlan_translate_egress_action_delete(m_port_class, outer, inner);
    return bcm_vlan_translate_egress_action_delete(priv_of(*m_dev)->swi_unit, m_port_class, outer, inner);
}

int XlateTarget::add(XlateDirection direction, const XlateRule& rule, const bcm_vlan_action_set_t& action) const
{
    if (direction == XlateDirection::Egress)
        return add_egress(rule.svlan, rule.cvlan, action);
    return bcmx_vlan_translate_action_add(m_gport, rule.key_type, static_cast<u16>(rule.svlan),
                                          static_cast<u16>(rule.cvlan), &action);
}

int XlateTarget::remove(XlateDirection direction, const XlateRule& rule) const
{
    if (direction == XlateDirection::Egress)
        return delete_egress(rule.svlan, rule.cvlan);
    return bcmx_vlan_translate_action_delete(m_gport, rule.key_type, static_cast<u16>(rule.svlan),
                                             static_cast<u16>(rule.cvlan));
}

int vlan_translate_key_type_xform(u32 flags, FlagLayout layout)
{
    const int key_type = key_type_with_priorities(layout == FlagLayout::Plain ? from_plain_layout(flags) : flags);
    if (key_type == 0)
        printk("<6>*****    transflag=%#lx   cos_flag=%d \r\n", flags, layout == FlagLayout::WithPriorities);
    return key_type;
}

int refuse_key_type()
{
    DAX_ERR(Qinq, "Error, invalid key_type ");
    return -1;
}

int set_key_types(const net_device& port, KeyTypes types)
{
    TRY_SDK(write_key_types(port, types), Qinq, "Error, modify port key_type fail rv=%d", rv);
    return 0;
}

// Under QinQ a frame's only tag is its inner one.
int bcm_dax_port_vtkey_type_set(const net_device& dev, bool qinq, XlateDirection direction)
{
    constexpr KeyTypes by_inner_tag{TR_VLXLT_HASH_KEY_TYPE_IVID, TR_VLXLT_HASH_KEY_TYPE_ITAG};
    constexpr KeyTypes by_outer_tag{TR_VLXLT_HASH_KEY_TYPE_OVID, TR_VLXLT_HASH_KEY_TYPE_OTAG};
    return has_key_types(dev, direction) ? set_key_types(dev, qinq ? by_inner_tag : by_outer_tag) : 0;
}

int bcm_dax_port_vm_vtkey_type_set(const net_device& dev, u32 flags, XlateDirection direction)
{
    if (!is_local_port(dev))
        return 0;
    const int key_type = vlan_translate_key_type_xform(flags, FlagLayout::WithPriorities);
    if (key_type == 0)
        return refuse_key_type();
    if (direction != XlateDirection::Ingress)
        return 0;
    switch (key_type) {
    case bcmVlanTranslateKeyPortDouble:
        return set_key_types(dev, {TR_VLXLT_HASH_KEY_TYPE_IVID_OVID, TR_VLXLT_HASH_KEY_TYPE_OVID});
    case bcmVlanTranslateKeyPortOuterTag:
    case bcmVlanTranslateKeyPortInnerTag: return set_key_types(dev, whole_tag_keys);
    default: return bcm_dax_port_vtkey_type_set(dev, has_qinq(dev), direction);
    }
}

int bcm_dax_port_vtkey_type_restore(const net_device& dev, XlateDirection direction)
{
    if (has_key_types(dev, direction))
        TRY_SDK(write_key_types(dev, normal_keys), Qinq, "Error, restore port key_type fail, rv=%d", rv);
    return 0;
}

int enter_group_class(const net_device& port, u32 tgid)
{
    return set_egress_class(port, class_of_group(tgid));
}

int leave_group_class(const net_device& port)
{
    return set_egress_class(port, priv_of(port)->swi_port);
}

} // namespace dax
