// What the kinds of QinQ and mapping request have in common.
#include "bcm_dax/vlan/xlate.h"

namespace dax {

namespace {

void log_failed_add(const XlateRule& rule, int status)
{
    if (rule.key_type == bcmVlanTranslateKeyPortDouble)
        DAX_ERR(Qinq, "Error, add vlan dtag failed svlan =%d, cvlan=%d rv=%d", rule.svlan, rule.cvlan, status);
    else if (rule.svlan != 0)
        DAX_ERR(Qinq, "Error, add vlan dtag failed svlan =%d, rv=%d", rule.svlan, status);
    else
        DAX_ERR(Qinq, "Error, add vlan dtag failed cvlan =%#x, rv=%d", rule.cvlan, status);
}

// A member that fails does not keep the others, or the entries, from being set.
int add_on_group(const XlateTarget& target, BothTagsRequest& request, XlateDirection direction,
                 const BothTagsKind& kind)
{
    const net_device& group = target.device();
    Owned<VlanAgReplayRecord> record = new_replay_record(group, kind.type);
    if (!record)
        return -1;

    int status = 0;
    for_each_member(group, [&](const net_device& member) {
        if (direction == XlateDirection::Egress) {
            status |= enter_group_class(member, record->tgid);
        } else {
            status |= kind.set_key_types(member, group, request.flags, direction);
            ++record->call_count;
        }
        return 0;
    });
    TRY_SDK_AS(rv, status | kind.add(target, request, direction), Qinq, "rv %d bcmtgid %d", rv, record->tgid);

    record->direction = direction;
    record->flags = request.flags;
    record->return_id = request.return_id;
    const SdkSemaphoreGuard lock(vlan_map_ag.semaphore);
    vlan_map_ag.records.push_back(*record.release());
    return 0;
}

} // namespace

int XlateAddition::add(const XlateRule& rule, const bcm_vlan_action_set_t& action)
{
    return add_by(rule, [&] { return target.add(direction, rule, action); });
}

int XlateAddition::conclude(Owned<VlanXlateEntry> entry, const XlateRule& rule, int sdk_status)
{
    if (sdk_status < 0) {
        log_failed_add(rule, sdk_status);
        return kel_status_of(sdk_status);
    }
    *entry = {
        .place = {return_id, entry_count++}, .ifindex = target.device().ifindex, .direction = direction, .rule = rule};
    record_entry(std::move(entry));
    return 0;
}

int add_both_tags_entries(const XlateTarget& target, BothTagsRequest& request, XlateDirection direction,
                          int (*add_entries)(XlateAddition& addition, const BothTagsRequest& request, int key_type))
{
    TRY(take_return_id(request.return_id));
    const int key_type = vlan_translate_key_type_xform(request.flags, FlagLayout::WithPriorities);
    if (key_type == 0) {
        bcm_vlan_mapping_id_free(request.return_id);
        return refuse_key_type();
    }
    XlateAddition addition{target, direction, request.return_id};
    const int status = add_entries(addition, request, key_type);
    DAX_NOTICE(Qinq, "iReturnId=%d! rc=%d ", request.return_id, status);
    return status;
}

int add_both_tags(const net_device& dev, BothTagsRequest* request, XlateDirection direction, const BothTagsKind& kind)
{
    FAIL_IF(!request, Qinq, "Error, invalid para: NULL ");
    const std::optional<XlateTarget> target = XlateTarget::of(dev);
    if (!target)
        return 0;
    if (is_group(dev))
        return add_on_group(*target, *request, direction, kind);
    const int status = kind.set_key_types(dev, dev, request->flags, direction);
    return status | kind.add(*target, *request, direction);
}

int delete_both_tags(const net_device& dev, const BothTagsRequest* request, XlateDirection direction,
                     const BothTagsKind& kind)
{
    FAIL_IF(!request, Qinq, "Error, invalid para:NULL");
    const std::optional<XlateTarget> target = XlateTarget::of(dev);
    if (!target)
        return 0;
    TRY(kind.remove(*target, *request, direction));
    if (!is_group(dev))
        return 0;

    DAX_NOTICE(Qinq, "ag del bcmtgid %d", priv_of(dev)->group.tgid);
    const SdkSemaphoreGuard lock(vlan_map_ag.semaphore);
    remove_replay_record(vlan_map_ag.records.find([&](const VlanAgReplayRecord& record) {
        const bool has_return_id =
            record.type == ReplayType::SelectiveQinq || record.type == ReplayType::MappingBothTags;
        return has_return_id && record.return_id == request->return_id;
    }));
    return 0;
}

} // namespace dax
