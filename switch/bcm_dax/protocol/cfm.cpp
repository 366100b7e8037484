// The rules and entries through which the CFM code chooses the frames that the CPU sees.
#include "bcm_dax/core/core.h"
#include "bcm_dax/mac/mac.h"
#include "bcm_dax/oam/oam.h"
#include "bcm_dax/protocol/rules.h"

namespace dax {
namespace {

// ACL ids.
struct {
    u32 loopback_to_cpu;
    u32 no_vlan_check;
} cfm_acl_index;
std::array<u32, md_level_count> cfm_acl_ccm_drop;

std::array<u32, md_level_count> ccm_discard_users;

Range<u32> levels_up_to(u32 last_level)
{
    return {0, std::min(last_level, md_level_count - 1) + 1};
}

int drop_ccms(u32 level, u32& acl_id)
{
    constexpr s32 priority = 300;
    const Owned<AclRuleRec> rule = new_system_host_rule(priority);
    if (!rule)
        return -1;
    rule->match_dst_mac(group_mac::cfm_class1(level)).match_ether_type(ethertype::cfm).match_opcode(cfm_opcode::ccm);
    return join_acl(whole_switch, acl_id, rule->with(discard_actions));
}

int copy_frames_for_the_switch(u32& acl_id)
{
    const Owned<AclRuleRec> rule = new_rule_from_template(Protocol::CfmLoopback);
    if (!rule)
        return -1;
    rule->match_dst_mac(sys_info.system_mac).match_ether_type(ethertype::cfm);
    TRY_SDK(join_acl(whole_switch, acl_id, *rule), L3Packet, "create error.");
    return 0;
}

} // namespace

int bcm_cfm_not_check_stg_tx(bool enable)
{
    if (!enable) {
        bcm_dax_acl_rule_delete(cfm_acl_index.no_vlan_check);
    } else if (const auto rule = new_vlan_stage_rule(RuleType::Mac)) {
        rule->match_higig(true).match_ether_type(ethertype::cfm);
        rule->match_dst_mac(group_mac::cfm_class1(0), group_mac::any_cfm_level_mask);
        set_rule(rule->do_not_check_vlan(), cfm_acl_index.no_vlan_check);
    }
    return 0;
}

int bcm_cfm_1mcast_2cpu_set(u32 last_level, u32 vlan, bool enable)
{
    for (const u32 level : levels_up_to(last_level)) {
        bcm_l2_addr_t address;
        bcm_l2_addr_t_init(&address, group_mac::cfm_class1(level), static_cast<u16>(vlan));
        address.flags = BCM_L2_STATIC | BCM_L2_COPY_TO_CPU | BCM_L2_GROUP_ADDRESS;
        for (const int unit : units()) {
            if (enable)
                bcm_l2_addr_add(unit, &address);
            else
                bcm_l2_addr_delete(unit, address.mac, address.vid);
        }
    }
    return 0;
}

// The rules hold for every VLAN.
int bcm_cfm_ccm_n2cpu_set(u32 last_level, u32 vlan, bool enable)
{
    int status = 0;
    for (const u32 level : levels_up_to(last_level)) {
        u32& acl_id = cfm_acl_ccm_drop[level];
        status = enable ? drop_ccms(level, acl_id) : leave_acl(whole_switch, acl_id);
        DAX_NOTICE(Oam, " level %d vlan %lu\r\n", level, vlan);
    }
    return status;
}

int bcm_ccm_discard_set(u32 level, bool enable)
{
    if (level >= md_level_count)
        return -1;
    const L2CacheUserReq ccms = {.flags = BCM_L2_CACHE_PROTOCOL_FRAME | BCM_L2_CACHE_DISCARD,
                                 .mac = group_mac::cfm_class1(level)};
    u32& users = ccm_discard_users[level];
    if (enable && users++ == 0)
        bcm_dax_l2cache_add(&ccms, "ccmntocpu");
    if (!enable && users > 0 && --users == 0)
        bcm_dax_l2cache_del(&ccms);
    return 0;
}

int bcm_cfm_lbr_2cpu_set(bool enable)
{
    u32& acl_id = cfm_acl_index.loopback_to_cpu;
    if (enable && acl_id != 0) {
        DAX_NOTICE(Oam, " cfm lbr  group  %d  have enable", acl_id);
        return 0;
    }
    TRY(enable ? copy_frames_for_the_switch(acl_id) : leave_acl(whole_switch, acl_id));
    DAX_NOTICE(Oam, "cfm lbr  index is :%d", acl_id);
    return 0;
}

} // namespace dax
