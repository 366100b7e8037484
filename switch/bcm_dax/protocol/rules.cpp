#include "bcm_dax/protocol/rules.h"

#include "bcm_dax/mac/mac.h"

namespace dax {

Owned<AclRuleRec> new_system_host_rule(s32 priority)
{
    Owned<AclRuleRec> rule = new_host_rule(Tag::SystemRule, RuleType::System, priority);
    if (!rule)
        printk("<6>acl_rule malloc error!\r\n");
    return rule;
}

Owned<AclRuleRec> new_rule_from_template(Protocol protocol)
{
    Owned<AclRuleRec> rule = new_system_host_rule();
    AclGroupDesc acl{};
    if (rule && bcm_lom_protocol_acl_info_get(protocol, &acl, *rule) != 0)
        return {};
    return rule;
}

int join_acl(u32 ifindex, RuleId acl_id, AclRuleRec& rule)
{
    AclGroupDesc acl = AclGroupDesc::ingress(ifindex, acl_id.value());
    const int status = bcm_dax_acl_set(acl, rule);
    return acl_id.follow(status, acl.acl_id);
}

int leave_acl(u32 ifindex, RuleId acl_id)
{
    AclGroupDesc acl = AclGroupDesc::ingress(ifindex, acl_id.value());
    const int status = bcm_dax_acl_delete(acl);
    return acl_id.follow(status, acl.acl_id);
}

int set_on_port_or_group(const net_device& dev, Protocol protocol, bool enable, u32 key)
{
    if (is_local_port(dev))
        return bcm_lom_protocol_enable_set(protocol, dev.ifindex, enable);
    return is_group(dev) ? bcm_lom_protocol_ag_vlan_enable_set(protocol, dev.ifindex, enable, key) : 0;
}

int set_protocols(std::initializer_list<Protocol> protocols, u32 ifindex, bool enable)
{
    int status = 0;
    for (const Protocol protocol : protocols)
        status |= bcm_lom_protocol_enable_set(protocol, ifindex, enable);
    return status;
}

int set_rule(fp_rule_param_t& rule, RuleId acl_id)
{
    const int status = bcm_dax_acl_rule_set(rule.with_acl_id(acl_id.value()));
    return acl_id.follow(status, rule.acl_id);
}

int withdraw_rule(fp_rule_param_t& rule, RuleId acl_id)
{
    const int status = bcm_dax_acl_rule_delete(rule.with_acl_id(acl_id.value()));
    return acl_id.follow(status, rule.acl_id);
}

int delete_rules(std::span<u32> acl_ids)
{
    for (u32& acl_id : acl_ids)
        TRY(bcm_dax_acl_rule_delete(acl_id));
    return 0;
}

int set_or_delete_for_kel(fp_rule_param_t& rule, RuleId id_in_record, bool enable)
{
    if (!enable)
        return bcm_dax_acl_rule_delete(rule.with_acl_id(id_in_record.value()));
    const int status = bcm_dax_acl_rule_set(rule.with_acl_id(0));
    return id_in_record.follow_for_kel(status, rule.acl_id);
}

int set_address_to_cpu(const MacAddress& mac, const char* user, bool enable)
{
    const L2CacheUserReq request = {
        .flags = BCM_L2_CACHE_COPY_TO_CPU | BCM_L2_CACHE_PROTOCOL_FRAME | BCM_L2_CACHE_NO_LEARNING, .mac = mac};
    return enable ? bcm_dax_l2cache_add(&request, user) : bcm_dax_l2cache_del(&request);
}

std::optional<AclCounters> read_counters(u32 acl_id)
{
    AclStatRequest request{.acl_id = acl_id};
    if (bcm_dax_acl_stat_get(&request) != 0)
        return {};
    return request.counters;
}

int clear_counters(u32 acl_id)
{
    const AclStatRequest request{.acl_id = acl_id};
    return bcm_dax_acl_stat_clr(&request);
}

} // namespace dax
