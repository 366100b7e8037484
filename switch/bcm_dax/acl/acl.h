// The ACL engine over the chips' field processor. Every hardware rule of the driver goes through it, in one of two
// forms:
//
// - a host ACL (host_rule.h): rules in KEL's vocabulary, bound to an interface;
// - a field-processor rule (fp_rule.h), which becomes an ACL of one entry.
//
// The engine reads a record only during the call that passed it; a caller keeps just the ACL id. Setting an ACL again
// adds ports and overwrites the qualifiers given, but leaves actions, priority and meters as they were created.
// A set that fails removes the ACL. Only the host ACL's set and delete take a lock.
#pragma once

#include "bcm_dax/acl/cpu_queue.h"
#include "bcm_dax/acl/fp_rule.h"
#include "bcm_dax/acl/host_rule.h"
#include "common/memory.h"

namespace dax {

int bcm_acl_init();

// Rules from the heap; empty when memory is short.
Owned<fp_rule_param_t> new_fp_rule(Tag tag, FpStage stage, RuleType type, s32 priority = 0);
Owned<AclRuleRec> new_host_rule(Tag tag, RuleType type, s32 priority = 0); // as AclRuleRec::of()

// Narrows an ingress rule to a port or to the members of a group. Any other interface leaves it as it is.
fp_rule_param_t& match_port_or_group(fp_rule_param_t& rule, const net_device& dev);

// 0 or a negative status. For a port of another stack member: 0, and nothing is installed.
int bcm_dax_acl_set(AclGroupDesc& acl, std::span<AclRuleRec> rules);

inline int bcm_dax_acl_set(AclGroupDesc& acl, AclRuleRec& rule)
{
    return bcm_dax_acl_set(acl, {&rule, 1});
}

// For a local port, takes that port out of the ACL; for any other local interface or none, removes the ACL.
// 0 also when there is no such ACL.
int bcm_dax_acl_delete(AclGroupDesc& acl);

// 0 or -1. The record comes back with the ACL id, all of the entry's ports and the ids of its counter and meters.
int bcm_dax_acl_rule_set(fp_rule_param_t& rule);

// Takes the record's ports out of the rule with its ACL id. The rule goes when the record names no port, or when
// no port is left on the units that it names. 0 also when there is no such ACL.
int bcm_dax_acl_rule_delete(fp_rule_param_t& rule);

// The same for a whole rule, which needs no record.
int bcm_dax_acl_rule_delete(u32& acl_id);

int bcm_dax_acl_policer_set(AclPolicerCfg* config, bool set);

// Reading an ACL adds to the request's counters; reading an entry overwrites them.
int bcm_dax_acl_stat_get(AclStatRequest* request);
int bcm_dax_acl_stat_clr(const AclStatRequest* request);
int bcm_dax_acl_ace_stat_get(AclStatRequest* request);
int bcm_dax_acl_ace_stat_clr(const AclStatRequest* request);
int bcm_dax_acl_resource_get(AclResourceRequest& request);

// For the debug console. Groups and entries go by the SDK's ids.
int bcm_acl_debug_show();
int bcm_acl_debug_stat_show();
int bcm_acl_debug_group_show();
int bcm_fp_debug_show();
int bcm_fp_rule_show();
int bcm_acl_debug_enable(int entry_id, int enable); // entry 0: all
int bcm_acl_debug_enable_all(int enable);
int bcm_acl_debug_clear(u32 group_id);
int bcm_acl_debug_init(const void* unused, u32 group_id);
int bcm_fp_debug_clear();
u32 bcm_acl_debug_template_unify_mode_get();
int bcm_acl_debug_template_unify_mode_set(u32 mode);

} // namespace dax
