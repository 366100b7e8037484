// Field-processor rules as other features set them: each is an ACL of one entry, which gathers the ports of all sets.
#include "bcm_dax/acl/engine.h"
#include "common/device.h"
#include "sdk/soc.h"

namespace dax {
namespace {

constexpr u32 only_ace_id = 1;

AceNode* entry_for(fp_rule_param_t& rule)
{
    AclNode* acl = _bcm_acl_find(rule.acl_id);
    if (!acl)
        acl = add_acl({});
    if (!acl)
        return nullptr;
    rule.acl_id = acl->acl_id;
    if (AceNode* const known = acl->aces.find([](const AceNode& ace) { return ace.ace_id == only_ace_id; }))
        return known;

    AceNode* const ace = add_ace(*acl, only_ace_id, {});
    if (ace) {
        ace->sid = rule.stat_id;
        for (const u32 level : Range(0U, meter_levels))
            ace->meter[level].bcm_pol = rule.policer_id[level];
    }
    return ace;
}

int install(AceNode& ace, fp_rule_param_t& rule)
{
    UnitPorts& ports = rule.stMatch.InPorts;
    for (const int unit : Range(0, max_units))
        ports[unit] = ace.ports[unit] |= ports[unit];

    ace.tmplt = template_of(rule.stage, rule.type);
    if (ace.tmplt == FP_TMPLT_NONE)
        return -1;
    if (ace.tmplt == FP_TMPLT_IFP_SYS && rule.stMatch.qualifiers.has(FpQualifier::SrcTrunk))
        ace.tmplt = FP_TMPLT_IFP_SYS_ST;

    ace.valid = 1;
    TRY(ace.in_hardware() ? bcm_fp_rule_update(ace, rule, ace.valid) : bcm_fp_rule_create(ace, rule));
    ace.ports = ports; // a creation may have widened them
    return 0;
}

// Whether a port is left on a unit that `leaving` names. The other units do not count: rate limits rely on it.
bool withdraw_ports(AceNode& ace, const UnitPorts& leaving)
{
    bool kept = false;
    for (const int unit : Range(0, max_units)) {
        ace.ports[unit] -= leaving[unit];
        kept |= !leaving[unit].empty() && !ace.ports[unit].empty();
    }
    return kept;
}

// Without a record, no port is named.
int delete_rule(u32& acl_id, fp_rule_param_t* rule)
{
    DAX_NOTICE(Acl, "entry: acl_id:%ld", acl_id);
    AclNode* const acl = _bcm_acl_find(acl_id);
    if (!acl) {
        DAX_NOTICE(Acl, "acl not found.");
        return 0;
    }
    const UnitPorts leaving = rule ? rule->stMatch.InPorts : UnitPorts{};
    for (AceNode& ace : acl->aces) {
        if (rule && withdraw_ports(ace, leaving)) {
            rule->matching(FpQualifier::InPorts, rule->stMatch.InPorts, ace.ports);
            TRY_STEP(bcm_fp_rule_update(ace, *rule, 1), Acl, "bcm_fp_rule_update(ace, TRUE)");
        } else {
            TRY_STEP(remove_ace(*acl, ace), Acl, "_bcm_acl_ace_delete(ace)");
        }
    }
    DAX_NOTICE(Acl, "exit, deleted acl:%ld.", acl_id);
    if (remove_acl_if_empty(*acl))
        acl_id = 0;
    return 0;
}

} // namespace

Owned<fp_rule_param_t> new_fp_rule(Tag tag, FpStage stage, RuleType type, s32 priority)
{
    Owned<fp_rule_param_t> rule = allocate<fp_rule_param_t>(tag);
    if (rule) {
        rule->stage = stage;
        rule->type = type;
        rule->priority = priority;
    }
    return rule;
}

fp_rule_param_t& fp_rule_param_t::match_all_in_ports()
{
    for (const int unit : units())
        matching(Q::InPorts, stMatch.InPorts[unit], soc_pbmp_all(unit));
    return *this;
}

fp_rule_param_t& match_port_or_group(fp_rule_param_t& rule, const net_device& dev)
{
    if (is_port(dev))
        return rule.match_in_ports(*priv_of(dev));
    return is_group(dev) ? rule.match_src_trunk(priv_of(dev)->trunk_id) : rule;
}

int bcm_dax_acl_rule_set(fp_rule_param_t& rule)
{
    DAX_NOTICE(Acl, "entry: acl_id:%ld, direction:%d, type:%ld.", rule.acl_id, rule.stage, rule.type);
    if (AceNode* const ace = entry_for(rule)) {
        DAX_NOTICE(Acl, "entry, sid: %d, bcm_pol_id: %d, bcm_hpol_id: %d", ace->sid, ace->meter[first_level].bcm_pol,
                   ace->meter[second_level].bcm_pol);
        const int status = install(*ace, rule);
        DAX_NOTICE(Acl, "exit, sid: %d, bcm_pol_id: %d, bcm_hpol_id: %d", ace->sid, ace->meter[first_level].bcm_pol,
                   ace->meter[second_level].bcm_pol);
        if (status == 0)
            return 0;
        DAX_ERR(Acl, "err: acl set fail.");
    }
    bcm_dax_acl_rule_delete(rule);
    return -1;
}

int bcm_dax_acl_rule_delete(fp_rule_param_t& rule)
{
    return delete_rule(rule.acl_id, &rule);
}

int bcm_dax_acl_rule_delete(u32& acl_id)
{
    return delete_rule(acl_id, nullptr);
}

} // namespace dax
