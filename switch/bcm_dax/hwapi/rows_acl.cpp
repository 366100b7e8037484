// The kernel commands of ACLs, their policers and their statistics.
#include "bcm_dax/acl/acl.h"
#include "bcm_dax/hwapi/rows.h"

namespace dax {

namespace {

// KEL's rules lie in the same record as their descriptor.
int dax_acl_hwapi_set(AclGroupDesc& acl, bool set)
{
    if (!set)
        return bcm_dax_acl_delete(acl);
    void* const rules = reinterpret_cast<u8*>(&acl) + acl.rules_offset;
    return bcm_dax_acl_set(acl, {static_cast<AclRuleRec*>(rules), acl.rule_count});
}

Answer set_rows(const Request& request)
{
    const OptionalRecord statistics = request.optional_record();
    switch (request.command) {
    case Command::AclPolicer: return bcm_dax_acl_policer_set(request.optional_record(), true);
    case Command::Acl: return dax_acl_hwapi_set(request.record(), true);
    case Command::AclStatistics: return bcm_dax_acl_stat_get(statistics);
    case Command::AceStatistics: return bcm_dax_acl_ace_stat_get(statistics);
    case Command::AclStatisticsClear: return bcm_dax_acl_stat_clr(statistics);
    case Command::AceStatisticsClear: return bcm_dax_acl_ace_stat_clr(statistics);
    default: return not_mine;
    }
}

Answer get_rows(const Request& request)
{
    const OptionalRecord statistics = request.optional_record();
    switch (request.command) {
    case Command::AclStatistics: return bcm_dax_acl_stat_get(statistics);
    case Command::AceStatistics: return bcm_dax_acl_ace_stat_get(statistics);
    case Command::AclResources: return bcm_dax_acl_resource_get(request.record());
    default: return not_mine;
    }
}

Answer del_rows(const Request& request)
{
    switch (request.command) {
    case Command::AclPolicer: return bcm_dax_acl_policer_set(request.optional_record(), false);
    case Command::Acl: return dax_acl_hwapi_set(request.record(), false);
    default: return not_mine;
    }
}

} // namespace

const FeatureRows acl_rows = {set_rows, get_rows, del_rows};

} // namespace dax
