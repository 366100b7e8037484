// The two trunks of stacking ports. Unlike a group, each lives on the one unit that has its members, and its SDK trunk
// exists only while there are any.
#include "bcm_dax/trunk/internal.h"
#include "sdk/soc.h"

#include <algorithm>

namespace dax {

namespace {

constexpr u32 first_stack_tgid = 128;
constexpr Range<u32> stack_tgids{first_stack_tgid, first_stack_tgid + 2};

// A stack trunk's share modes are the SDK's own criteria.
constexpr u32 last_share_mode = 6;
constexpr int default_psc = 3;

// On two chips the first HiGig trunk joins them, which leaves one for each unit.
int sdk_trunk_id_of(u32 tgid, int first_higig_id)
{
    switch (dax_switch_num_get()) {
    case 1: return first_higig_id + static_cast<int>(tgid - first_stack_tgid);
    case 2: return first_higig_id + 1;
    default: return static_cast<int>(tgid);
    }
}

// A `unit` that is no_unit becomes that of the first member.
int enlist_members(const TrunkSetRequest& request, u32 count, int& unit, MemberList& list)
{
    for (const u32 ifindex : std::span(request.members).first(count)) {
        const DeviceRef dev = device_by_index(ifindex);
        FAIL_IF(!dev || !priv_of(*dev), Lacp, "Can't find net device for ifindex 0x%08x.", ifindex);
        dev_priv_t& port = *priv_of(*dev);
        if (unit == no_unit)
            unit = port.swi_unit;
        if (port.swi_unit != unit) {
            printk("<6>ERROR: stack port not in the same unit chip\n");
            return -1;
        }
        DAX_DEBUG(Lacp, "member %d: %s ", list.count, port.long_name.data());
        list.members[list.count++] = member_of(port);
        port.trunk_id = request.tgid;
    }
    return 0;
}

int fill_trunk(dev_priv_t& group, int trunk_id, const TrunkSetRequest& request, u32 count)
{
    int unit = group.swi_unit;
    MemberList list;
    TRY(enlist_members(request, count, unit, list));

    const int created = bcm_trunk_create(unit, BCM_TRUNK_WITH_ID, trunk_id);
    FAIL_IF(created != BCM_E_NONE && created != BCM_E_EXISTS, Lacp, "higig trunk create err %s.", bcm_errmsg(created));
    group.group.sdk_trunk_id = trunk_id;
    group.swi_unit = unit;

    const bcm_trunk_info_t info{.psc = group.group.psc != 0 ? static_cast<int>(group.group.psc) : default_psc};
    TRY_SDK(bcm_trunk_set(unit, trunk_id, &info, list.count, list.members.data()), Lacp,
            "trunk %d member set error code:%s.\r\n\n", trunk_id, bcm_errmsg(rv));
    return 0;
}

} // namespace

int bcm_lom_hg_trunk_group_set(const TrunkSetRequest& request)
{
    DAX_NOTICE(Lacp, "tgid %lu member count %lu.", request.tgid, request.selected_count);
    bcm_trunk_chip_info_t trunks{};
    TRY_SDK_AS(rv, bcm_trunk_chip_info_get(0, &trunks), Lacp, "trunk chip info get err %s.", bcm_errmsg(rv));
    FAIL_IF(!stack_tgids.contains(request.tgid), Lacp, "not stack trunk group id err\n");
    const int trunk_id = sdk_trunk_id_of(request.tgid, trunks.first_higig_id);

    const DeviceRef dev = device_by_index(request.group_ifindex);
    FAIL_IF(!dev, Lacp, "agifindex is null 0x%lx.", request.group_ifindex);
    const u32 count = std::min(request.selected_count, max_group_members);
    if (names_device_without_record(request, count))
        return -1;
    dev_priv_t& group = *priv_of(*dev);
    DAX_NOTICE(Lacp, "bcm tgid %d. unit %d", trunk_id, group.swi_unit);

    const bool has_trunk = group.swi_unit != no_unit && soc_attached(group.swi_unit);
    if (has_trunk)
        TRY_SDK(bcm_trunk_member_delete_all(group.swi_unit, trunk_id), Lacp, "member delete all err %s.",
                bcm_errmsg(rv));
    if (count != 0)
        return fill_trunk(group, trunk_id, request, count);
    if (has_trunk) {
        TRY_SDK(bcm_trunk_destroy(group.swi_unit, trunk_id), Lacp, "higig trunk delete err %s.", bcm_errmsg(rv));
        group.swi_unit = no_unit;
    }
    return 0;
}

int bcm_dax_hg_trunk_mode_set(const TrunkModeRequest& request)
{
    DAX_NOTICE(Lacp, "share mode: %lu.group: %lu", request.share_mode, request.tgid);
    if (request.tgid < first_stack_tgid || request.share_mode > last_share_mode)
        return -1;
    const DeviceRef dev = device_by_index(request.group_ifindex);
    FAIL_IF(!dev || !priv_of(*dev), Lacp, "agifindex is null 0x%lx.", request.group_ifindex);

    dev_priv_t& group = *priv_of(*dev);
    if (group.swi_unit != no_unit) {
        const int trunk_id = group.group.sdk_trunk_id;
        const int status = bcm_trunk_psc_set(group.swi_unit, trunk_id, static_cast<int>(request.share_mode));
        FAIL_IF(status != BCM_E_NONE && status != BCM_E_NOT_FOUND, Lacp, "trunk BCM %d PSC set error code:%s.\r\n\n",
                trunk_id, bcm_errmsg(status));
    }
    group.group.psc = request.share_mode;
    return 0;
}

int bcm_dax_stack_group_member_valid_get(StackMemberQuery& query)
{
    DAX_NOTICE(Port, "ag ifindex is 0x%lx ap ifindex is 0x%lx. ", query.group_ifindex, query.port_ifindex);
    std::optional<int> unit;
    if (dax_switch_num_get() != 1) {
        const DeviceRef group = device_by_index(query.group_ifindex);
        FAIL_IF(!group || !priv_of(*group), Port, "ag ifindex is null 0x%lx.", query.group_ifindex);
        unit = first_member_unit(*priv_of(*group));
    }
    if (!unit) {
        query.valid = 1;
        return 0;
    }
    const DeviceRef port = device_by_index(query.port_ifindex);
    FAIL_IF(!port || !priv_of(*port), Port, "ap ifindex is null 0x%lx.", query.port_ifindex);
    DAX_NOTICE(Port, "ag unit %d ap unit %d", *unit, priv_of(*port)->swi_unit);
    query.valid = priv_of(*port)->swi_unit == *unit;
    return 0;
}

} // namespace dax
