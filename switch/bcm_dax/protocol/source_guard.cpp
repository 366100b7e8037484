// IP source guard. A binding needs no action of its own: it outranks the default deny in their common group.
#include "bcm_dax/protocol/rules.h"
#include "bcm_dax/qos/qos.h"

namespace dax {
namespace {

constexpr s32 binding_priority = 100;

// A group's bindings are noted under their ACL id.
constexpr InterfaceRuleKey binding_key(u32 group_ifindex, u32 acl_id)
{
    return {group_ifindex, acl_id, no_protocol};
}

Protocol deny_protocol(const SourceGuardRequest& request)
{
    return request.ulSrcIpType == SourceIpType::Ipv6 ? Protocol::DenyAll : Protocol::Ipv4Deny;
}

int add_default_deny(const net_device& dev, SourceGuardRequest& request)
{
    const Protocol protocol = deny_protocol(request);
    TRY(set_on_port_or_group(dev, protocol, true, request.ulBindVlan));
    const auto* const node = m_sys_acl_info.find({dev.ifindex, request.ulBindVlan, protocol});
    request.ulAclNo = node ? node->value : shared_acl_id(protocol);
    return 0;
}

// A binding of any other type gets neither stage nor type, so the engine has no template for it and refuses it.
Owned<fp_rule_param_t> new_binding_rule(SourceIpType type)
{
    switch (type) {
    case SourceIpType::Ipv4: return new_ingress_rule(RuleType::Ipv4SourceGuard, binding_priority);
    case SourceIpType::Ipv6: return new_ingress_rule(RuleType::Ipv6SourceGuard, binding_priority);
    }
    return new_fp_rule(Tag::SystemRule, FpStage::Vlan, RuleType::None, binding_priority);
}

void describe_binding(const net_device& dev, const SourceGuardRequest& binding, fp_rule_param_t& rule)
{
    if (!is_remote_port(dev))
        match_port_or_group(rule, dev);
    if (binding.ulSrcIpType == SourceIpType::Ipv4)
        rule.match_ether_type(ethertype::ipv4);
    if (binding.ulBindVlan != 0)
        rule.match_outer_vlan(binding.ulBindVlan);
    if (!is_zero(binding.BindSrcMac))
        rule.match_src_mac(binding.BindSrcMac);
    if (binding.ulBindFlag & SourceGuardRequest::bind_ipv6)
        rule.match_src_ipv6(binding.source.ipv6, binding.mask.ipv6);
    if (binding.ulBindFlag & SourceGuardRequest::bind_ipv4)
        rule.match_src_ip(binding.source.ipv4, binding.mask.ipv4);

    if (binding.cos != SourceGuardRequest::keep_cos)
        rule.set_packet_priority(binding.cos);
    if (binding.rate_kbps != 0) {
        rule.meter(committed_rate(binding.rate_kbps, binding.burst_kbyte * kbit_per_kbyte, BCM_POLICER_COUNT_BYTES));
        rule.drop_red();
    }
}

int add_binding(const net_device& dev, SourceGuardRequest& request)
{
    // Its own box guards that port. A rule here could name no port, and would admit the source on all of them.
    if (is_remote_port(dev)) {
        request.ulAclNo = 0;
        return 0;
    }
    const auto rule = new_binding_rule(request.ulSrcIpType);
    FAIL_IF(!rule, Ipsg, "create error.");
    describe_binding(dev, request, *rule);
    u32 acl_id = 0;
    FAIL_IF(set_rule(*rule, acl_id) != 0, Ipsg, "create error.");

    if (is_group(dev)) {
        auto* const node = m_sys_acl_info.add(binding_key(dev.ifindex, acl_id));
        if (!node) {
            bcm_dax_acl_rule_delete(acl_id);
            return -1;
        }
        node->value = acl_id;
    }
    request.ulAclNo = acl_id;
    return 0;
}

int delete_binding(const net_device& dev, u32 acl_id)
{
    if (!is_group(dev))
        return leave_acl(dev.ifindex, acl_id);

    // Without its node the binding is gone already, and the id may be another rule's by now.
    auto* const node = m_sys_acl_info.find(binding_key(dev.ifindex, acl_id));
    if (!node)
        return 0;
    const int status = leave_acl(dev.ifindex, node->value);
    m_sys_acl_info.remove_if_gone(*node);
    return status;
}

} // namespace

int bcm_lom_ip_source_guard_add(SourceGuardRequest* request)
{
    if (!request)
        return -1;
    DAX_NOTICE(Ipsg,
               "ulBindFlag: 0x%lx,ulSrcIpType=%lu,ulBindVlan: %lu, ulBindPort = %lu, ulAclNo: 0x%lx BindSrcMac: "
               "%pM,cos:%ld,rate:%ld",
               request->ulBindFlag, request->ulSrcIpType, request->ulBindVlan, request->ulBindPort, request->ulAclNo,
               request->BindSrcMac.data(), request->cos, request->rate_kbps);
    const DeviceRef dev = device_by_index(request->ulBindPort);
    FAIL_IF(!dev, Ipsg, "ifindex %lu dev NULL", request->ulBindPort);
    if (request->ulBindFlag & SourceGuardRequest::default_deny)
        return add_default_deny(*dev, *request);
    return add_binding(*dev, *request);
}

int bcm_lom_ip_source_guard_del(const SourceGuardRequest& request)
{
    DAX_NOTICE(Ipsg, "ulBindFlag: 0x%lx,ulSrcIpType=%lu,ulBindPort = %lu, ulAclNo: 0x%lx ", request.ulBindFlag,
               request.ulSrcIpType, request.ulBindPort, request.ulAclNo);
    const DeviceRef dev = device_by_index(request.ulBindPort);
    FAIL_IF(!dev, Ipsg, "ifindex %lu dev NULL", request.ulBindPort);
    if (request.ulBindFlag & SourceGuardRequest::default_deny)
        return set_on_port_or_group(*dev, deny_protocol(request), false, request.ulBindVlan);
    return delete_binding(*dev, request.ulAclNo);
}

} // namespace dax
