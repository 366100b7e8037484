// How much of the field processor the groups have taken. Unit 0 speaks for all.
#include "bcm_dax/acl/engine.h"

namespace dax {
namespace {

constexpr u32 egress_slice_entries = 128;
constexpr u32 slice_entries = 256;

// `width` is the number of slices that one entry spans.
u32 reserved_entries(FpStage stage, FpTemplate tmplt, u32 used, u32 width)
{
    const u32 slice = stage == FpStage::Egress ? egress_slice_entries : slice_entries;
    u32 slices = (used * width - width + slice) / slice;
    if ((width == 4 && slices % 4 == 1) || (width == 2 && tmplt != FP_TMPLT_IFP_IP_D))
        ++slices;
    return slices * slice / width;
}

// Only a group can tell what is free, so one is made for the question if need be.
int bcm_dax_acl_resource_fu_get(FpStage stage, FpTemplate tmplt, FpResource& resource)
{
    if (_bcm_fp_group_get(tmplt))
        return bcm_fp_resrc_get(stage, tmplt, resource);
    resource = {};
    FpGroupNode* group = nullptr;
    TRY_SDK_AS(0, _bcm_fp_group_create(tmplt, false, &group), Acl, "err, rv  %d .", rv);
    const int status = bcm_fp_resrc_get(stage, tmplt, resource);
    return status | _bcm_fp_group_delete(*group);
}

enum class Role {
    Usage,        // the group's figures are the answer's
    MoreUsage,    // they are added to those of the query before
    UsageAndFree, // the group also tells the free entries
};

struct Query {
    FpTemplate tmplt;
    const char* name;
    AclUsage AclResourceRequest::*usage;
    Role role;
};

#define QUERY(tmplt, usage, role)                                                                                      \
    {                                                                                                                  \
        tmplt, #tmplt, &AclResourceRequest::usage, Role::role                                                          \
    }

constexpr Query egress_queries[] = {
    QUERY(FP_TMPLT_EFP_MAC, mac, UsageAndFree),
    QUERY(FP_TMPLT_EFP_IP, ipv4, Usage),
    QUERY(FP_TMPLT_EFP_MAC_IP, mac_ipv4, Usage),
    QUERY(FP_TMPLT_EFP_IPV6, ipv6, Usage),
};

constexpr Query ingress_queries[] = {
    QUERY(FP_TMPLT_IFP_MAC, mac, Usage),         QUERY(FP_TMPLT_IFP_MAC_TR, mac, MoreUsage),
    QUERY(FP_TMPLT_IFP_IP, ipv4, Usage),         QUERY(FP_TMPLT_IFP_IP_D, ipv4, MoreUsage),
    QUERY(FP_TMPLT_IFP_MAC_IP, mac_ipv4, Usage), QUERY(FP_TMPLT_IFP_IPV6, ipv6, Usage),
    QUERY(FP_TMPLT_IFP_IPV6_F, ipv6, MoreUsage), QUERY(FP_TMPLT_IFP_UDF, user_fields, UsageAndFree),
};

int answer(AclResourceRequest& request, std::span<const Query> queries)
{
    for (const Query& query : queries) {
        FpResource resource{};
        if (query.role == Role::UsageAndFree) {
            FAIL_IF(bcm_dax_acl_resource_fu_get(request.stage, query.tmplt, resource) != 0, Acl,
                    "Error: bcm_dax_acl_resource_fu_get(stage, %s, &resource).", query.name);
            request.free_entries = resource.usage.configured + resource.free - resource.usage.reserved;
        } else {
            FAIL_IF(bcm_fp_resrc_get(request.stage, query.tmplt, resource) != 0, Acl,
                    "Error: bcm_fp_resrc_get(stage, %s, &resource).", query.name);
        }
        AclUsage& usage = request.*query.usage;
        if (query.role != Role::MoreUsage)
            usage = {};
        usage.reserved += resource.usage.reserved;
        usage.configured += resource.usage.configured;
    }
    return 0;
}

} // namespace

int bcm_fp_resrc_get(FpStage stage, FpTemplate tmplt, FpResource& resource)
{
    resource = {};
    const FpGroupNode* const group = _bcm_fp_group_get(tmplt);
    if (!group)
        return 0;
    int mode = 0;
    bcm_field_group_status_t status{};
    TRY_FIELD(bcm_field_group_mode_get(0, group->gid, &mode));
    TRY_FIELD(bcm_field_group_status_get(0, group->gid, &status));

    const auto used = static_cast<u32>(status.entry_count);
    resource.free = status.entries_total - used;
    resource.usage = {.reserved = reserved_entries(stage, tmplt, used, mode + 1), .configured = used};
    DAX_NOTICE(Fp, "cfg:%ld, rsvd:%ld\243\254free:%ld, entries_total:%d.", used, resource.usage.reserved, resource.free,
               status.entries_total);
    return 0;
}

int bcm_dax_acl_resource_get(AclResourceRequest& request)
{
    if (request.stage != FpStage::Egress)
        return answer(request, ingress_queries);
    TRY(answer(request, egress_queries));
    request.user_fields = {all_ones<u32>, all_ones<u32>}; // the egress stage has none
    return 0;
}

} // namespace dax
