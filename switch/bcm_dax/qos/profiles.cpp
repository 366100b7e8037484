// QoS profiles, and the ports' trust, default priority, remarking and colours.
#include "bcm_dax/qos/internal.h"
#include "sdk/port.h"
#include "sdk/priority.h"
#include "sdk/switch.h"
#include "sdk/vlan.h"

namespace dax {
namespace {

// The SDK's switch control that ties a port's colours to the CFI bit.
constexpr int switch_control_color_by_cfi = 143;

constexpr Range<int> priorities{0, tag_priority_count};
constexpr Range<int> dscps{0, dscp_count};
constexpr int cfi_values[] = {0, 1};
constexpr bcm_color_t colors[] = {BCM_COLOR_GREEN, BCM_COLOR_YELLOW, BCM_COLOR_RED};
constexpr u32 dscp_shift_in_tos = 2;

// A cleared map keeps its bytes.
template<typename Map>
struct ProfileMap {
    Map map;
    bool valid;
};

struct QosProfile {
    ProfileMap<ClassMap<dscp_count>> dscp;
    ProfileMap<ClassMap<tag_priority_count>> cos;
    ProfileMap<DscpRewriteMap> dscp_rewrite;
    ProfileMap<CosRemarkMap> cos_remark;
};

constinit std::array<QosProfile, qos_profile_count> qos_profile{};

// One of a profile's four maps: where it lies, and how its commands complain.
template<typename Map>
struct MapKind {
    ProfileMap<Map> QosProfile::*stored;
    u32 QosPortCfg::*profile_id;
    const char* no_record = "profile para null.";
    const char* bad_id = "profile para id error.";
};

constexpr MapKind<ClassMap<tag_priority_count>> cos_kind = {&QosProfile::cos, &QosPortCfg::cos_profile, "para null."};
constexpr MapKind<ClassMap<dscp_count>> dscp_kind = {&QosProfile::dscp, &QosPortCfg::dscp_profile};
constexpr MapKind<DscpRewriteMap> rewrite_kind = {&QosProfile::dscp_rewrite, &QosPortCfg::dscp_rewrite_profile,
                                                  "profile null.", "profile id error."};
constexpr MapKind<CosRemarkMap> remark_kind = {&QosProfile::cos_remark, &QosPortCfg::cos_remark_profile};

template<typename Map>
int store_map(const MapKind<Map>& kind, const ProfileRequest<Map>* request, bool enable)
{
    FAIL_IF(!request, Qos, "%s", kind.no_record);
    FAIL_IF(request->profile >= qos_profile_count, Qos, "%s", kind.bad_id);
    ProfileMap<Map>& stored = qos_profile[request->profile].*kind.stored;
    if (enable)
        stored.map = request->map;
    stored.valid = enable;
    return 0;
}

template<typename Step>
int on_configured_port(const QosPortCfg* config, Step step)
{
    FAIL_IF(!config, Qos, "para null.");
    const DeviceRef dev = device_by_index(config->ifindex);
    FAIL_IF(!dev, Qos, "net device Null.");
    return is_local_port(*dev) ? step(*priv_of(*dev)) : 0;
}

// What `write` has written when it fails stays written.
template<typename Map, typename Write>
int apply_map(const MapKind<Map>& kind, const QosPortCfg* config, Write write)
{
    return on_configured_port(config, [&](dev_priv_t& port) {
        const u32 id = config->*kind.profile_id;
        FAIL_IF(id >= qos_profile_count, Qos, "%s", kind.bad_id);
        const ProfileMap<Map>& stored = qos_profile[id].*kind.stored;
        FAIL_IF(!stored.valid, Qos, "profile id %lu invalid.", id);
        return write(port, stored.map);
    });
}

// Makes the rule exist, or not exist.
template<typename Match>
int set_drop_rule(const dev_priv_t& port, u32& acl_id, bool drop, RuleType type, Match match)
{
    if (drop == (acl_id != 0))
        return 0;
    if (!drop)
        return delete_rule(acl_id);
    const auto rule = new_fp_rule(Tag::TemporaryRule, FpStage::Vlan, type);
    FAIL_IF(!rule, Qos, "MALLOC FAIL.");
    match(rule->match_in_port(port).drop());
    TRY(bcm_dax_acl_rule_set(*rule));
    acl_id = rule->acl_id;
    return 0;
}

int _bcm_dax_qos_dscp2lpri_drop_set(dev_priv_t& port, u32 dscp, bool drop)
{
    return set_drop_rule(port, port.qos.qos_dscp_drop_acl[dscp], drop, RuleType::Ipv4,
                         [&](fp_rule_param_t& rule) { rule.match_tos_byte(dscp << dscp_shift_in_tos); });
}

int _bcm_dax_qos_cos2lpri_drop_set(dev_priv_t& port, u32 cos, bool drop)
{
    return set_drop_rule(port, port.qos.qos_cos_drop_acl[cos], drop, RuleType::Mac,
                         [&](fp_rule_param_t& rule) { rule.match_outer_priority(cos); });
}

constexpr bcm_color_t sdk_color(QosColor color)
{
    return color == QosColor::Yellow ? BCM_COLOR_YELLOW : color == QosColor::Red ? BCM_COLOR_RED : BCM_COLOR_GREEN;
}

constexpr int priority_bits(QosColor color)
{
    return color == QosColor::Yellow ? BCM_PRIO_YELLOW : color == QosColor::Red ? BCM_PRIO_RED : 0;
}

constexpr bcm_color_t color_of_dei(int cfi)
{
    return cfi ? BCM_COLOR_YELLOW : BCM_COLOR_GREEN;
}

int write_dscp_classes(dev_priv_t& port, const ClassMap<dscp_count>& map)
{
    for (const int dscp : dscps) {
        int mapped = 0;
        int priority = 0;
        TRY_QOS(bcm_port_dscp_map_get(port.swi_unit, port.swi_port, dscp, &mapped, &priority));
        const bool drop = map.priority[dscp] == priority_drop;
        TRY_QOS(_bcm_dax_qos_dscp2lpri_drop_set(port, dscp, drop));
        priority = map.priority[dscp] | priority_bits(map.color[dscp]);
        if (!drop)
            TRY_QOS(bcm_port_dscp_map_set(port.swi_unit, port.swi_port, dscp, mapped, priority));
    }
    return 0;
}

int write_cos_classes(dev_priv_t& port, const ClassMap<tag_priority_count>& map, bool color_by_dei)
{
    for (const int cos : priorities) {
        const bool drop = map.priority[cos] == priority_drop;
        TRY_QOS(_bcm_dax_qos_cos2lpri_drop_set(port, cos, drop));
        if (drop)
            continue;
        for (const int cfi : cfi_values) {
            const bcm_color_t color = color_by_dei ? color_of_dei(cfi) : sdk_color(map.color[cos]);
            TRY_QOS(bcm_port_vlan_priority_map_set(port.swi_unit, port.swi_port, cos, cfi, map.priority[cos], color));
        }
    }
    return 0;
}

int write_dscp_rewrites(const dev_priv_t& port, const DscpRewriteMap& map)
{
    for (const int dscp : dscps) {
        int mapped = 0;
        int priority = 0;
        TRY_QOS(bcm_port_dscp_map_get(port.swi_unit, port.swi_port, dscp, &mapped, &priority));
        TRY_QOS(bcm_port_dscp_map_set(port.swi_unit, port.swi_port, dscp, map[dscp], priority));
    }
    return 0;
}

// Changes one or both of the values with which frames of this priority and colour leave.
int remark(const dev_priv_t& port, int priority, bcm_color_t color, std::optional<int> new_cos,
           std::optional<int> new_cfi)
{
    int cos = 0;
    int cfi = 0;
    TRY_QOS(bcm_port_vlan_priority_unmap_get(port.swi_unit, port.swi_port, priority, color, &cos, &cfi));
    TRY_QOS(bcm_port_vlan_priority_unmap_set(port.swi_unit, port.swi_port, priority, color, new_cos.value_or(cos),
                                             new_cfi.value_or(cfi)));
    return 0;
}

int write_cos_remarks(const dev_priv_t& port, const CosRemarkMap& map)
{
    for (const int priority : priorities) {
        for (const bcm_color_t color : colors)
            TRY(remark(port, priority, color, map[priority], {}));
    }
    return 0;
}

int switch_remarking(const dev_priv_t& port, bool cos, bool dei)
{
    TRY_QOS(bcm_port_control_set(port.swi_unit, port.swi_port, port_control_no_cos_remark, !cos));
    for (const bcm_color_t color : colors) {
        for (const int priority : priorities)
            TRY(remark(port, priority, color, {}, dei && color != BCM_COLOR_GREEN));
    }
    TRY_QOS(bcm_switch_control_port_set(port.swi_unit, port.swi_port, switch_control_color_by_cfi, dei));
    return 0;
}

int recolor(const dev_priv_t& port, int cos, bool aware)
{
    for (const int cfi : cfi_values) {
        int priority = 0;
        bcm_color_t color = BCM_COLOR_GREEN;
        TRY_SDK(bcm_port_vlan_priority_map_get(port.swi_unit, port.swi_port, cos, cfi, &priority, &color), Qos,
                "bcm_port_vlan_priority_map_get error code: %s.", bcm_errmsg(rv));
        if (priority == priority_drop)
            continue;
        color = aware ? color_of_dei(cfi) : BCM_COLOR_GREEN;
        TRY_SDK(bcm_port_vlan_priority_map_set(port.swi_unit, port.swi_port, cos, cfi, priority, color), Qos,
                "bcm_port_vlan_priority_map_set error code: %s.", bcm_errmsg(rv));
    }
    return 0;
}

} // namespace

int bcm_dax_qos_cos2lpricolor_profile_set(const CosProfileRequest* request, bool enable)
{
    return store_map(cos_kind, request, enable);
}

int bcm_dax_qos_dscp2lpricolor_profile_set(const DscpProfileRequest* request, bool enable)
{
    return store_map(dscp_kind, request, enable);
}

int bcm_dax_qos_dscp2dscp_profile_set(const DscpRewriteRequest* request, bool enable)
{
    return store_map(rewrite_kind, request, enable);
}

int bcm_dax_qos_cosremark_profile_set(const CosRemarkRequest* request, bool enable)
{
    return store_map(remark_kind, request, enable);
}

int bcm_dax_qos_port_cos2lpricolor_set(const QosPortCfg* config)
{
    return apply_map(cos_kind, config, [&](dev_priv_t& port, const ClassMap<tag_priority_count>& map) {
        return write_cos_classes(port, map, config->dei_color == kel_enabled);
    });
}

int bcm_dax_qos_port_dscp2lpricolor_set(const QosPortCfg* config)
{
    return apply_map(dscp_kind, config, write_dscp_classes);
}

int bcm_dax_qos_port_dscp2dscp_set(const QosPortCfg* config)
{
    return apply_map(rewrite_kind, config, write_dscp_rewrites);
}

int bcm_dax_qos_port_cosremark_set(const QosPortCfg* config)
{
    return apply_map(remark_kind, config, write_cos_remarks);
}

int bcm_dax_qos_port_cosremark_enable(const QosPortCfg* config)
{
    return on_configured_port(config, [&](const dev_priv_t& port) {
        return switch_remarking(port, config->cos_remark == kel_enabled, config->dei_remark == kel_enabled);
    });
}

int bcm_lom_qos_port_cm_enable(const ColorAwareRequest& request)
{
    const DeviceRef dev = device_by_index(request.ulIfIndex);
    FAIL_IF(!dev, Qos, "net device Null.");
    const dev_priv_t* const port = priv_of(*dev);
    if (!port)
        return -1;
    const bool aware = request.ulColorAwareStatus == kel_enabled;
    if (!aware && request.ulColorAwareStatus != kel_disabled)
        return 0;

    int status = bcm_switch_control_port_set(port->swi_unit, port->swi_port, switch_control_color_by_cfi, aware);
    for (const int cos : priorities)
        status |= recolor(*port, cos, aware);
    return status < 0 ? -1 : 0;
}

int bcm_dax_qos_port_trust_set(net_device& dev, const QosPortCfg& config)
{
    dev_priv_t* const port = local_port_of(dev);
    if (!port)
        return 0;
    const bool cos = config.trust == QosTrust::Cos || config.trust == QosTrust::CosAndDscp;
    const bool dscp = config.trust == QosTrust::Dscp || config.trust == QosTrust::CosAndDscp;
    const bool port_only = config.trust == QosTrust::Port;
    if (!cos && !dscp && !port_only) {
        DAX_ERR(Qos, "Error:Unknown trust type!");
        return BCM_E_PARAM;
    }
    if (port_only && has_scheduler_trees())
        return -1;

    TRY_QOS(bcmx_port_dscp_map_mode_set(port->bcmx_lport, dscp ? BCM_DSCP_MAP_ALL : BCM_DSCP_MAP_NONE));
    if (!has_scheduler_trees()) {
        const bool overwrite = port_only && port->qos.qos_prio_overwrite == kel_enabled;
        TRY_QOS(bcmx_vlan_control_port_set(port->bcmx_lport, BCM_VLAN_PORT_TRUST_COS, cos));
        TRY_QOS(bcmx_port_control_set(port->bcmx_lport, port_control_keep_tag_priority, !overwrite));
    }
    port->qos.qos_trust = config.trust;
    return 0;
}

int bcm_dax_qos_port_prio_set(net_device& dev, const QosPortCfg& config)
{
    dev_priv_t* const port = local_port_of(dev);
    if (!port)
        return 0;
    TRY_QOS(bcmx_port_untagged_priority_set(port->bcmx_lport, config.default_priority));
    if (!has_scheduler_trees() && port->qos.qos_trust == QosTrust::Port)
        TRY_QOS(
            bcmx_port_control_set(port->bcmx_lport, port_control_keep_tag_priority, config.overwrite == kel_disabled));
    port->qos.qos_prio_overwrite = config.overwrite;
    port->qos.qos_port_prio = config.default_priority;
    return 0;
}

} // namespace dax
