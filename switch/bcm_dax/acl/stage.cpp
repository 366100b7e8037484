// Which stage a host ACL goes to, and whether its rules can live there.
#include "bcm_dax/acl/engine.h"
#include "common/config.h"

namespace dax {
namespace {

using namespace acl_action;

constexpr u32 vlan_stage_actions = SET_VLAN | ADD_VLAN | SET_INNER_VLAN | DNL_SMAC | DNC_VLAN;
constexpr u32 not_in_vlan_stage = SET_DSCP | STATISTIC | CAR | CAR_HIERARCHY;
constexpr u32 not_in_egress_stage = ADD_VLAN | SET_LOCALPRIO | COPY_TO_CPU;
constexpr u32 colours_not_in_egress_stage = AclColourActions::set_local_priority | AclColourActions::set_colour;

// While this mode is on, rules keep the types that KEL gave them.
constexpr char unify_mode_key[] = "acl_template_unify_mode";
u32 unify_mode = config_mode_unread;

int refuse(AclGroupDesc& acl, AclError reason)
{
    acl.ulErrFlag = reason;
    return -1;
}

// Everything that the rule's policer does to any colour.
u32 colour_actions_of(const AclActions& action)
{
    const AclPolicerCfg* const config =
        policer_config_of(action.has_any(CAR) ? action.policer_id : action.hierarchical_policer_id);
    return config ? config->green.flags | config->yellow.flags | config->red.flags : 0;
}

bool conflicts(const AclActions& action, u32 colours)
{
    return (action.has_any(SET_DSCP) && (colours & AclColourActions::set_dscp)) ||
           (action.has_any(SET_COS) && (colours & AclColourActions::set_cos)) ||
           (action.has_any(SET_LOCALPRIO) && (colours & AclColourActions::set_local_priority));
}

bool fits_egress_stage(const AclRuleRec& rule)
{
    const AclMatch& match = rule.match;
    return !rule.action.has_any(not_in_egress_stage) && !match.bits.has(AclMatchBit::Ipv6FlowLabel) &&
           !match.ulL4Sport.is_range() && !match.ulL4Dport.is_range() && !match.ulIpv6L4Sport.is_range() &&
           !match.ulIpv6L4Dport.is_range();
}

// The first rule with a VLAN-stage action decides, and is the only one checked.
int choose_ingress_stage(AclGroupDesc& acl, std::span<const AclRuleRec> rules, FpStage& stage)
{
    const auto rule = std::find_if(rules.begin(), rules.end(),
                                   [](const AclRuleRec& each) { return each.action.has_any(vlan_stage_actions); });
    stage = rule == rules.end() ? FpStage::Ingress : FpStage::Vlan;
    if (stage == FpStage::Ingress)
        return 0;
    if (!soc_has_vlan_stage(0)) {
        DAX_ERR(Acl, "vcap related action not support!");
        return refuse(acl, AclError::NotInStage);
    }
    if (rule->action.has_any(not_in_vlan_stage) || rule->action.has_all(SET_VLAN | ADD_VLAN))
        return refuse(acl, AclError::NotInStage);
    return 0;
}

bool has_type(std::span<const AclRuleRec> rules, RuleType type)
{
    return std::any_of(rules.begin(), rules.end(), [&](const AclRuleRec& rule) { return rule.ulAclType == type; });
}

// Priorities count only inside a group, so MAC and IPv4 rules must share one. At ingress it is also the one set of a
// MAC rule that checks VLAN ranges; the VLAN and egress stages check none.
bool needs_joint_group(const AclGroupDesc& acl, std::span<const AclRuleRec> rules)
{
    const bool mac = has_type(rules, RuleType::Mac);
    const bool ipv4 = has_type(rules, RuleType::Ipv4);
    return (mac && (ipv4 || has_type(rules, RuleType::MacIpv4))) || ((mac || ipv4) && acl.ulVlanStart != acl.ulVlanEnd);
}

} // namespace

int _bcm_acl_stage_get(AclGroupDesc& acl, std::span<const AclRuleRec> rules, FpStage& stage)
{
    u32 colours = 0; // of the last rule that has a policer
    for (const AclRuleRec& rule : rules) {
        if (!rule.action.has_any(CAR | CAR_HIERARCHY))
            continue;
        colours = colour_actions_of(rule.action);
        if (conflicts(rule.action, colours))
            return refuse(acl, AclError::ColourConflict);
    }
    if (acl.direction == AclDirection::Ingress)
        return choose_ingress_stage(acl, rules, stage);
    FAIL_IF(acl.direction != AclDirection::Egress, Acl, "Unknown direction:%ld.", acl.direction);

    stage = FpStage::Egress;
    if ((colours & colours_not_in_egress_stage) || !std::all_of(rules.begin(), rules.end(), fits_egress_stage))
        return refuse(acl, AclError::NotInStage);
    return 0;
}

int _bcm_acl_tmplt_get(FpStage stage, const AclGroupDesc& acl, std::span<AclRuleRec> rules, FpTemplate& tmplt)
{
    const bool joint = needs_joint_group(acl, rules);
    const bool rewrite = bcm_acl_debug_template_unify_mode_get() == 0 && joint;
    RuleType lowest = RuleType::Arp;
    RuleType highest = RuleType::None;
    for (AclRuleRec& rule : rules) {
        if (rewrite && (rule.ulAclType == RuleType::Mac || rule.ulAclType == RuleType::Ipv4))
            rule.ulAclType = RuleType::MacIpv4;
        lowest = std::min(lowest, rule.ulAclType);
        highest = std::max(highest, rule.ulAclType);
    }
    if (rules.empty() || highest > RuleType::Arp)
        return -1;
    tmplt = template_of(stage, joint || has_type(rules, RuleType::MacIpv4) ? RuleType::MacIpv4 : lowest);
    return 0;
}

u32 bcm_acl_debug_template_unify_mode_get()
{
    return dax_config_mode_get(unify_mode_key, unify_mode);
}

int bcm_acl_debug_template_unify_mode_set(u32 mode)
{
    return dax_config_mode_set(unify_mode_key, mode, unify_mode);
}

} // namespace dax
