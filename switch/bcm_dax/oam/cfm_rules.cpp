// The rules that choose the CFM frames which the CPU sees. CCMs are the engine's; KEL gets all other messages.
#include "bcm_dax/acl/acl.h"
#include "bcm_dax/oam/cfm.h"
#include "sdk/soc.h"

namespace dax {
namespace {

constexpr s32 ccm_cancel_priority = 10;
constexpr s32 message_priority = 100;
constexpr s32 ccm_trap_priority = 300;

// The CPU queue of all messages but CCMs.
constexpr u32 message_queue = 4;

// ACL ids.
u32 dax_lb_context;
u32 dax_lck_context;
u32 dax_lbm_context;
u32 dax_ais_context;
u32 dax_csf_context;
std::array<u32, md_level_count> dax_ccm_context;
std::array<u32, max_units> dax_ccm_context_bpdu;
std::array<u32, ltm_index(max_units, 0)> dax_ltm_context;

// By level: the last address bytes that together cover the levels up to it. A mask of 0 ends a row.
constexpr Masked<u8> macAcl[md_level_count][std::tuple_size_v<CcmRuleIds>] = {
    {{0x30, 0xff}},
    {{0x30, 0xfe}},
    {{0x30, 0xfe}, {0x32, 0xff}},
    {{0x30, 0xfc}},
    {{0x30, 0xfc}, {0x34, 0xff}},
    {{0x30, 0xfc}, {0x34, 0xff}, {0x35, 0xff}},
    {{0x30, 0xfc}, {0x34, 0xff}, {0x35, 0xff}, {0x36, 0xff}},
    {{0x30, 0xf8}},
};

using Rule = fp_rule_param_t;
using Destination = Masked<MacAddress>;

constexpr Destination any_level = {group_mac::cfm_class1(0), group_mac::any_cfm_level_mask};

constexpr Destination only_level(u32 level)
{
    return {group_mac::cfm_class1(level), full_mac_mask};
}

int remove_rule(u32& acl_id)
{
    TRY_SDK(bcm_dax_acl_rule_delete(acl_id), Oam, "syscfg call error code: %s.", bcm_errmsg(rv));
    return 0;
}

// Sets or removes a rule over CFM frames, which `describe` completes.
template<typename Describe>
int switch_rule(bool enable, u32& acl_id, s32 priority, Describe describe)
{
    if (!enable)
        return remove_rule(acl_id);
    const Owned<Rule> rule = new_fp_rule(Tag::Oam, FpStage::Ingress, RuleType::System, priority);
    FAIL_IF(!rule, Oam, "acl_rule is NULL...");
    describe(rule->with_acl_id(acl_id).match_ether_type(ethertype::cfm));
    const int status = bcm_dax_acl_rule_set(*rule);
    acl_id = rule->acl_id;
    return status;
}

Rule& match_message(Rule& rule, u8 opcode, const Destination& destination)
{
    return rule.match_opcode(opcode).match_dst_mac(destination.value, destination.mask);
}

Rule& trap_ccms(Rule& rule, const net_device& dev, u32 vlan, const Destination& destination)
{
    match_message(match_port_or_group(rule, dev), cfm_opcode::ccm, destination).match_outer_vlan(vlan);
    return rule.copy_to_cpu(cpu_queue_of(CpuPacket::Oam)).drop();
}

int bcm_dax_ccm_n2cpu_acl_set(bool enable, std::span<u32, md_level_count> acl_ids)
{
    int status = 0;
    for (const u32 level : Range(0U, md_level_count)) {
        status |= switch_rule(enable, acl_ids[level], ccm_cancel_priority, [&](Rule& rule) {
            match_message(rule, cfm_opcode::ccm, only_level(level)).cancel_switch_to_cpu();
        });
    }
    return status;
}

int bcm_dax_cfm_2cpu_acl_set(bool enable, u32& acl_id)
{
    return switch_rule(enable, acl_id, message_priority,
                       [](Rule& rule) { rule.match_dst_mac(sys_info.stack_cpu_mac).copy_to_cpu(message_queue); });
}

int bcm_dax_ccm_bpdu_n2cpu_acl_set(bool enable, std::span<u32, max_units> acl_ids)
{
    int status = 0;
    for (const int unit : units()) {
        status |= switch_rule(enable, acl_ids[unit], message_priority, [&](Rule& rule) {
            match_message(rule, cfm_opcode::ccm, any_level).block_egress(PortBitmap::of(soc_cpu_port(unit)));
        });
    }
    return status;
}

template<u8 Opcode>
int switch_message_copy(bool enable, u32& acl_id)
{
    return switch_rule(enable, acl_id, message_priority,
                       [](Rule& rule) { match_message(rule, Opcode, any_level).copy_to_cpu(message_queue); });
}

constexpr auto bcm_dax_lck_2cpu_acl_set = switch_message_copy<cfm_opcode::lck>;
constexpr auto bcm_dax_lbm_2cpu_acl_set = switch_message_copy<cfm_opcode::lbm>;
constexpr auto bcm_dax_ais_2cpu_acl_set = switch_message_copy<cfm_opcode::ais>;
constexpr auto bcm_dax_csf_2cpu_acl_set = switch_message_copy<cfm_opcode::csf>;

// Another MA that one no-STG-check rule serves along with this one.
template<typename Predicate>
MaRecord* find_sharer(const MaRecord& ma, Predicate matches)
{
    return m_lstCfm.find([&](const MaRecord& other) {
        return &other != &ma && other.info.level == ma.info.level && other.info.vlan == ma.info.vlan && matches(other);
    });
}

bool keeps_stg_rule(const MaRecord& ma)
{
    return ma.no_stg_check_acl_id != 0;
}

void take_stg_rule(MaRecord& ma)
{
    if (keeps_stg_rule(ma) || find_sharer(ma, keeps_stg_rule))
        return;
    switch_rule(true, ma.no_stg_check_acl_id, 0, [&](Rule& rule) {
        rule.stage = FpStage::Vlan;
        rule.type = RuleType::Mac;
        rule.match_outer_vlan(ma.info.vlan).match_dst_mac(group_mac::cfm_class1(ma.info.level)).do_not_check_vlan();
    });
}

void give_up_stg_rule(MaRecord& ma)
{
    if (!keeps_stg_rule(ma))
        return;
    MaRecord* const heir = find_sharer(ma, [](const MaRecord& other) { return other.bIsHaveMep; });
    if (heir && !find_sharer(ma, keeps_stg_rule))
        heir->no_stg_check_acl_id = std::exchange(ma.no_stg_check_acl_id, 0);
    else
        remove_rule(ma.no_stg_check_acl_id);
}

} // namespace

void set_global_cfm_rules(bool enable)
{
    bcm_dax_ccm_n2cpu_acl_set(enable, dax_ccm_context);
    bcm_dax_cfm_2cpu_acl_set(enable, dax_lb_context);
    bcm_dax_ccm_bpdu_n2cpu_acl_set(enable, dax_ccm_context_bpdu);
    bcm_dax_lck_2cpu_acl_set(enable, dax_lck_context);
    bcm_dax_lbm_2cpu_acl_set(enable, dax_lbm_context);
    bcm_dax_ais_2cpu_acl_set(enable, dax_ais_context);
    bcm_dax_csf_2cpu_acl_set(enable, dax_csf_context);
}

void forget_ccm_rule_ids()
{
    dax_ccm_context = {};
}

int bcm_dax_ltm_acl_set(bool enable, const net_device& dev, u32 index)
{
    if (index >= dax_ltm_context.size() || (enable && dax_ltm_context[index] != 0))
        return -1;
    if (is_remote_port(dev))
        return 0;
    return switch_rule(enable, dax_ltm_context[index], message_priority, [&](Rule& rule) {
        match_message(rule, cfm_opcode::ltm, {group_mac::cfm_class2(0), group_mac::any_cfm_level_mask});
        match_port_or_group(rule, dev).copy_to_cpu(message_queue).drop();
    });
}

int bcm_cfm_not_check_stg_rx(bool enable, MaRecord& ma)
{
    if (enable)
        take_stg_rule(ma);
    else
        give_up_stg_rule(ma);
    return 0;
}

int bcm_dax_ccm2cpu_acl_set(const net_device* dev, u32 vlan, u32 level, bool enable, CcmRuleIds& acl_ids)
{
    if (!enable) {
        // All of them: the MA's level may have changed since they were set.
        for (u32& acl_id : acl_ids)
            TRY(remove_rule(acl_id));
        return 0;
    }
    if (!dev || level >= md_level_count)
        return -1;
    if (is_remote_port(*dev))
        return 0;

    for (u32 i = 0; i < acl_ids.size() && macAcl[level][i].mask != 0; ++i) {
        Destination levels = {group_mac::ieee(macAcl[level][i].value), full_mac_mask};
        levels.mask.back() = macAcl[level][i].mask;
        TRY(switch_rule(true, acl_ids[i], ccm_trap_priority,
                        [&](Rule& rule) { trap_ccms(rule, *dev, vlan, levels).match_unknown_source(); }));
    }
    return 0;
}

int rmepCcm2cpuAclSet(const net_device* dev, RmepRecord& mep, CcmLevels levels, bool enable)
{
    if (enable && !dev)
        return -1;
    const bool own = levels == CcmLevels::Own;
    return switch_rule(enable, own ? mep.level_acl_id : mep.any_level_acl_id, ccm_trap_priority, [&](Rule& rule) {
        trap_ccms(rule, *dev, mep.info.vlan, own ? only_level(mep.info.level) : any_level);
    });
}

void remove_ccm_traps(RmepRecord& mep)
{
    if (mep.level_acl_id == 0 && mep.any_level_acl_id == 0)
        return;
    rmepCcm2cpuAclSet(nullptr, mep, CcmLevels::Own, false);
    rmepCcm2cpuAclSet(nullptr, mep, CcmLevels::Any, false);
}

int bcm_cfm_ltm_2cpu_set(u32 vlan, MaRecord& ma, u32 mode)
{
    return switch_rule(mode == kel_enabled, ma.ltm_acl_id, 0, [&](Rule& rule) {
        rule.match_dst_mac(group_mac::cfm_class2(ma.info.level)).match_outer_vlan(vlan).copy_to_cpu().drop();
    });
}

int _cfm_ltm_2cpu_set(u32 old_vlan, u32 new_vlan, MaRecord& ma)
{
    if (old_vlan != 0)
        TRY(bcm_cfm_ltm_2cpu_set(old_vlan, ma, kel_disabled));
    return new_vlan != 0 ? bcm_cfm_ltm_2cpu_set(new_vlan, ma, kel_enabled) : 0;
}

} // namespace dax
