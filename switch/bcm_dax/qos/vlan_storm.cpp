// Storm control of a VLAN, by rules that meter (a limit) or drop (a filter) one type of its frames.
#include "bcm_dax/qos/internal.h"
#include "common/bit_list.h"
#include "common/list.h"
#include "common/undo.h"
#include "wal/linux/wal.h"

namespace dax {
namespace {

// A meter needs a burst of one for so much of its rate.
constexpr u32 kbps_per_burst_unit = 80000;

// Broadcast has only the first.
using RuleIds = std::array<u32, 2>;

struct StormLimit {
    u32 Pps;
    u32 Cir;
    u32 Cbs;
};

struct StormBlock {
    u32 StormControlenable = kel_disabled; // kel_enabled: the rules are the filter's, and the limit waits
    StormLimit limit{};
    RuleIds AclId{};
};

struct StormVlanRec {
    ListLink<StormVlanRec> link{};
    IndexLink<StormVlanRec> index_link{};
    u32 vlan = 0;
    std::array<StormBlock, storm_types> types{};
};

constinit List<StormVlanRec> m_lstStormControlVlan;
constinit Index<StormVlanRec, &StormVlanRec::vlan, 512> storms_by_vlan;

// What a type's rules do: they meter by this, or drop without it.
using Treatment = std::optional<bcm_policer_config_t>;
constexpr Treatment filter = std::nullopt;

constexpr Treatment meter_of(StormMode mode, const StormLimit& limit)
{
    return mode == StormMode::Packets ? committed_rate(limit.Pps, limit.Pps, BCM_POLICER_COUNT_PACKETS)
                                      : committed_rate(limit.Cir, limit.Cbs, BCM_POLICER_COUNT_BYTES);
}

constexpr StormLimit limit_of(const StormRequest& request)
{
    return {request.ulStormControlPps, request.ulStormControlCir, request.ulStormControlCbs};
}

Owned<fp_rule_param_t> new_storm_rule(u32 vlan, const Treatment& meter)
{
    auto rule = new_fp_rule(Tag::TemporaryRule, FpStage::Ingress, RuleType::RateLimit);
    if (rule && meter)
        rule->match_outer_vlan(vlan).meter(*meter).drop_red();
    else if (rule)
        rule->match_outer_vlan(vlan).drop();
    return rule;
}

int install_broadcast_rule(u32 vlan, const Treatment& meter, RuleIds& ids)
{
    const auto rule = new_storm_rule(vlan, meter);
    if (!rule)
        return -1;
    TRY(bcm_dax_acl_rule_set(rule->match_dst_mac(broadcast_mac)));
    ids = {rule->acl_id, 0};
    return 0;
}

// The chip resolves multicast and unknown unicast in two ways each. The two rules share one meter.
int install_rule_pair(u32 vlan, const Treatment& meter, std::array<u32, 2> resolutions, RuleIds& ids)
{
    const auto first = new_storm_rule(vlan, meter);
    const auto second = new_storm_rule(vlan, meter);
    if (!first || !second)
        return -1;
    TRY(bcm_dax_acl_rule_set(first->match_resolution(resolutions[0])));
    Undo delete_first([&] { bcm_dax_acl_rule_delete(first->acl_id); });
    second->policer_id = first->policer_id;
    TRY(bcm_dax_acl_rule_set(second->match_resolution(resolutions[1])));
    delete_first.cancel();
    ids = {first->acl_id, second->acl_id};
    return 0;
}

// A failure leaves no rule, and the block as it was.
int install_rules(StormVlanRec& record, StormType type, const Treatment& meter)
{
    RuleIds& ids = record.types[index_of(type)].AclId;
    if (type == StormType::Broadcast)
        return install_broadcast_rule(record.vlan, meter, ids);
    if (type == StormType::Multicast)
        return install_rule_pair(record.vlan, meter,
                                 {BCM_FIELD_PACKET_UNKNOWN_IP_MULTICAST, BCM_FIELD_PACKET_UNKNOWN_MULTICAST}, ids);
    return install_rule_pair(record.vlan, meter,
                             {BCM_FIELD_PACKET_UNKNOWN_UNICAST, BCM_FIELD_PACKET_UNKNOWN_IP_UNICAST}, ids);
}

// Only the id of a rule that could not be deleted stays.
int delete_rules(StormBlock& block)
{
    int status = 0;
    for (u32& id : block.AclId) {
        if (id != 0)
            status |= delete_rule(id);
    }
    return status;
}

Owned<StormVlanRec> new_record(u32 vlan)
{
    Owned<StormVlanRec> record = allocate<StormVlanRec>(Tag::VlanStorm);
    if (record)
        record->vlan = vlan;
    return record;
}

void keep(Owned<StormVlanRec> record)
{
    storms_by_vlan.insert(*record);
    m_lstStormControlVlan.push_back(*record.release());
}

void forget_if_idle(StormVlanRec& record)
{
    const auto has_rules = [](const StormBlock& block) { return block.AclId != RuleIds{}; };
    if (std::any_of(record.types.begin(), record.types.end(), has_rules))
        return;
    storms_by_vlan.remove(record);
    m_lstStormControlVlan.remove(record);
    destroy(record);
}

int start_limit(StormVlanRec& record, StormMode mode, const StormRequest& request)
{
    StormLimit raised = limit_of(request);
    raised.Cbs = std::max<u32>(raised.Cbs, wal_ceil_func(raised.Cir, kbps_per_burst_unit));
    FAIL_IF(install_rules(record, request.usPktType, meter_of(mode, raised)) != 0, Storm, "vlan_limit set fail");
    record.types[index_of(request.usPktType)].limit = limit_of(request);
    return 0;
}

int change_limit(StormVlanRec& record, StormMode mode, const StormRequest& request)
{
    StormBlock& block = record.types[index_of(request.usPktType)];
    if (block.StormControlenable == kel_enabled) {
        block.limit = limit_of(request);
        return 0;
    }
    FAIL_IF(delete_rules(block) != 0, Storm, "vlan_limit del fail");
    block.limit = {};
    if (rate_of(request, mode) != 0)
        return start_limit(record, mode, request);
    forget_if_idle(record);
    return 0;
}

int start_filter(StormVlanRec& record, StormType type)
{
    StormBlock& block = record.types[index_of(type)];
    delete_rules(block);
    FAIL_IF(install_rules(record, type, filter) != 0, Storm, "vlan_filter set fail");
    block.StormControlenable = kel_enabled;
    return 0;
}

int end_filter(StormVlanRec& record, StormType type)
{
    StormBlock& block = record.types[index_of(type)];
    delete_rules(block);
    block.AclId = {};
    block.StormControlenable = kel_disabled;
    if (block.limit.Pps == 0 && block.limit.Cir == 0) {
        forget_if_idle(record);
        return 0;
    }
    const StormMode mode = block.limit.Pps != 0 ? StormMode::Packets : StormMode::Kbits;
    FAIL_IF(install_rules(record, type, meter_of(mode, block.limit)) != 0, Storm, "vlan_limit reset fail");
    return 0;
}

bool is_valid(const StormRequest* request)
{
    return request && VlanList::is_vlan(request->ulVlanId) && is_known(request->usPktType);
}

} // namespace

int bcm_dax_stormctrl_vlan_limit_set(StormMode mode, const StormRequest* request)
{
    FAIL_IF(!is_valid(request), Storm, "Invalid Param!");
    if (StormVlanRec* const record = storms_by_vlan.find(request->ulVlanId))
        return change_limit(*record, mode, *request);
    if (rate_of(*request, mode) == 0)
        return 0;

    Owned<StormVlanRec> record = new_record(request->ulVlanId);
    FAIL_IF(!record, Storm, "p_stStormControlVlan malloc fail ");
    TRY(start_limit(*record, mode, *request));
    keep(std::move(record));
    return 0;
}

int bcm_dax_stormctrl_vlan_fliter_set(const StormRequest* request)
{
    FAIL_IF(!is_valid(request), Storm, "Invalid Param!");
    const StormType type = request->usPktType;
    const u32 enable = request->ulStormControlenable;
    StormVlanRec* const known = storms_by_vlan.find(request->ulVlanId);
    FAIL_IF(enable != kel_enabled && (!known || enable != kel_disabled), Storm, "ulStormControlenable param err!");
    if (known && known->types[index_of(type)].StormControlenable == enable) {
        DAX_NOTICE(Storm, "ulStormControlenable is not changed.");
        return 0;
    }
    if (known)
        return enable == kel_enabled ? start_filter(*known, type) : end_filter(*known, type);

    Owned<StormVlanRec> record = new_record(request->ulVlanId);
    FAIL_IF(!record, Storm, "p_stStormControlVlan malloc fail");
    TRY(start_filter(*record, type));
    keep(std::move(record));
    return 0;
}

int bcm_dax_stormctrl_vlan_limit_get(StormMode mode, StormRequest* request)
{
    FAIL_IF(!is_valid(request), Storm, "Invalid Param!");
    DAX_NOTICE(Storm, "vlan %lu, type %d, mode %d", request->ulVlanId, request->usPktType, mode);
    StormLimit limit{};
    if (const StormVlanRec* const record = storms_by_vlan.find(request->ulVlanId))
        limit = record->types[index_of(request->usPktType)].limit;
    else
        DAX_NOTICE(Storm, "no the vlan record!");
    request->ulStormControlPps = limit.Pps;
    request->ulStormControlCir = limit.Cir;
    request->ulStormControlCbs = limit.Cbs;
    return 0;
}

void bcm_storm_vlan_debug_show()
{
    constexpr const char* type_names[storm_types] = {"Bcast", "Mcast", "Dlf"};
    for (const StormVlanRec& record : m_lstStormControlVlan) {
        printk("<6>VlanId=%lu:\n", record.vlan);
        for (const u32 index : Range(0U, storm_types)) {
            const StormBlock& block = record.types[index];
            printk("<6> PktType=%s: StormControlenable=%lu; Pps=%lu; Cir=%lu; Cbs=%lu; AclId[0]=%lu; AclId[1]=%lu.\n",
                   type_names[index], block.StormControlenable, block.limit.Pps, block.limit.Cir, block.limit.Cbs,
                   block.AclId[0], block.AclId[1]);
        }
    }
}

} // namespace dax
