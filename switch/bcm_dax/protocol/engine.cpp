// Installs the rule of a protocol number, and keeps its ACL id.
#include "bcm_dax/core/core.h"
#include "bcm_dax/protocol/protocol_table.h"
#include "bcm_dax/protocol/rules.h"

namespace dax {

std::array<u32, protocol_count> sys_acl_info;
RuleRecords<InterfaceRuleKey> m_sys_acl_info;

namespace {

struct VlanRuleKey {
    u32 vlan;
    Protocol protocol;

    bool operator==(const VlanRuleKey&) const = default;
};

RuleRecords<VlanRuleKey> m_sys_acl_vlanid_info;

constexpr bool is_protocol(Protocol protocol)
{
    return static_cast<u32>(protocol) < protocol_count;
}

constexpr bool is_always_switch_wide(Protocol protocol)
{
    return protocol == Protocol::CfmSlm || protocol == Protocol::CfmSlr || protocol == Protocol::Ospfv3Queue;
}

int install(const ProtocolRule& row, u32 ifindex, u32& acl_id, std::optional<u32> vlan = {})
{
    const Owned<AclRuleRec> rule = new_system_host_rule();
    if (!rule)
        return -1;
    translate(row, *rule);
    if (vlan)
        rule->match_outer_vlan(*vlan);
    return join_acl(ifindex, acl_id, *rule);
}

} // namespace

u32 _bcm_dax_sys_aclid_get(const net_device* /*unused*/, Protocol protocol)
{
    return is_protocol(protocol) ? shared_acl_id(protocol) : 0;
}

int bcm_lom_protocol_enable_set(Protocol protocol, u32 ifindex, bool enable)
{
    FAIL_IF(!is_protocol(protocol), Syscfg, "Error, protocol %d ifindex %lu Enable %lu", protocol, ifindex, enable);
    u32& acl_id = shared_acl_id(protocol);
    DAX_NOTICE(Syscfg, "protocol %d ifindex %lu Enable %lu acl id %lu.", protocol, ifindex, enable, acl_id);

    const ProtocolRule* const row = shared_rule_of(protocol);
    if (!row)
        return -1;
    if (protocol == Protocol::OwnSource && is_zero(sys_info.system_mac))
        return 0;
    if (is_always_switch_wide(protocol))
        ifindex = whole_switch;

    const int status = enable ? install(*row, ifindex, acl_id) : leave_acl(ifindex, acl_id);
    FAIL_IF(status != 0, Syscfg, "acl failed!rc = %d.", status);
    DAX_NOTICE(Syscfg, "succeed, protocol %d acl id %lu", protocol, acl_id);
    return 0;
}

int bcm_lom_protocol_vlanid_enable_set(Protocol protocol, u32 vlan, bool enable)
{
    DAX_LOG(LogModule::Syscfg, is_protocol(protocol) ? LogLevel::Notice : LogLevel::Err,
            "protocol %d, ulVlanId %lu, Enable %lu", protocol, vlan, enable);
    const ProtocolRule* const row = per_vlan_rule_of(protocol);
    if (!row)
        return -1;

    auto* node = m_sys_acl_vlanid_info.find({vlan, protocol});
    if (!enable && !node)
        return 0;
    if (enable && node) {
        DAX_NOTICE(Syscfg, "exist acl.");
        return 0;
    }
    if (enable)
        node = m_sys_acl_vlanid_info.add({vlan, protocol});
    FAIL_IF(!node, Syscfg, "malloc error.");

    const int status = enable ? install(*row, whole_switch, node->value, vlan) : leave_acl(whole_switch, node->value);
    m_sys_acl_vlanid_info.remove_if_gone(*node);
    FAIL_IF(status != 0, Syscfg, "acl failed! rc = %d.", status);
    return 0;
}

int bcm_lom_protocol_ag_vlan_enable_set(Protocol protocol, u32 ifindex, bool enable, u32 key)
{
    FAIL_IF(!is_protocol(protocol), Syscfg, "protocol %d ifindex %lu Enable %lu", protocol, ifindex, enable);
    DAX_NOTICE(Syscfg, "protocol %d ifindex %lu Enable %lu .", protocol, ifindex, enable);
    const std::optional<ProtocolRule> row = per_interface_rule_of(protocol);
    if (!row)
        return -1;

    auto* node = m_sys_acl_info.find({ifindex, key, protocol});
    if (!enable) {
        DAX_NOTICE(Syscfg, "protocol %d ifindex %lu Enable %lu acl id %lu findflag %d.", protocol, ifindex, enable,
                   node ? node->value : 0, node != nullptr);
        if (!node)
            return 0;
    } else if (node) {
        DAX_NOTICE(Syscfg, "exist acl.");
        return 0;
    } else {
        node = m_sys_acl_info.add({ifindex, key, protocol});
        FAIL_IF(!node, Syscfg, "malloc error.");
        DAX_NOTICE(Syscfg, "acl id %lu ifindex %lu Enable %lu .", node->value, ifindex, enable);
    }

    const int status = enable ? install(*row, ifindex, node->value) : leave_acl(ifindex, node->value);
    m_sys_acl_info.remove_if_gone(*node);
    FAIL_IF(status != 0, Syscfg, "acl failed!rc = %d.", status);
    return 0;
}

int bcm_lom_protocol_acl_info_get(Protocol protocol, AclGroupDesc* acl, AclRuleRec& rule)
{
    FAIL_IF(!is_protocol(protocol) || !acl, Syscfg, "param error protocol %d.", protocol);
    const ProtocolRule* const row = template_of(protocol);
    if (!row)
        return -1;
    rule = {};
    translate(*row, rule);
    acl->rule_count = 1;
    acl->direction = protocol == Protocol::CountEgress ? AclDirection::Egress : AclDirection::Ingress;
    return 0;
}

int bcm_dax_protocol_cpu_queue_set(Protocol protocol)
{
    const ProtocolRule* const row = cpu_queue_rule_of(protocol);
    if (!row)
        return -1;
    const auto rule = new_ingress_rule(row->type, row->priority);
    if (!rule)
        return -1;
    rule->match_all_in_ports().match_ether_type(row->match.ether_type).set_cpu_queue(cpu_queue_of(row->action.queue));
    if (row->match.ip_protocol)
        rule->match_ip_protocol(row->match.ip_protocol);
    FAIL_IF(bcm_dax_acl_rule_set(*rule) != 0, Syscfg, "create error.");
    return 0;
}

} // namespace dax
