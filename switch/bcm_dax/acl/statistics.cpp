// The counters of entries, summed over the units.
#include "bcm_dax/acl/engine.h"

namespace dax {
namespace {

constexpr u32 statistic_count = 4;
constexpr bcm_field_stat_t statistics[statistic_count] = {BCM_FIELD_STAT_PASSED_PACKETS, BCM_FIELD_STAT_DROPPED_PACKETS,
                                                          BCM_FIELD_STAT_PASSED_BYTES, BCM_FIELD_STAT_DROPPED_BYTES};
// In the same order.
constexpr AclCounter AclCounters::*counter_of[statistic_count] = {
    &AclCounters::passed_packets, &AclCounters::dropped_packets, &AclCounters::passed_bytes,
    &AclCounters::dropped_bytes};

// Adds the entry's counts to `sum`, all of them or none.
int _bcm_acl_rule_stat_get(const AceNode* ace, AclCounters& sum)
{
    if (!ace)
        return -1;
    if (ace->sid == 0)
        return 0;
    AclCounters counters = sum;
    for (const int unit : units()) {
        for (const u32 i : Range(0U, statistic_count)) {
            u64 value = 0;
            TRY_FIELD(bcm_field_stat_get(unit, ace->sid, statistics[i], &value));
            (counters.*counter_of[i]).add(value);
        }
    }
    sum = counters;
    return 0;
}

int _bcm_acl_rule_stat_clr(const AceNode* ace)
{
    if (!ace)
        return -1;
    if (ace->sid == 0)
        return 0;
    for (const int unit : units()) {
        for (const bcm_field_stat_t statistic : statistics)
            TRY_FIELD(bcm_field_stat_set(unit, ace->sid, statistic, 0));
    }
    return 0;
}

enum class Scope { Acl, Entry, EntryByContext };

// Null, after saying why, when there is no request or no such ACL.
const AclNode* acl_of(const AclStatRequest* request, Scope scope)
{
    if (!request) {
        DAX_ERR(Acl, "invalid param, as:0x%p.", request);
        return nullptr;
    }
    if (scope == Scope::Acl)
        DAX_NOTICE(Acl, "entry, acl:%ld.", request->acl_id);
    else
        DAX_NOTICE(Acl, "entry, acl:%ld, ace:%ld.", request->acl_id, request->ace_id);

    const bool by_context = scope == Scope::EntryByContext || request->context.is_complete();
    const AclNode* const acl = by_context ? _bcm_dax_acl_find(request->context) : _bcm_acl_find(request->acl_id);
    if (!acl)
        DAX_ERR(Acl, "err, acl id %ld not found.", request->acl_id);
    return acl;
}

} // namespace

int _bcm_fp_stat_create(AceNode& ace, fp_rule_param_t& fp)
{
    const FpGroupNode* const group = group_of(ace);
    if (!group)
        return -1;
    const int gid = group->gid;
    DAX_NOTICE(Fp, "Entry, group:%d, entry:%d, sid:%d.", gid, ace.entry_id, ace.sid);
    if (ace.sid == 0) {
        TRY_FIELD(create_on_units(ace.sid, bcm_field_stat_destroy, [&](int unit) {
            return unit == 0 ? bcm_field_stat_create(unit, gid, statistic_count, statistics, &ace.sid)
                             : bcm_field_stat_create_id(unit, gid, statistic_count, statistics, ace.sid);
        }));
    }
    TRY_FIELD(on_units([&](int unit) { return bcm_field_entry_stat_attach(unit, ace.entry_id, ace.sid); }));
    fp.stat_id = ace.sid;
    DAX_NOTICE(Fp, "Exit, ace->sid:%d, fp_sid:%d.", ace.sid, fp.stat_id);
    return 0;
}

int bcm_dax_acl_stat_get(AclStatRequest* request)
{
    const AclNode* const acl = acl_of(request, Scope::Acl);
    if (!acl)
        return -1;
    for (const AceNode& ace : acl->aces)
        TRY_STEP(_bcm_acl_rule_stat_get(&ace, request->counters), Acl, "_bcm_acl_rule_stat_get( ace, &statistics)");
    return 0;
}

int bcm_dax_acl_stat_clr(const AclStatRequest* request)
{
    const AclNode* const acl = acl_of(request, Scope::Acl);
    if (!acl)
        return -1;
    for (const AceNode& ace : acl->aces)
        TRY_STEP(_bcm_acl_rule_stat_clr(&ace), Acl, "_bcm_acl_rule_stat_clr( ace)");
    return 0;
}

int bcm_dax_acl_ace_stat_get(AclStatRequest* request)
{
    const AclNode* const acl = acl_of(request, Scope::Entry);
    if (!acl)
        return -1;
    AclCounters counters{};
    TRY_STEP(_bcm_acl_rule_stat_get(_bcm_dax_ace_find(*acl, request->key), counters), Acl,
             "_bcm_acl_rule_stat_get( ace, &statistics)");
    request->counters = counters;
    DAX_NOTICE(Acl, "inp_Pkts64.high:%ld,inp_Pkts64.low:%ld, outp_Pkts64.high:%ld,outp_Pkts64.low:%ld.",
               counters.passed_packets.high, counters.passed_packets.low, counters.dropped_packets.high,
               counters.dropped_packets.low);
    return 0;
}

int bcm_dax_acl_ace_stat_clr(const AclStatRequest* request)
{
    const AclNode* const acl = acl_of(request, Scope::EntryByContext);
    if (!acl)
        return -1;
    TRY_STEP(_bcm_acl_rule_stat_clr(_bcm_dax_ace_find(*acl, request->key)), Acl, "_bcm_acl_rule_stat_clr( ace)");
    return 0;
}

} // namespace dax
