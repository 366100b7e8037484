// The port loopback test: chosen frames go back out of the port that they came in on.
#include "bcm_dax/protocol/rules.h"

namespace dax {
namespace {

// All ports under test share each of these ACLs.
u32 m_ulLbArpAclid;
u32 m_ulLbEchoAclid;

// Calls action(port, vlan) for the local port under the interface; the VLAN is 0 when that is the port itself.
template<typename Action>
int on_tested_port(u32 ifindex, Action action)
{
    const DeviceRef dev = device_by_index(ifindex);
    FAIL_IF(!dev, Syscfg, "net dev is NULL.");
    const net_device* carrier = dev.get();
    u32 vlan = 0;
    if (is_vlan_interface(*dev) || is_subinterface(*dev)) {
        vlan = is_vlan_interface(*dev) ? ifm_vlan_vid_get(dev.get()) : kel_subif_vid_get(dev.get());
        carrier = ifm_vlan_realdev_get(dev.get());
    }
    FAIL_IF(!carrier || !is_port(*carrier), Syscfg, "net dev is error.");
    if (!is_local_port(*carrier))
        return 0;
    dev_priv_t& port = *priv_of(*carrier);
    DAX_NOTICE(Syscfg, "unit=%d, port:%d, vlan:%d.", port.swi_unit, port.swi_port, vlan);
    return action(port, vlan);
}

int withdraw(fp_rule_param_t& rule, u32& acl_id)
{
    TRY_SDK(withdraw_rule(rule, acl_id), Syscfg, "syscfg call error code: %s.", bcm_errmsg(rv));
    return 0;
}

void describe_loopback(const LoopbackRequest& test, const dev_priv_t& port, fp_rule_param_t& rule)
{
    if (test.match & LoopbackRequest::match_inner_vlan)
        rule.match_inner_vlan(test.inner_vlan);
    if (test.match & LoopbackRequest::match_inner_priority)
        rule.match_inner_priority(test.inner_priority);
    if (test.match & LoopbackRequest::match_outer_vlan)
        rule.match_outer_vlan(test.outer_vlan);
    if (test.match & LoopbackRequest::match_outer_priority)
        rule.match_outer_priority(test.outer_priority);
    if (test.match & LoopbackRequest::match_destination)
        rule.match_dst_mac(test.destination);
    if (test.match & LoopbackRequest::match_source) {
        rule.match_src_mac(test.source);
        if (test.options & LoopbackRequest::return_to_source)
            rule.set_dst_mac(test.source);
    }
    rule.set_src_mac(test.new_source).redirect_to(port.swi_modid, port.swi_port);
    rule.cancel_switch_to_cpu().permit().count();
}

int _bcm_dax_lb_acl_set(LoopbackRequest& test)
{
    return on_tested_port(test.ifindex, [&](dev_priv_t& port, u32 /*vlan*/) {
        const auto rule = new_ingress_rule(RuleType::System);
        if (!rule)
            return -1;
        rule->match_in_ports(port);
        if (test.mode == LoopbackMode::Off) {
            TRY(withdraw(*rule, test.acl_id));
            test.acl_id = 0;
        } else {
            describe_loopback(test, port, *rule);
            TRY(bcm_dax_acl_rule_set(*rule));
            test.acl_id = rule->acl_id;
        }
        DAX_NOTICE(Syscfg, "Exit, acl_id: %lu", test.acl_id);
        port.lb_acl_id = test.acl_id;
        return 0;
    });
}

// Lets KEL answer one protocol of the port under test.
int set_answered(u32 ifindex, LoopbackMode mode, u32& acl_id, u16 ether_type, std::optional<u8> ip_protocol = {})
{
    return on_tested_port(ifindex, [&](const dev_priv_t& port, u32 vlan) {
        const auto rule = new_ingress_rule(RuleType::System);
        if (!rule)
            return -1;
        rule->match_in_ports(port);
        if (mode == LoopbackMode::WithoutArp || mode == LoopbackMode::Off)
            return withdraw(*rule, acl_id);
        if (vlan != 0)
            rule->match_outer_vlan(vlan);
        if (ip_protocol)
            rule->match_ip_protocol(*ip_protocol);
        return set_rule(rule->match_ether_type(ether_type).permit().copy_to_cpu(), acl_id);
    });
}

int _bcm_dax_lb_arp_acl_set(u32 ifindex, LoopbackMode mode)
{
    return set_answered(ifindex, mode, m_ulLbArpAclid, ethertype::arp);
}

} // namespace

int _bcm_dax_lb_echo_acl_set(u32 ifindex, LoopbackMode mode)
{
    return set_answered(ifindex, mode, m_ulLbEchoAclid, ethertype::ipv4, ip_proto::icmp);
}

int bcm_dax_loopback_set(LoopbackRequest* request)
{
    FAIL_IF(!request, Syscfg, "Error, lbcfg is null.");
    // The two rules have one priority, so ARP has to be the older to win.
    const int status = _bcm_dax_lb_arp_acl_set(request->ifindex, request->mode);
    return status | _bcm_dax_lb_acl_set(*request);
}

int bcm_dax_loopback_stats_get(LoopbackStatistics* request)
{
    if (!request)
        return -1;
    const DeviceRef dev = device_or_complaint(request->ifindex);
    if (!dev)
        return -1;
    const std::optional<AclCounters> counters = has_priv(*dev) ? read_counters(priv_of(*dev)->lb_acl_id) : std::nullopt;
    if (!counters)
        return -1;
    request->passed_packets = counters->passed_packets;
    request->dropped_packets = counters->dropped_packets;
    return 0;
}

int bcm_dax_loopback_stats_reset(const net_device& dev, const dev_priv_t& port)
{
    DAX_NOTICE(Syscfg, "Entry, port:%s.", dev.name);
    return clear_counters(port.lb_acl_id) != 0 ? -1 : 0;
}

} // namespace dax
