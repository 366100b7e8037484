// The traffic of one VLAN on one port, counted by rules that do nothing else.
#include "bcm_dax/qos/internal.h"

namespace dax {
namespace {

bool counts_egress()
{
    const ChipFamily family = bcm_dax_switch_name_cmp();
    return family == ChipFamily::Bcm56334 || family == ChipFamily::Bcm56860;
}

// Null, after saying why, if there is no such port or no memory.
Owned<fp_rule_param_t> new_rule_of_port(u32 ifindex, FpStage stage)
{
    const DeviceRef dev = device_by_index(ifindex);
    const dev_priv_t* const port = rule_port_of(dev.get());
    if (!port) {
        DAX_ERR(Perf, "net dev is NULL.");
        return {};
    }
    DAX_NOTICE(Perf, "unit=%d, port:%d.", port->swi_unit, port->swi_port);
    auto rule = new_fp_rule(Tag::VlanStatistics, stage, RuleType::SecondRateLimit);
    if (rule)
        match_port(*rule, *port);
    else
        DAX_ERR(Perf, "MALLOC FAIL.");
    return rule;
}

int install_counter(const PerfVlanStat& request, FpStage stage, u32& acl_id)
{
    DAX_NOTICE(Perf, "Entry, port:%lu ulVlan:%lu ulCos:%lu.", request.port, request.ulVlan, request.ulCos);
    const auto rule = new_rule_of_port(request.port, stage);
    if (!rule)
        return -1;
    if (request.ulCos != any_cos)
        rule->match_outer_priority(request.ulCos);
    TRY(bcm_dax_acl_rule_set(rule->match_outer_vlan(request.ulVlan).count()));
    acl_id = rule->acl_id;
    return 0;
}

int bcm_lom_performance_vlan_port_ingress_set(PerfVlanStat& request)
{
    TRY(install_counter(request, FpStage::Ingress, request.ulInAclId));
    DAX_NOTICE(Perf, "Exit, acl_id: %lu", request.ulInAclId);
    return 0;
}

int bcm_lom_performance_vlan_port_egress_set(PerfVlanStat& request)
{
    TRY(install_counter(request, FpStage::Egress, request.ulOutAclId));
    DAX_NOTICE(Perf, "Exit, acl_id: %lu.", request.ulOutAclId);
    return 0;
}

int take_counts(u32 acl_id, AclCounters& counters)
{
    AclStatRequest perf_as = {.acl_id = acl_id};
    TRY_SDK(bcm_dax_acl_stat_get(&perf_as), Acl, "Error: %s.", "bcm_dax_acl_stat_get(&perf_as)");
    TRY_SDK(bcm_dax_acl_stat_clr(&perf_as), Acl, "Error: %s.", "bcm_dax_acl_stat_clr(&perf_as)");
    counters = perf_as.counters;
    return 0;
}

void log_entry(const PerfVlanStat& request)
{
    DAX_NOTICE(Perf, "Entry, port:%lu, ulVlan:%lu, ulCos:%lu, ulInAclId: %lu, ulOutAclId: %lu.", request.port,
               request.ulVlan, request.ulCos, request.ulInAclId, request.ulOutAclId);
}

} // namespace

int bcm_lom_performance_vlan_set(PerfVlanStat* request)
{
    FAIL_IF(!request, Perf, "Error, pstPerforVlanInfo is null.");
    TRY(bcm_lom_performance_vlan_port_ingress_set(*request));
    return counts_egress() ? bcm_lom_performance_vlan_port_egress_set(*request) : 0;
}

int bcm_lom_performance_vlan_statistics_get(PerfVlanStat* request)
{
    FAIL_IF(!request, Perf, "Error, pstPerforVlanStat is null.");
    log_entry(*request);
    AclCounters in{};
    TRY(take_counts(request->ulInAclId, in));
    request->InBytes = in.passed_bytes;
    request->InPkt = in.passed_packets;
    request->InDroppedPkt = in.dropped_packets;

    AclCounters out{};
    if (counts_egress())
        TRY(take_counts(request->ulOutAclId, out));
    request->OutBytes = out.passed_bytes;
    request->OutPkt = out.passed_packets;
    DAX_NOTICE(CpuPro,
               "Stats: InBytes_h: %lu, InBytes_l: %lu,\r\n InPkt_h: %lu, InPkt_l: %lu,\r\n"
               " OutBytes_h: %lu, OutBytes_l: %lu,\r\n OutPkt_h: %lu, OutPkt_l: %lu\r\n",
               in.passed_bytes.high, in.passed_bytes.low, in.passed_packets.high, in.passed_packets.low,
               out.passed_bytes.high, out.passed_bytes.low, out.passed_packets.high, out.passed_packets.low);
    return 0;
}

int bcm_lom_performance_vlan_delete(PerfVlanStat* request)
{
    if (!request)
        return -1;
    log_entry(*request);
    const auto ingress = new_rule_of_port(request->port, FpStage::Ingress);
    if (!ingress)
        return -1;
    TRY_SDK(bcm_dax_acl_rule_delete(ingress->with_acl_id(request->ulInAclId)), Acl, "Error:.");
    request->ulInAclId = 0;
    if (counts_egress())
        TRY_SDK(bcm_dax_acl_rule_delete(request->ulOutAclId), Acl, "Error:.");
    request->ulOutAclId = 0;
    DAX_NOTICE(Perf, "Exit.");
    return 0;
}

} // namespace dax
