// Dynamic ARP inspection, and the policing and counting of ARP.
#include "bcm_dax/protocol/rules.h"
#include "common/list.h"

namespace dax {
namespace {

// One ACL collects all the ports that distrust a VLAN.
struct UntrustedVlan {
    u32 vlan;
    u32 acl_id;
    u32 references;

    bool is_free() const { return references == 0 && acl_id == 0; }
};

struct BindingNode {
    ListLink<BindingNode> link;
    u32 ifindex;
    ArpBinding binding;
    u32 acl_id;
};

std::array<UntrustedVlan, 256> m_vlan_untrust;
std::array<List<BindingNode>, 32> m_dai_info; // by the low bits of the address
bool m_bDaiInited;

struct ArpCounting {
    bool on;
    u32 acl_id;
};

// By interface index. A node stays for good.
RuleRecords<u32, ArpCounting> m_arp_rate_limit;

template<typename Predicate>
UntrustedVlan* first_vlan_entry(Predicate matches)
{
    const auto entry = std::find_if(m_vlan_untrust.begin(), m_vlan_untrust.end(), matches);
    return entry == m_vlan_untrust.end() ? nullptr : &*entry;
}

UntrustedVlan* entry_of(u32 vlan)
{
    return first_vlan_entry([vlan](const UntrustedVlan& entry) { return entry.vlan == vlan && !entry.is_free(); });
}

int distrust(u32 ifindex, UntrustedVlan& entry)
{
    const Owned<AclRuleRec> rule = new_rule_from_template(Protocol::ArpDeny);
    if (!rule)
        return -1;
    if (join_acl(ifindex, entry.acl_id, rule->match_outer_vlan(entry.vlan)) != 0) {
        DAX_ERR(Dai, "create error.");
        leave_acl(whole_switch, entry.acl_id);
        entry.references = 0;
        return -1;
    }
    ++entry.references;
    return 0;
}

List<BindingNode>& bindings_near(u32 ip)
{
    return m_dai_info[ip % m_dai_info.size()];
}

// Of the interface's bindings with this address, the one that agrees in VLAN and MAC, else the first.
BindingNode* find_binding(u32 ifindex, const ArpBinding& wanted)
{
    BindingNode* first = nullptr;
    for (BindingNode& node : bindings_near(wanted.ip)) {
        if (node.ifindex != ifindex || node.binding.ip != wanted.ip)
            continue;
        if (node.binding.vlan == wanted.vlan && node.binding.mac == wanted.mac)
            return &node;
        if (!first)
            first = &node;
    }
    return first;
}

int count_arp(u32 ifindex, u32& acl_id)
{
    const Owned<AclRuleRec> rule = new_rule_from_template(Protocol::ArpCount);
    return rule ? join_acl(ifindex, acl_id, *rule) : -1;
}

int take_counter(const net_device& dev, u32 acl_id, AclCounter AclCounters::*which, AclCounter& answer)
{
    const std::optional<AclCounters> counters = read_counters(acl_id);
    FAIL_IF(!counters, Dai, "bcm_dax_acl_stat_get error.");
    answer = (*counters).*which;
    DAX_DEBUG(Dai, "Exit interface: %s stat high %lu low %lu", dev.name, answer.high, answer.low);
    clear_counters(acl_id);
    return 0;
}

} // namespace

int bcm_lom_Dai_Init()
{
    if (!std::exchange(m_bDaiInited, true))
        m_dai_info.fill({});
    return 0;
}

int bcm_dax_dai_port_filter_set(const net_device* dev, Trust trust)
{
    FAIL_IF(!dev, Dai, "DEV IS NULL.");
    const bool enable = trust == Trust::Untrusted;
    FAIL_IF(set_on_port_or_group(*dev, Protocol::ArpDeny, enable) != 0, Dai, "set arp acl failed.");
    FAIL_IF(set_on_port_or_group(*dev, Protocol::ArpRequestDeny, enable) != 0, Dai, "set request arp acl failed.");
    return 0;
}

// When the engine refuses the port, the VLAN is given up for all ports.
int bcm_dax_dai_vlan_filter_set(const net_device& dev, const u32& vlan)
{
    DAX_DEBUG(Dai, "interface: %s, vlan: %ld", dev.name, vlan);
    UntrustedVlan* entry = entry_of(vlan);
    if (!entry)
        entry = first_vlan_entry([](const UntrustedVlan& candidate) { return candidate.is_free(); });
    FAIL_IF(!entry, Dai, "no free vlan-based rule.");
    entry->vlan = vlan;
    return distrust(dev.ifindex, *entry);
}

int bcm_dax_dai_vlan_filter_del(const net_device& dev, const u32& vlan)
{
    DAX_DEBUG(Dai, "interface: %s, vlan: %ld", dev.name, vlan);
    UntrustedVlan* const entry = entry_of(vlan);
    if (!entry)
        return 0;
    FAIL_IF(leave_acl(dev.ifindex, entry->acl_id) != 0, Dai, "delete error.");
    if (entry->references > 0)
        --entry->references;
    return 0;
}

int bcm_dax_dai_binding_rule_set(const net_device* dev, const ArpBinding* binding)
{
    FAIL_IF(!dev, Dai, "DEV IS NULL.");
    FAIL_IF(!binding, Dai, "NULL == pArpInsp.");
    DAX_NOTICE(Dai, "interface:%s,vlan:%d, ip:%lx, mac:%pM", dev->name, binding->vlan, binding->ip,
               binding->mac.data());
    const Owned<AclRuleRec> rule = new_rule_from_template(Protocol::ArpPermit);
    Owned<BindingNode> node = allocate<BindingNode>(Tag::SystemRule);
    FAIL_IF(!rule || !node, Dai, "malloc error.");

    rule->arp_window();
    if (binding->vlan != 0)
        rule->match_outer_vlan(binding->vlan);
    if (!is_zero(binding->mac))
        rule->match_arp_sender_mac(binding->mac);
    if (binding->ip != 0)
        rule->match_arp_sender_ip(binding->ip, binding->ip_mask);
    FAIL_IF(join_acl(dev->ifindex, node->acl_id, *rule) != 0, Dai, "create error.");

    node->ifindex = dev->ifindex;
    node->binding = *binding;
    bindings_near(binding->ip).push_back(*node.release());
    return 0;
}

int bcm_dax_dai_binding_rule_del(const net_device& dev, const ArpBinding* binding)
{
    if (!binding)
        return -1;
    DAX_NOTICE(Dai, "interface:%s,vlan:%d, ip:%lx, mac:%pM.", dev.name, binding->vlan, binding->ip,
               binding->mac.data());
    BindingNode* const node = find_binding(dev.ifindex, *binding);
    if (!node)
        return 0;
    TRY(leave_acl(dev.ifindex, node->acl_id));
    bindings_near(binding->ip).remove(*node);
    destroy(*node);
    return 0;
}

void bcm_dai_debug_show_var()
{
    const char* const dashes = "--------------------------------------------------";
    printk("<6>\r\nfilter vlan info:\r\n%s\r\n", dashes);
    for (const UntrustedVlan& entry : m_vlan_untrust) {
        if (!entry.is_free()) {
            printk("<6>vlan:%ld\t port num:%ld\t request acl id:%ld reply acl id:%ld\r\n", entry.vlan, entry.references,
                   entry.acl_id, entry.acl_id);
        }
    }
    printk("<6>\r\nARP binding list:\r\n%s\r\n", dashes);
    for (const List<BindingNode>& bindings : m_dai_info) {
        for (const BindingNode& node : bindings)
            printk("<6>ip:%lx\t acl id:%ld.\r\n", node.binding.ip, node.acl_id);
    }
    printk("<6>%s\r\n", dashes);
}

int bcm_dax_arp_rate_limit_set(const net_device* dev, ArpRateLimit* limit, bool enable)
{
    FAIL_IF(!limit, Dai, "Error, ulPortRate is null.");
    FAIL_IF(!dev, Dai, "DEV IS NULL.");
    if (!is_local_port(*dev))
        return 0;
    const dev_priv_t& port = *priv_of(*dev);
    DAX_NOTICE(Dai, "Port: %u,cir=%lu", port.swi_port, limit->cir);

    const auto rule = new_ingress_rule(RuleType::System);
    if (!rule)
        return -1;
    rule->match_in_ports(port).match_ether_type(ethertype::arp);
    rule->meter(committed_rate(limit->cir, limit->cir, BCM_POLICER_COUNT_PACKETS)).drop_red().count();
    if (!enable)
        return bcm_dax_acl_rule_delete(rule->with_acl_id(limit->acl_id));
    // Unlike the other rules that KEL keeps the id of, KEL's word takes what the engine left: 0 after a failure.
    const int status = bcm_dax_acl_rule_set(rule->with_acl_id(0));
    return RuleId(limit->acl_id).follow(status, rule->acl_id);
}

int bcm_dax_arp_rate_limit_get(const net_device& dev, PacketCountRequest& dropped)
{
    return is_local_port(dev) ? take_counter(dev, dropped.acl_id, &AclCounters::dropped_packets, dropped.packets) : 0;
}

int bcm_dax_arp_rate_limit_packet_set(const net_device& dev, bool on)
{
    auto* const node = m_arp_rate_limit.find_or_add(dev.ifindex);
    FAIL_IF(!node, Dai, "malloc error.");
    ArpCounting& counting = node->value;
    if (counting.on == on)
        return 0;
    const int status = on ? count_arp(dev.ifindex, counting.acl_id) : leave_acl(dev.ifindex, counting.acl_id);
    FAIL_IF(status != 0, Dai, "bcm_dax_acl %s error.", on ? "set" : "delete");
    counting.on = on;
    return 0;
}

int bcm_dax_arp_rate_limit_packet_stat_get(const net_device& dev, AclCounter& packets)
{
    const auto* const node = m_arp_rate_limit.find(dev.ifindex);
    if (!node || !node->value.on)
        return 0;
    return take_counter(dev, node->value.acl_id, &AclCounters::passed_packets, packets);
}

} // namespace dax
