// DHCP and DHCPv6: snooping of a whole interface or of some of its VLANs, relay and client.
#include "bcm_dax/protocol/rules.h"

namespace dax {
namespace {

// The rules of one IP version. An interface that is snooped has all the common ones, and one of the other two.
struct SnoopingRules {
    std::span<const Protocol> common;
    Protocol trusted_reply;
    Protocol untrusted_reply;
    u32 DhcpWords::*state_word;

    Protocol reply(SnoopState state) const { return state == SnoopState::Trusted ? trusted_reply : untrusted_reply; }
    SnoopState state_of(const net_device& dev) const { return SnoopState{priv_of(dev)->dhcp.*state_word}; }
    void store(net_device& dev, SnoopState state) const { priv_of(dev)->dhcp.*state_word = static_cast<u32>(state); }
};

constexpr Protocol dhcp_common[] = {Protocol::DhcpRequest};
constexpr Protocol dhcp6_common[] = {Protocol::Dhcp6Request, Protocol::NaQueue, Protocol::NsQueue};
constexpr SnoopingRules dhcp = {dhcp_common, Protocol::DhcpReply, Protocol::DhcpReplyDiscard,
                                &DhcpWords::dhcp_snoop_state};
constexpr SnoopingRules dhcp6 = {dhcp6_common, Protocol::Dhcp6Reply, Protocol::Dhcp6ReplyDiscard,
                                 &DhcpWords::dhcp6_snoop_state};

int check_state(SnoopState state)
{
    FAIL_IF(state > SnoopState::Untrusted, DhcpSp, "Error, get invalid state: %lu!", state);
    return 0;
}

int check_mode(u32 mode)
{
    FAIL_IF(!is_on_or_off(mode), DhcpSp, "Error, get invalid state: %lu!", mode);
    return 0;
}

int report(int status)
{
    FAIL_IF(status != 0, DhcpSp, "Error delete acl");
    return 0;
}

int snoop_interface(const SnoopingRules& rules, net_device& dev, SnoopState state)
{
    const SnoopState old_state = rules.state_of(dev);
    if (state == old_state)
        return 0;
    if (is_group(dev) && state == SnoopState::Untrusted && old_state == SnoopState::Off)
        DAX_NOTICE(DhcpSp, "ifindex: %d, state: %lu.", dev.ifindex, state);

    int status = 0;
    if (old_state != SnoopState::Off)
        status |= set_on_port_or_group(dev, rules.reply(old_state), false);
    if (old_state == SnoopState::Off || state == SnoopState::Off) {
        for (const Protocol protocol : rules.common)
            status |= set_on_port_or_group(dev, protocol, state != SnoopState::Off);
    }
    if (state != SnoopState::Off)
        status |= set_on_port_or_group(dev, rules.reply(state), true);
    TRY(report(status));
    rules.store(dev, state);
    return 0;
}

// Ports share the ACLs of a VLAN, or of a pair of VLANs. A group cannot, and has its own.
enum class Sharing : u32 { Ports, Group, DoubleTag };

struct SnoopedVlanKey {
    Sharing kind;
    u32 owner; // the group's interface index, or the outer VLAN
    u32 vlan;

    bool operator==(const SnoopedVlanKey&) const = default;
};

struct SnoopedVlan {
    std::array<u32, std::size(dhcp6_common)> common_ids;
    u32 trusted_reply_id;
    u32 untrusted_reply_id;
    u32 references;

    u32& reply_id(SnoopState state) { return state == SnoopState::Trusted ? trusted_reply_id : untrusted_reply_id; }
    bool operator==(const SnoopedVlan&) const = default;
};

using SnoopedVlans = RuleRecords<SnoopedVlanKey, SnoopedVlan>;
SnoopedVlans m_dhcpsp_vlan;
SnoopedVlans m_dhcp6sp_vlan;

// One interface's change of state, to be made in each VLAN of a list.
struct VlanChange {
    const SnoopingRules& rules;
    SnoopedVlans& records;
    u32 ifindex;
    SnoopState old_state;
    SnoopState state;
};

int join(const VlanChange& change, const SnoopedVlanKey& key, Protocol protocol, u32& acl_id)
{
    const Owned<AclRuleRec> rule = new_rule_from_template(protocol);
    if (!rule)
        return -1;
    if (key.kind == Sharing::DoubleTag)
        rule->match_outer_vlan(key.owner).match_inner_vlan(key.vlan);
    else
        rule->match_outer_vlan(key.vlan);
    FAIL_IF(join_acl(change.ifindex, acl_id, *rule) != 0, DhcpSp, "ACL set error.");
    return 0;
}

int start_snooping(const VlanChange& change, const SnoopedVlanKey& key, SnoopedVlan& vlan)
{
    for (size_t i = 0; i < change.rules.common.size(); ++i)
        TRY(join(change, key, change.rules.common[i], vlan.common_ids[i]));
    ++vlan.references;
    return join(change, key, change.rules.reply(change.state), vlan.reply_id(change.state));
}

int change_trust(const VlanChange& change, const SnoopedVlanKey& key, SnoopedVlan& vlan)
{
    FAIL_IF(leave_acl(change.ifindex, vlan.reply_id(change.old_state)) != 0, DhcpSp, "ACL delete error.");
    return join(change, key, change.rules.reply(change.state), vlan.reply_id(change.state));
}

int stop_snooping(const VlanChange& change, SnoopedVlan& vlan)
{
    int status = 0;
    for (u32& acl_id : std::span(vlan.common_ids).first(change.rules.common.size()))
        status |= leave_acl(change.ifindex, acl_id);
    status |= leave_acl(change.ifindex, vlan.reply_id(change.old_state));
    FAIL_IF(status != 0, DhcpSp, "ACL delete error.");
    if (vlan.references > 0)
        --vlan.references;
    return 0;
}

int snoop_vlan(const VlanChange& change, const SnoopedVlanKey& key)
{
    const bool starts = change.old_state == SnoopState::Off;
    SnoopedVlans::Node* const node = starts ? change.records.find_or_add(key) : change.records.find(key);
    int status = 0;
    if (starts) {
        FAIL_IF(!node, DhcpSp, "malloc error.");
        status = start_snooping(change, key, node->value);
    } else if (change.state == SnoopState::Off) {
        FAIL_IF(!node, DhcpSp, "ACL not found error.");
        status = stop_snooping(change, node->value);
    } else {
        FAIL_IF(!node, DhcpSp, "not fount error.");
        status = change_trust(change, key, node->value);
    }
    // Only when it names no ACL either, or that could never be removed.
    if (node->value == SnoopedVlan{})
        change.records.remove(*node);
    return status;
}

// A failure leaves the VLANs before it changed, and the state as it was.
int snoop_vlans(const SnoopingRules& rules, net_device& dev, SnoopState state, SnoopedVlanKey key,
                std::span<const u32> vlans)
{
    TRY(check_state(state));
    const VlanChange change = {rules, &rules == &dhcp ? m_dhcpsp_vlan : m_dhcp6sp_vlan, dev.ifindex,
                               rules.state_of(dev), state};
    if (state == change.old_state)
        return 0;
    for (const u32 vlan : vlans) {
        if (key.kind == Sharing::DoubleTag)
            DAX_NOTICE(DhcpSp, "dev->ifindex:  %d", dev.ifindex);
        key.vlan = vlan;
        TRY(snoop_vlan(change, key));
    }
    rules.store(dev, state);
    DAX_NOTICE(DhcpSp, "EXIT OK.");
    return 0;
}

int snoop_single_tagged(const SnoopingRules& rules, net_device* dev, const DhcpVlanRequest* request)
{
    if (!request)
        return -1;
    FAIL_IF(!dev, DhcpSp, "DEV IS NULL.");
    DAX_NOTICE(DhcpSp, "entry, ulVlanNum: %lu, state: %lu.", request->vlan_count, request->state);
    const std::span<const u32> vlans = words_behind(*request, sizeof(*request), request->vlan_count);
    if (is_local_port(*dev))
        return snoop_vlans(rules, *dev, request->state, {Sharing::Ports, 0, 0}, vlans);
    if (&rules == &dhcp6)
        return 0;
    if (is_group(*dev))
        return snoop_vlans(rules, *dev, request->state, {Sharing::Group, dev->ifindex, 0}, vlans);
    return has_priv(*dev) ? 0 : -1;
}

int snoop_double_tagged(const SnoopingRules& rules, net_device* dev, const DhcpDoubleVlanRequest* request)
{
    if (!request)
        return -1;
    FAIL_IF(!dev, DhcpSp, "DEV IS NULL.");
    DAX_NOTICE(DhcpSp, "entry, ulInnerVlanNum: %lu, state: %lu.", request->inner_vlan_count, request->state);
    if (!is_local_port(*dev))
        return 0;
    return snoop_vlans(rules, *dev, request->state, {Sharing::DoubleTag, request->outer_vlan, 0},
                       words_behind(*request, sizeof(*request), request->inner_vlan_count));
}

int set_on_port_or_vlan(const net_device* dev, Protocol protocol, u32 mode)
{
    FAIL_IF(!dev, DhcpSp, "DEV IS NULL.");
    if (is_remote_port(*dev))
        return 0;
    DAX_NOTICE(DhcpSp, "entry, state: %lu.", mode);
    TRY(check_mode(mode));
    if (is_port(*dev))
        return report(bcm_lom_protocol_enable_set(protocol, dev->ifindex, mode == kel_enabled));
    if (is_vlan_interface(*dev))
        return report(bcm_lom_protocol_ag_vlan_enable_set(protocol, dev->ifindex, mode == kel_enabled));
    return 0;
}

void adopt_trust_rule(AclRuleRec& rule)
{
    constexpr u32 kel_trap_action = 1U << 26;
    constexpr s32 priority = 200;

    const AclRuleKey key = rule.key;
    rule.start(RuleType::Ipv6SourceGuard, priority).key = key;
    // From the map of 8 queues on every chip.
    rule.action.cos = static_cast<u32>(cpu_cosmap_8[static_cast<u32>(CpuPacket::Dhcp)].cpu_queue);
    if (rule.action.has_any(kel_trap_action)) {
        rule.action.flags &= ~kel_trap_action;
        rule.copy_to_cpu().drop();
    }
}

} // namespace

int bcm_lom_dhcp_rule_set(net_device* dev, SnoopState state)
{
    FAIL_IF(!dev, DhcpSp, "DEV IS NULL.");
    TRY(check_state(state));
    return has_priv(*dev) ? snoop_interface(dhcp, *dev, state) : 0;
}

int bcm_lom_dhcp6_rule_set(net_device& dev, SnoopState state)
{
    if (!is_local_port(dev))
        return 0;
    TRY(check_state(state));
    return snoop_interface(dhcp6, dev, state);
}

int bcm_lom_dhcpsp_vlan_rule_set(net_device* dev, const DhcpVlanRequest* request)
{
    return snoop_single_tagged(dhcp, dev, request);
}

int bcm_lom_dhcp6sp_vlan_rule_set(net_device* dev, const DhcpVlanRequest* request)
{
    return snoop_single_tagged(dhcp6, dev, request);
}

int bcm_lom_2vlan_dhcpsp_vlan_rule_set(net_device* dev, const DhcpDoubleVlanRequest* request)
{
    return snoop_double_tagged(dhcp, dev, request);
}

int bcm_lom_2vlan_dhcp6sp_vlan_rule_set(net_device* dev, const DhcpDoubleVlanRequest* request)
{
    return snoop_double_tagged(dhcp6, dev, request);
}

int bcm_dax_dhcp6sp_trust_acl_set(const net_device& dev, AclGroupDesc& acl)
{
    u8* const record = reinterpret_cast<u8*>(&acl);
    const std::span rules(reinterpret_cast<AclRuleRec*>(record + acl.rules_offset), acl.rule_count);
    for (AclRuleRec& rule : rules)
        adopt_trust_rule(rule);
    acl.direction = AclDirection::Ingress;
    acl.ulIfIndex = dev.ifindex;
    acl.acl_id = shared_acl_id(Protocol::Dhcp6Trust);

    const int status = bcm_dax_acl_set(acl, rules);
    shared_acl_id(Protocol::Dhcp6Trust) = acl.acl_id;
    if (status != 0)
        DAX_ERR(Syscfg, "dhcpv6 snooping trust acl set error <rc: %d>", status);
    return status;
}

int bcm_dax_dhcp6sp_trust_acl_del(const net_device& dev, SnoopState state)
{
    u32& acl_id = shared_acl_id(Protocol::Dhcp6Trust);
    if (state != SnoopState::Untrusted) {
        DAX_WARN(Syscfg, "invalid state: %ld", state);
        return 0;
    }
    if (acl_id == 0) {
        DAX_WARN(Syscfg, "acl id is 0");
        return 0;
    }
    TRY_SDK_AS(rv, leave_acl(dev.ifindex, acl_id), Syscfg, "dhcpv6 snooping trust acl del error <rc: %d>", rv);
    return 0;
}

int bcm_lom_dhcp_relay_rule_set(const net_device* dev, u32 mode)
{
    return set_on_port_or_vlan(dev, Protocol::DhcpRelay, mode);
}

int bcm_lom_dhcp_client_rule_set(const net_device* dev, u32 mode)
{
    return set_on_port_or_vlan(dev, Protocol::DhcpReplyCopy, mode);
}

int bcm_lom_dhcp6_relay_rule_set(const net_device* dev, u32 mode)
{
    FAIL_IF(!dev, DhcpSp, "DEV IS NULL.");
    TRY(check_mode(mode));
    if (!is_vlan_interface(*dev))
        DAX_ERR(DhcpSp, "not vlanif !");
    const bool enable = mode == kel_enabled;
    DAX_NOTICE(DhcpSp, "entry, name: %s, %s(%lu)", dev->name, enable ? "enable" : "diable", mode);
    return report(bcm_lom_protocol_ag_vlan_enable_set(Protocol::Dhcp6Request, dev->ifindex, enable));
}

int bcm_lom_dhcp6_zeroconfig_rule_set(u32 mode)
{
    TRY(check_mode(mode));
    return report(
        set_protocols({Protocol::Dhcp6ZeroConfig, Protocol::NsZeroConfig}, whole_switch, mode == kel_enabled));
}

} // namespace dax
