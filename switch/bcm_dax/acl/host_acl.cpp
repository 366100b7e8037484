// Setting and deleting host ACLs.
#include "bcm_dax/acl/engine.h"
#include "common/device.h"
#include "common/lock.h"

namespace dax {
namespace {

// Too big for the stack; guarded by acl_control.lock.
constinit fp_rule_param_t scratch_rule{};

fp_rule_param_t& cleared_scratch_rule()
{
    return *new (&scratch_rule) fp_rule_param_t();
}

AclNode* find_acl(const AclGroupDesc& desc)
{
    return desc.context.is_given() ? _bcm_dax_acl_find(desc.context) : _bcm_acl_find(desc.acl_id);
}

void forget_if_empty(AclGroupDesc& desc, AclNode& acl)
{
    const u32 acl_id = acl.acl_id;
    if (remove_acl_if_empty(acl))
        desc.acl_id = 0;
    DAX_NOTICE(Acl, "exit, deleted acl:%ld.", acl_id);
}

// Frees what a set left unfinished. A delete would not reach it when the interface is remote or missing.
void bcm_dax_acl_node_delete(AclGroupDesc& desc, AclNode& acl)
{
    for (AceNode& ace : acl.aces) {
        if (!ace.in_hardware())
            remove_ace(acl, ace);
    }
    forget_if_empty(desc, acl);
}

int update_entry(const Translation& t)
{
    if (t.fp.stAction.actions.has(FpAction::UpdateCounter))
        TRY(_bcm_fp_stat_create(t.ace, t.fp));
    return bcm_fp_rule_rematch(t.ace, t.fp, t.rule.valid);
}

int create_entry(AclGroupDesc& desc, const Translation& t)
{
    const int status = bcm_fp_rule_create(t.ace, t.fp);
    if (status == BCM_E_RESOURCE)
        desc.ulErrFlag = t.rule.ulErrFlag = AclError::NoResources;
    TRY(status);
    if (t.rule.valid == 0)
        TRY(bcm_fp_rule_update(t.ace, t.fp, 0));
    for (AceMeter& meter : t.ace.meter)
        share_policer(meter);
    return 0;
}

int set_rule(AclGroupDesc& desc, FpStage stage, AclRuleRec& rule, AceNode& ace)
{
    ace.tmplt = template_of(stage, rule.ulAclType);
    Translation t{desc, rule, ace, cleared_scratch_rule()};
    t.fp.priority = rule.priority;
    t.fp.stage = stage;
    t.fp.type = rule.ulAclType;
    t.fp.stMatch.InPorts = ace.ports;
    t.fp.stMatch.OutPort = ace.out_port;

    const int matched = _bcm_acl_match_set(t);
    if (matched == bound_to_remote_port) {
        DAX_NOTICE(Acl, "acl match set port remote.");
        return matched;
    }
    FAIL_IF(matched != 0, Acl, "err: acl match set fail.");
    // Only now: a rule bound to another member's port is that member's, whatever its stage could hold.
    FAIL_IF(ace.tmplt == FP_TMPLT_NONE, Acl, "err: acl set fail.");
    FAIL_IF(_bcm_acl_action_set(t) != 0, Acl, "err: acl action set fail.");
    TRY_SDK_AS(rv, ace.in_hardware() ? update_entry(t) : create_entry(desc, t), Acl, "err: acl set fail.");

    ace.ports = t.fp.stMatch.InPorts;
    ace.out_port = t.fp.stMatch.OutPort;
    ace.valid = rule.valid;
    rule.ace_id = ace.ace_id;
    return 0;
}

int set_rules(AclGroupDesc& desc, FpStage stage, std::span<AclRuleRec> rules, AclNode& acl)
{
    u32 position = 0;
    for (AclRuleRec& rule : rules) {
        ++position;
        AceNode* ace = _bcm_dax_ace_find(acl, rule.key);
        if (!ace)
            ace = add_ace(acl, position, rule.key);
        if (!ace)
            return -1;
        TRY(set_rule(desc, stage, rule, *ace));
    }
    return 0;
}

int set_locked(AclGroupDesc& desc, std::span<AclRuleRec> rules)
{
    const SdkMutexGuard lock(acl_control.lock);
    DAX_NOTICE(
        Acl,
        "entry: ifindex:%ld, ulVlanStart:%ld, ulVlanEnd:%ld, direction:%ld, rule num:%ld, rule addr:%p valid: %d\r\n"
        "ulAclType:%ld ulifindex:%ld aclnum:%ld direction:%ld modid:%ld.\r\n",
        desc.ulIfIndex, desc.ulVlanStart, desc.ulVlanEnd, desc.direction, static_cast<u32>(rules.size()), rules.data(),
        rules.empty() ? 0 : rules[0].valid, rules.empty() ? RuleType::None : rules[0].ulAclType, desc.context.ulifindex,
        desc.context.aclnum, desc.context.direction, desc.context.modid);

    FpStage stage{};
    FpTemplate tmplt{};
    TRY_SDK(_bcm_acl_stage_get(desc, rules, stage), Acl, "error code: %d.", rv);
    TRY_SDK(_bcm_acl_tmplt_get(stage, desc, rules, tmplt), Acl, "error code: %d.", rv);

    AclNode* acl = find_acl(desc);
    if (!acl) {
        acl = add_acl(desc.context);
        if (!acl)
            return -1;
        desc.acl_id = acl->acl_id;
    }
    const int status = set_rules(desc, stage, rules, *acl);
    if (status != 0)
        bcm_dax_acl_node_delete(desc, *acl);
    return status;
}

int remove_port(AclNode& acl, AceNode& ace, const dev_priv_t& port)
{
    UnitPorts left = ace.ports;
    left[port.swi_unit].remove(port.swi_port);
    if (left == UnitPorts{})
        return remove_ace(acl, ace);

    ace.ports = left;
    fp_rule_param_t& fp = cleared_scratch_rule();
    return bcm_fp_rule_update(ace, fp.matching(FpQualifier::InPorts, fp.stMatch.InPorts, left), ace.valid);
}

} // namespace

Owned<AclRuleRec> new_host_rule(Tag tag, RuleType type, s32 priority)
{
    Owned<AclRuleRec> rule = allocate<AclRuleRec>(tag);
    if (rule)
        rule->start(type, priority);
    return rule;
}

int bcm_dax_acl_set(AclGroupDesc& acl, std::span<AclRuleRec> rules)
{
    const int status = set_locked(acl, rules);
    if (status != 0)
        bcm_dax_acl_delete(acl);
    return status == bound_to_remote_port ? 0 : status;
}

int bcm_dax_acl_delete(AclGroupDesc& acl)
{
    const SdkMutexGuard lock(acl_control.lock);
    DAX_NOTICE(Acl, "entry: acl_id:%ld, ulIfIndex:%lu AclDaxContext_t: %ld %ld %ld %ld", acl.acl_id, acl.ulIfIndex,
               acl.context.ulifindex, acl.context.aclnum, acl.context.direction, acl.context.modid);
    AclNode* const node = find_acl(acl);
    if (!node) {
        DAX_NOTICE(Acl, "acl not found.");
        return 0;
    }

    const DeviceRef dev = acl.ulIfIndex != 0 ? device_or_complaint(acl.ulIfIndex, Complaint::Exclaimed) : DeviceRef();
    if (acl.ulIfIndex != 0 && !dev)
        return -1;
    if (dev && is_remote_port(*dev))
        return 0;
    const dev_priv_t* const port = dev && is_port(*dev) ? priv_of(*dev) : nullptr;
    if (port)
        DAX_NOTICE(Acl, "port del");

    for (AceNode& ace : node->aces)
        FAIL_IF((port ? remove_port(*node, ace, *port) : remove_ace(*node, ace)) != 0, Acl, "Error.");
    forget_if_empty(acl, *node);
    return 0;
}

} // namespace dax
