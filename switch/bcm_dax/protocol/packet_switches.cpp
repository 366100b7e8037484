// Features that are just on or off: odd IP packets, illegal addresses, IGMP policing, PPPoE, PTP and management frames.
#include "bcm_dax/mac/mac.h"
#include "bcm_dax/protocol/rules.h"
#include "sdk/switch.h"

namespace dax {
namespace {

constexpr int bcmSwitchMartianAddrToCpu = 45;
constexpr int ip_options_to_cpu_control = 48;

constexpr Masked<u32> class_e = {ipv4_address(240, 0, 0, 0), ipv4_address(240, 0, 0, 0)};
constexpr Masked<u32> ending_in_zero = {0, ipv4_address(0, 0, 0, 255)};
constexpr Masked<u32> limited_broadcast = {all_ones<u32>, all_ones<u32>};
constexpr std::array illegal_destinations = {class_e, ending_in_zero};
constexpr std::array illegal_sources = {class_e, limited_broadcast};

// Versions 1, 2 and 3.
constexpr std::array<u8, 3> igmp_report_types = {0x12, 0x16, 0x22};

constexpr std::array<u32, 2> unknown_multicast_kinds = {BCM_FIELD_PACKET_UNKNOWN_IP_MULTICAST,
                                                        BCM_FIELD_PACKET_UNKNOWN_MULTICAST};

constexpr Masked<Ipv6Address> whole_group(u32 low_bits)
{
    return {link_local_group(low_bits), all_ones<Ipv6Address>};
}

// FF02::1:FF00:0/104
constexpr Masked<Ipv6Address> solicited_nodes = {
    {0xff, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0xff},
    {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
};

constexpr std::array reserved_ipv6_groups = {
    whole_group(0x5),     // OSPF routers
    whole_group(0x6),     // OSPF designated routers
    whole_group(0x9),     // RIP routers
    whole_group(0x10002), // DHCP agents
    whole_group(0x1),     // nodes
    whole_group(0x2),     // routers
    solicited_nodes,
};

u32 g_ulDaxIpOptionToCpu;
u32 ipv6_nextheader_acl_id;
std::array<u32, illegal_destinations.size()> to_cpu_acl_id;
std::array<u32, illegal_sources.size()> acl_illegal_sourceip_id;
std::array<u32, igmp_report_types.size()> m_ulIgmpAclId;
std::array<u32, unknown_multicast_kinds.size()> unkown_multicast_drop_acl_id;
std::array<u32, reserved_ipv6_groups.size()> ipv6_soft_reserve_mc_acl_id;

// One rule for each subject, completed by describe(rule, subject). A failure leaves the rules before it.
template<typename Subject, size_t Count, typename Describe>
int set_rules(const std::array<Subject, Count>& subjects, std::array<u32, Count>& acl_ids, RuleType type, s32 priority,
              Describe describe)
{
    for (size_t i = 0; i < Count; ++i) {
        const auto rule = new_ingress_rule(type, priority);
        if (!rule)
            return -1;
        describe(*rule, subjects[i]);
        TRY(set_rule(*rule, acl_ids[i]));
    }
    return 0;
}

int delete_multicast_rules(std::span<u32> acl_ids)
{
    TRY_SDK(delete_rules(acl_ids), Syscfg, "syscfg call error code: %s.", bcm_errmsg(rv));
    return 0;
}

int copy_hop_by_hop()
{
    constexpr s32 priority = 100;
    if (ipv6_nextheader_acl_id != 0) {
        DAX_NOTICE(Syscfg, "acl exist.ulDaxContext:%lu", ipv6_nextheader_acl_id);
        return 0;
    }
    const auto rule = new_ingress_rule(RuleType::Ipv6SourceGuard, priority);
    if (!rule)
        return -1;
    rule->match_ether_type(ethertype::ipv6).match_extension_header(ip_proto::hop_by_hop).copy_to_cpu();
    TRY_SDK(set_rule(*rule, ipv6_nextheader_acl_id), Syscfg, "ACL set unsuccessfully. rc=%d", rv);
    DAX_NOTICE(Syscfg, "acl set ok.rc:%d ulDaxContext:%lu", 0, ipv6_nextheader_acl_id);
    return 0;
}

// Reports beyond the rate are still forwarded.
int police_igmp(u8 type, const IgmpCpuCarRequest& rate, u32& acl_id)
{
    constexpr s32 priority = 100;
    const auto rule = new_ingress_rule(RuleType::System, priority);
    if (!rule)
        return -1;
    rule->match_all_in_ports().match_ether_type(ethertype::ipv4);
    rule->match_ip_protocol(ip_proto::igmp).match_message_type(type);
    rule->meter(committed_rate(rate.cir, rate.cbs, BCM_POLICER_COUNT_PACKETS));
    return set_rule(rule->with(FpAction::YpSwitchToCpuCancel).with(FpAction::RpSwitchToCpuCancel), acl_id);
}

int set_management_mac(const MacAddress* mac, u32 vlan, bool enable)
{
    FAIL_IF(!mac, Sec, "input arg is null!");
    DAX_NOTICE(Sec, "Entry: input Mac is <%02x:%02x:%02x:%02x:%02x:%02x>", MAC_BYTES(*mac));
    const L2CacheUserReq request = {.flags = BCM_L2_CACHE_COPY_TO_CPU | BCM_L2_CACHE_PROTOCOL_FRAME,
                                    .mac = *mac,
                                    .vlan = static_cast<u16>(vlan),
                                    .vlan_mask = vlan != 0 ? vlan_id_mask : u16{0}};
    return enable ? bcm_dax_l2cache_add(&request, "mgt") : bcm_dax_l2cache_del(&request);
}

} // namespace

int bcm_dax_option_to_cpu(u32 value)
{
    if (value == g_ulDaxIpOptionToCpu)
        return 0;
    FAIL_IF(value > 1, Syscfg, "para is error: %lu %lu", value, g_ulDaxIpOptionToCpu);
    TRY_CALL(bcmx_switch_control_set(ip_options_to_cpu_control, static_cast<int>(value)), Syscfg);
    g_ulDaxIpOptionToCpu = value;
    return 0;
}

int bcm_dax_ipv6_extension_header_tocpu_set(u32 enable)
{
    DAX_NOTICE(Syscfg, "entry.enable=%d", enable);
    if (enable != 0)
        return copy_hop_by_hop();
    TRY_SDK(bcm_dax_acl_rule_delete(ipv6_nextheader_acl_id), Syscfg, "ACL del unsuccessfully. rc=%d", rv);
    DAX_NOTICE(Syscfg, "acl del ok");
    return 0;
}

int bcm_lom_ipaddress_illegal_drop(u32 enable)
{
    if (const int status = bcmx_switch_control_set(bcmSwitchMartianAddrToCpu, enable == kel_enabled); status != 0) {
        DAX_BANNER("bcmSwitchMartianAddrToCpu set err! rv=%d", status);
        return -1;
    }
    if (enable != kel_enabled) {
        TRY_SDK(delete_rules(to_cpu_acl_id), Syscfg, "illegal to cpu call error code: %s.", bcm_errmsg(rv));
        return 0;
    }
    return set_rules(illegal_destinations, to_cpu_acl_id, RuleType::System, 0,
                     [](fp_rule_param_t& rule, const Masked<u32>& address) {
                         rule.match_dst_ip(address.value, address.mask).drop().copy_to_cpu();
                     });
}

int bcm_lom_source_ipaddress_illegal_drop(u32 enable)
{
    if (enable != kel_enabled) {
        TRY_SDK(delete_rules(acl_illegal_sourceip_id), Syscfg, "source_ipaddress_illegal_drop call error code: %s.",
                bcm_errmsg(rv));
        return 0;
    }
    return set_rules(illegal_sources, acl_illegal_sourceip_id, RuleType::System, 0,
                     [](fp_rule_param_t& rule, const Masked<u32>& address) {
                         rule.match_ether_type(ethertype::ipv4).match_src_ip(address.value, address.mask).drop();
                     });
}

int bcm_dax_igmp_cpu_car_del()
{
    DAX_NOTICE(Syscfg, "igmp cpu car delete.");
    int result = 0;
    for (size_t i = 0; i < igmp_report_types.size(); ++i) {
        if (const int status = bcm_dax_acl_rule_delete(m_ulIgmpAclId[i]); status != 0) {
            DAX_ERR(Syscfg, "bcm_dax_acl_rule_del error, type=0x%x, rv=%d.", igmp_report_types[i], status);
            result = status;
        }
    }
    return result;
}

int bcm_dax_igmp_cpu_car_set(const IgmpCpuCarRequest* rate)
{
    FAIL_IF(!rate, Syscfg, "Error: rate is NULL.");
    const bool enable = rate->cir != 0 && rate->cbs != 0;
    DAX_NOTICE(Syscfg, "igmp cpu car: cir=%lu, cbs=%lu, enable=%d", rate->cir, rate->cbs, enable);
    // An installed rule keeps its meter.
    TRY(bcm_dax_igmp_cpu_car_del());
    if (!enable)
        return 0;

    for (size_t i = 0; i < igmp_report_types.size(); ++i) {
        const u8 type = igmp_report_types[i];
        const int status = police_igmp(type, *rate, m_ulIgmpAclId[i]);
        DAX_NOTICE(Syscfg, "igmp cpu car: type=0x%x, aclid=%lu, rv=%d", type, m_ulIgmpAclId[i], status);
        if (status != 0) {
            DAX_ERR(Syscfg, "bcm_dax_acl_rule_set error, type=0x%x, rv=%d.", type, status);
            bcm_dax_igmp_cpu_car_del();
            return status;
        }
    }
    return 0;
}

int bcm_dax_unknow_multicast_drop_set(bool enable)
{
    constexpr s32 priority = 10;
    const auto describe = [](fp_rule_param_t& rule, u32 kind) {
        constexpr u32 class_mask = 0xfff;
        rule.match_resolution(kind).match_vlan_class(unknown_multicast_drop_class, class_mask).drop();
    };
    TRY(enable ? set_rules(unknown_multicast_kinds, unkown_multicast_drop_acl_id, RuleType::ReservedMulticast, priority,
                           describe)
               : delete_multicast_rules(unkown_multicast_drop_acl_id));
    DAX_NOTICE(Syscfg, "Exit, acl_id: %lu", unkown_multicast_drop_acl_id.back());
    return 0;
}

int bcm_dax_Ipv6_soft_reserve_multicast_pass_set(bool enable)
{
    constexpr s32 above_the_drop_rules = 200;
    if (!enable)
        return delete_multicast_rules(ipv6_soft_reserve_mc_acl_id);
    return set_rules(reserved_ipv6_groups, ipv6_soft_reserve_mc_acl_id, RuleType::ReservedMulticast,
                     above_the_drop_rules, [](fp_rule_param_t& rule, const Masked<Ipv6Address>& group) {
                         constexpr u32 queue_on_every_chip = 5;
                         rule.match_dst_ipv6(group.value, group.mask).permit().set_cpu_queue(queue_on_every_chip);
                     });
}

int bcm_port_pppoe_policy_set(const net_device& dev, u32 enable)
{
    return bcm_lom_protocol_enable_set(Protocol::PppoeDiscovery, dev.ifindex, enable == kel_enabled);
}

int bcm_dax_ptp_packet_set(const net_device& dev, Protocol protocol, u32 enable)
{
    DAX_NOTICE(Syscfg, "enter.dev=%s pro %d enable %ld", dev.name, protocol, enable);
    return bcm_lom_protocol_enable_set(protocol, dev.ifindex, enable != 0);
}

int bcm_ptp_2cpu_set()
{
    return set_address_to_cpu(group_mac::nearest_bridge, "ptp", true);
}

int bcm_ptp_2cpu_del()
{
    return set_address_to_cpu(group_mac::nearest_bridge, "ptp", false);
}

int bcm_lom_mgt_frame_to_cpu_set(const MacAddress* mac, u32 vlan)
{
    return set_management_mac(mac, vlan, true);
}

int bcm_lom_mgt_frame_to_cpu_del(const MacAddress* mac, u32 vlan)
{
    return set_management_mac(mac, vlan, false);
}

} // namespace dax
