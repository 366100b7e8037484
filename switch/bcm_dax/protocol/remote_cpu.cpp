// The remote CPU: the chips of a stack member wrap what is meant for their CPU and send it to the master's.
#include "sdk/remote_cpu.h"

#include "bcm_dax/core/core.h"
#include "bcm_dax/protocol/rules.h"
#include "sdk/l2.h"
#include "sdk/soc.h"
#include "sdk/switch.h"

namespace dax {
namespace {

constexpr u16 master_cpu_vlan = 1;

// The ACL ids of the rules that put the wrapped frames into their queues.
std::array<u32, many_cpu_queues> remote_cpu_acl_id;

// The rules that waive the VLAN check on the stacking links, and the source addresses that they name.
u32 erps_disable_vlan_check_id;
u32 lacp_disable_vlan_check_id;
u32 m_ulLbdVlanCheckAclid;
MacAddress erps_disable_vlan_check_mac;
MacAddress lacp_disable_vlan_check_mac;

constexpr int high_half(const MacAddress& mac)
{
    return mac[0] << 16 | mac[1] << 8 | mac[2];
}

constexpr int low_half(const MacAddress& mac)
{
    return mac[3] << 16 | mac[4] << 8 | mac[5];
}

constexpr ControlSetting encapsulation_settings[] = {
    {bcmSwitchRemoteCpuFirstSetting, 1},
    {bcmSwitchRemoteCpuTag, 7 << vlan_priority_shift | master_cpu_vlan},
    {bcmSwitchRemoteCpuTpid, tpid_8021q},
    {bcmSwitchRemoteCpuEtherType, ethertype::remote_cpu},
    {bcmSwitchRemoteCpuHeaderWord, 0x5600},
    {bcmSwitchRemoteCpuMasterMacHigh, high_half(master_cpu_mac)},
    {bcmSwitchRemoteCpuMasterMacLow, low_half(master_cpu_mac)},
    {bcmSwitchRemoteCpuRedirect, 0},
    {bcmSwitchRemoteCpuLastSetting, 0},
};

// The SDK's receive reasons whose frames go to the master, on a chip that cannot choose by queue.
constexpr u32 redirected_reasons[] = {13, 23, 27, 29, 30, 33, 35, 36, 38, 53, 58, 71};

int set_queue_rule(u8 queue, u32& acl_id)
{
    constexpr u32 field_bytes = 6;
    const auto rule = new_ingress_rule(RuleType::ArpInspection); // for the place of its group's built-in field
    if (!rule)
        return -1;
    UserBytes data{};
    data[field_bytes - 1] = queue;
    rule->match_all_in_ports().match_ether_type(ethertype::remote_cpu);
    rule->match_built_in_field(data, all_ones<UserBytes>, field_bytes).set_cpu_queue(queue);
    return set_rule(*rule, acl_id);
}

int redirect_by_reason(int unit)
{
    bcm_rx_reasons_t reasons{};
    for (const u32 reason : redirected_reasons)
        reasons.add(reason);
    return bcm_rx_redirect_reasons_set(unit, BCM_RX_REDIRECT_TO_MASTER, reasons);
}

int set_redirected_queues(int unit, u64 queues)
{
    const int status = bcm_switch_control_set(unit, bcmSwitchRemoteCpuLowQueues, static_cast<int>(queues));
    return status | bcm_switch_control_set(unit, bcmSwitchRemoteCpuHighQueues, static_cast<int>(queues >> 32));
}

u64 queue_bit(const CpuCosMap& map, CpuPacket packet)
{
    return u64{1} << map[static_cast<u32>(packet)].cpu_queue;
}

// The stack's own protocols stay with the local CPU.
int redirect_by_queue(int unit)
{
    switch (soc_cpu_queue_count(unit)) {
    case few_cpu_queues:
        return bcm_switch_control_set(unit, bcmSwitchRemoteCpuLowQueues,
                                      static_cast<int>(all_ones<u8> & ~queue_bit(cpu_cosmap_8, CpuPacket::Stack)));
    case many_cpu_queues:
        return set_redirected_queues(unit, ~(queue_bit(cpu_cosmap_48, CpuPacket::Stack) |
                                             queue_bit(cpu_cosmap_48, CpuPacket::Ibc) |
                                             queue_bit(cpu_cosmap_48, CpuPacket::Scra)));
    default: printk("<6>do not support now\n"); return 0;
    }
}

int set_redirection(bool enable)
{
    int unused = 0;
    const bool by_queue = bcm_switch_control_get(0, bcmSwitchRemoteCpuLowQueues, &unused) != BCM_E_UNAVAIL;
    int status = 0;
    for (const int unit : units()) {
        if (enable)
            status |= by_queue ? redirect_by_queue(unit) : redirect_by_reason(unit);
        else
            status |=
                by_queue ? set_redirected_queues(unit, 0) : bcm_switch_control_set(unit, bcmSwitchRemoteCpuRedirect, 0);
    }
    return status;
}

int redirect_to_master(u32 master_unit)
{
    int status = set_redirection(true);
    bcm_l2_addr_t master;
    bcm_l2_addr_t_init(&master, master_cpu_mac, master_cpu_vlan);
    master.flags = BCM_L2_STATIC;
    master.modid = static_cast<int>(master_unit);
    master.port = soc_cpu_port(0);
    for (const int unit : units()) {
        if (const int added = bcm_l2_addr_add(unit, &master); added != BCM_E_EXISTS)
            status |= added;
        FAIL_IF(status != 0, Syscfg, "rcpu enable error: %s  unit=%d", bcm_errmsg(status), unit);
    }
    return 0;
}

int end_redirection()
{
    set_redirection(false);
    const int status = bcmx_l2_addr_delete(master_cpu_mac, master_cpu_vlan);
    FAIL_IF(status != 0 && status != BCM_E_NOT_FOUND, Syscfg, "rcpu disable error: %s", bcm_errmsg(status));
    return 0;
}

template<typename Describe>
int set_bypass(u32& acl_id, bool enable, Describe describe)
{
    constexpr s32 priority = 300;
    if (!enable)
        return bcm_dax_acl_rule_delete(acl_id);
    if (acl_id != 0)
        return 0;
    const auto rule = new_vlan_stage_rule(RuleType::Mac, priority);
    if (!rule)
        return -1;
    describe(rule->match_higig(true).do_not_check_vlan());
    return set_rule(*rule, acl_id);
}

// The same for the frames that one CPU sends. `kept_source` is zero while there is no rule.
template<typename Describe>
int set_source_bypass(u32& acl_id, MacAddress& kept_source, const MacAddress* source, bool enable, Describe describe)
{
    if (enable && !source)
        return -1;
    const int status = set_bypass(acl_id, enable, [&](fp_rule_param_t& rule) {
        kept_source = *source;
        describe(rule.match_src_mac(*source).do_not_learn());
    });
    if (acl_id == 0)
        kept_source = {};
    return status;
}

} // namespace

int bcm_dax_remote_cpu_init()
{
    int status = 0;
    for (const int unit : units()) {
        status |= bcm_switch_control_set(unit, bcmSwitchRemoteCpuLocalMacHigh, high_half(dax_get()->remote_cpu_mac));
        status |= bcm_switch_control_set(unit, bcmSwitchRemoteCpuLocalMacLow, low_half(dax_get()->remote_cpu_mac));
    }
    for (const auto [control, value] : encapsulation_settings)
        status |= bcmx_switch_control_set(control, value);

    const int queues = soc_cpu_queue_count(0);
    const u32 map = queues > s32{few_cpu_queues} ? BCM_RCPU_MAP_MANY_QUEUES : BCM_RCPU_MAP_FEW_QUEUES;
    for (int queue = 0; queue < queues; ++queue)
        status |= bcmx_switch_rcpu_encap_priority_map_set(map, queue, queue);
    if (queues > s32{few_cpu_queues})
        status |= _bcm_dax_remote_cpu_queue_set(true);
    return status == 0 || status == BCM_E_UNAVAIL ? 0 : -1;
}

int _bcm_dax_remote_cpu_queue_set(bool enable)
{
    if (!enable) {
        TRY_SDK(delete_rules(remote_cpu_acl_id), Syscfg, "remote cpu queue delete error.");
        return 0;
    }
    for (const int queue : Range(0, std::min(soc_cpu_queue_count(0), s32{many_cpu_queues}))) {
        if (remote_cpu_acl_id[queue] == 0)
            TRY_SDK(set_queue_rule(static_cast<u8>(queue), remote_cpu_acl_id[queue]), Syscfg, "create error.");
    }
    return 0;
}

int bcm_dax_remote_cpu_enable(u32 master_unit, const MacAddress* stack_cpu_mac, bool enable)
{
    DAX_NOTICE(Syscfg, "rcpu enable %d ulMasterUnit: %lu", enable, master_unit);
    TRY(enable ? redirect_to_master(master_unit) : end_redirection());
    sys_info.master_member_id = enable ? master_unit : local_member_id();
    hal_mst_led_enable(dax_get()->bsp, !enable);
    bcm_erps_disable_vlan_check(stack_cpu_mac, enable);
    bcm_lbd_disable_vlan_check(enable);
    bcm_lacp_disable_vlan_check(stack_cpu_mac, enable);
    return 0;
}

int bcm_erps_disable_vlan_check(const MacAddress* source, bool enable)
{
    DAX_NOTICE(Syscfg, "enable %d erps_disable_vlan_check_id  %lu", enable, erps_disable_vlan_check_id);
    return set_source_bypass(
        erps_disable_vlan_check_id, erps_disable_vlan_check_mac, source, enable,
        [](fp_rule_param_t& rule) { rule.match_dst_mac(group_mac::erps(0), group_mac::any_erps_ring_mask); });
}

int bcm_lacp_disable_vlan_check(const MacAddress* source, bool enable)
{
    DAX_NOTICE(Syscfg, "enable %d lacp_disable_vlan_check_id  %lu", enable, lacp_disable_vlan_check_id);
    return set_source_bypass(lacp_disable_vlan_check_id, lacp_disable_vlan_check_mac, source, enable,
                             [](fp_rule_param_t& rule) {
                                 rule.match_dst_mac(group_mac::slow_protocols);
                                 rule.match_ether_type(ethertype::slow_protocols);
                             });
}

int bcm_lbd_disable_vlan_check(bool enable)
{
    return set_bypass(m_ulLbdVlanCheckAclid, enable,
                      [](fp_rule_param_t& rule) { rule.match_ether_type(ethertype::loop_detection); });
}

int bcm_dax_stack_cpu_mac_set(const MacAddress* mac)
{
    if (!mac)
        return -1;
    DAX_NOTICE(Syscfg, "stack_cpumac %02x:%02x:%02x:%02x:%02x:%02x", MAC_BYTES(*mac));
    sys_info.stack_cpu_mac = *mac;
    if (erps_disable_vlan_check_id != 0 && erps_disable_vlan_check_mac != *mac) {
        bcm_erps_disable_vlan_check(nullptr, false);
        bcm_erps_disable_vlan_check(mac, true);
    }
    if (lacp_disable_vlan_check_id != 0 && lacp_disable_vlan_check_mac != *mac) {
        bcm_lacp_disable_vlan_check(nullptr, false);
        bcm_lacp_disable_vlan_check(mac, true);
    }
    return 0;
}

} // namespace dax
