// The untag S-VLAN and the default C-VLAN: the tags that a port's default action puts on the frames that no entry
// matches, and that an egress entry takes off again.
#include "bcm_dax/vlan/xlate.h"
#include "sdk/vlan_classify.h"

namespace dax {

namespace {

// An untag word carries the S-VLAN under vlan_id_mask and a priority from untag_priority_shift
// upwards. A word of 0 means that no untag S-VLAN is set.
constexpr u32 svlan_of(u32 untag)
{
    return untag & vlan_id_mask;
}

// The priority comes from the untag word if one is set and its priority is below
// tag_priority_count, otherwise from the port's own QoS setting. The cast to u16 drops the upper
// half of the word before the shift.
int priority_of(const dev_priv_t& port, u32 untag)
{
    const u32 priority = static_cast<u16>(untag) >> untag_priority_shift;
    return static_cast<int>(untag != 0 && priority < tag_priority_count ? priority : port.qos.qos_port_prio);
}

// Which of a setting's two halves a device has in the chips. A port of another stack member has neither.
struct Halves {
    bool default_action;
    std::optional<XlateTarget> egress;
};

// Empty if scope and device do not fit: a group goes only with SettingScope::Group, and a port
// never does. A member gets no egress half, because the group's own call makes the egress entry
// for the group as a whole.
std::optional<Halves> halves_of(const net_device& dev, SettingScope scope)
{
    if (is_group(dev) != (scope == SettingScope::Group))
        return {};
    return Halves{is_local_port(dev), scope == SettingScope::Member ? std::nullopt : XlateTarget::of(dev)};
}

// Answers with the SDK's result.
int set_default_action(const dev_priv_t& port, u32 svlan, std::optional<u32> cvlan, u32 untag)
{
    // Without a C-VLAN the 0 only fills the field, since ut_inner is set to Add below just when
    // there is one.
    bcm_vlan_action_set_t action = new_tags(svlan, cvlan.value_or(0), priority_of(port, untag));
    // Untagged frames and frames with only an inner tag have no S-VLAN yet, so they get one.
    // Frames that come with an outer tag have only its priority replaced here.
    action.ut_outer = action.it_outer = bcmVlanActionAdd;
    action.dt_outer_prio = action.ot_outer_prio = bcmVlanActionReplace;
    if (cvlan)
        action.ut_inner = bcmVlanActionAdd;
    if (has_packet_priority_actions())
        action.ut_outer_pkt_prio = action.it_outer_pkt_prio = bcmVlanActionAdd;
    return bcm_vlan_port_default_action_set(port.swi_unit, port.swi_port, &action);
}

// The action has overwritten the port's VLAN.
int delete_default_action(const net_device& dev)
{
    const dev_priv_t& port = *priv_of(dev);
    // Both SDK calls run even if the first fails, and the OR of their results stays negative if
    // either was.
    const int status = bcm_vlan_port_default_action_delete(port.swi_unit, port.swi_port);
    TRY_SDK(status | bcm_port_untagged_vlan_set(port.swi_unit, port.swi_port, port.vlan.pvid), Qinq,
            "Del vlan_port_default_action failed! ifindex = %d, return:%d", dev.ifindex, rv);
    return 0;
}

// For an entry whose key names both the S-VLAN and the default C-VLAN: a double-tagged frame loses
// both tags, a frame with an outer tag alone loses that one.
constexpr bcm_vlan_action_set_t strip_both_tags{.priority = keep_priority,
                                                .dt_outer = bcmVlanActionDelete,
                                                .dt_inner = bcmVlanActionDelete,
                                                .ot_outer = bcmVlanActionDelete};

// Selective QinQ's entry for the priority-tagged frames under the untag S-VLAN has the same key as the setting's.
constexpr bcm_vlan_action_set_t strip_over_priority_tag{.priority = keep_priority, .dt_outer = bcmVlanActionDelete};

// With a default C-VLAN the entry's key holds that C-VLAN too. Without one the key is the S-VLAN
// and 0, which selective QinQ may share, so the one entry must then do the work of both:
// strip_single_tag, plus the removal of the outer tag from double-tagged frames.
bcm_vlan_action_set_t untag_egress_action(const net_device& dev, u32 svlan)
{
    if (priv_of(dev)->vlan.qinq_def_cvlan != 0)
        return strip_both_tags;
    bcm_vlan_action_set_t action = strip_single_tag;
    if (bcm_qinq_priority_tagged_check(dev, svlan))
        action.dt_outer = strip_over_priority_tag.dt_outer;
    return action;
}

// The key of an egress entry; cvlan is 0 where the entry names only the S-VLAN.
struct VlanPair {
    u32 svlan;
    u32 cvlan;
};

// Which of the two keys has the entry depends on the order in which the settings came.
int delete_egress_entries(const XlateTarget& target, VlanPair one, VlanPair other)
{
    // With PVID 10, a default C-VLAN of 100 makes the key 10/100; an untag S-VLAN of 20 set
    // afterwards adds 20/100. In the other order the keys are 20/0 and then 20/100. Both
    // candidates are therefore deleted, and one that is not found is no error.
    int status = target.delete_egress(one.svlan, one.cvlan);
    status |= target.delete_egress(other.svlan, other.cvlan);
    FAIL_IF(status != 0 && status != BCM_E_NOT_FOUND, Qinq,
            "Del vlan_translate_egress_action failed! ifindex = %d, return:%d", target.device().ifindex, status);
    return 0;
}

// One of the two settings, whose `Value` a group keeps in its one replay record.
template<typename Value>
struct DefaultTag {
    ReplayType type;
    Value VlanAgReplayRecord::*kept;
};

constexpr DefaultTag<DefaultCvlanRequest> default_cvlan{ReplayType::DefaultCvlan, &VlanAgReplayRecord::default_cvlan};
constexpr DefaultTag<u32> untag_svlan{ReplayType::Untag, &VlanAgReplayRecord::value};

// A port is set directly. For a group, `set` first runs on the members, which also enter the
// group's class, then on the group itself, and last the value is recorded for ports that join
// later. `record_of_dev` must be the record of `dev`, as the class number is read from it.
template<typename Value, typename Set>
int set_default_tag(net_device& dev, const dev_priv_t& record_of_dev, const DefaultTag<Value>& setting,
                    const Value& value, Set set)
{
    if (!is_group(dev))
        return set(dev, value, SettingScope::Port);

    const u32 tgid = record_of_dev.group.tgid;
    TRY(apply_to_members(dev, [&](net_device& member) {
        const int status = set(member, value, SettingScope::Member);
        return status | enter_group_class(member, tgid);
    }));
    TRY_SDK_AS(rv, set(dev, value, SettingScope::Group), Qinq, "rv %d bcmtgid %d", rv, tgid);

    // Taken only for the record, and held from the search to the last write, so that a joining
    // port cannot be replayed a half-made record.
    const SdkSemaphoreGuard lock(vlan_map_ag.semaphore);
    // A record that exists is overwritten and keeps its place in the replay order; only a new one
    // goes to the end.
    VlanAgReplayRecord* record = find_replay_record(dev, setting.type);
    if (record) {
        DAX_NOTICE(Qinq, " find TRUE");
    } else {
        record = new_replay_record(dev, setting.type).release();
        if (!record)
            return -1;
        // The list takes the record over from the released owner; remove_replay_record destroys it
        // later.
        vlan_map_ag.records.push_back(*record);
    }
    record->*setting.kept = value;
    return 0;
}

// The members stay in the group's class, which other entries may need. -1 for a device without a record, which
// `remove` reads.
template<typename Value, typename Remove>
int delete_default_tag(net_device& dev, const DefaultTag<Value>& setting, const Value& value, Remove remove)
{
    if (!priv_of(dev))
        return -1;
    if (!is_group(dev))
        return remove(dev, value, SettingScope::Port);

    // Members first, then the group, and the record last: if one of them fails, the record stays.
    TRY(apply_to_members(dev, [&](net_device& member) { return remove(member, value, SettingScope::Member); }));
    const int status = remove(dev, value, SettingScope::Group);
    if (status < 0)
        return status;
    // The semaphore may be taken only after `remove`. For a group, `remove` may make the other
    // default tag again, and that goes through set_default_tag, which takes the same semaphore.
    const SdkSemaphoreGuard lock(vlan_map_ag.semaphore);
    // There may be no record, which remove_replay_record accepts.
    remove_replay_record(find_replay_record(dev, setting.type));
    DAX_NOTICE(Qinq, " memory free succes rv %d", status);
    return 0;
}

} // namespace

int bcm_dax_port_def_vlan_ap_set(net_device& dev, const DefaultCvlanRequest& request, SettingScope scope)
{
    const std::optional<Halves> halves = halves_of(dev, scope);
    if (!halves)
        return -1;
    dev_priv_t& port = *priv_of(dev);
    const u32 untag = port.vlan.qinq_untag_outer;
    // An untag S-VLAN takes precedence over the PVID: with untag 20, PVID 10 and C-VLAN 100 the
    // tags are 20 and 100, and the egress key is the same pair.
    const u32 svlan = untag != 0 ? svlan_of(untag) : request.pvid;
    if (halves->default_action)
        TRY_SDK(set_default_action(port, svlan, request.def_cvlan, untag), Qinq,
                "Set vlan_port_default_action failed! ifindex = %d, return:%d", dev.ifindex, rv);
    if (halves->egress)
        TRY_SDK(halves->egress->add_egress(svlan, request.def_cvlan, strip_both_tags), Qinq,
                "Set vlan_translate_egress_action failed! ifindex = %d, return:%d", dev.ifindex, rv);
    // Stored only after the chips have taken the halves that apply, because the untag setting
    // builds its own action and key from this value.
    port.vlan.qinq_def_cvlan = request.def_cvlan;
    return 0;
}

int bcm_dax_port_def_vlan_ap_del(net_device& dev, const DefaultCvlanRequest& request, SettingScope scope)
{
    const std::optional<Halves> halves = halves_of(dev, scope);
    if (!halves)
        return -1;
    dev_priv_t& port = *priv_of(dev);
    VlanWords& words = port.vlan;
    if (halves->default_action)
        TRY(delete_default_action(dev));
    // Cleared before the untag S-VLAN is made again below. Otherwise that call would still build
    // its entry with the deleted C-VLAN and strip both tags.
    words.qinq_def_cvlan = 0;
    // A member is done here. If the untag S-VLAN remains, the group's call makes it again for the
    // members as well.
    if (!halves->egress)
        return 0;

    const u32 untag = words.qinq_untag_outer;
    TRY(delete_egress_entries(*halves->egress, {svlan_of(untag), request.def_cvlan},
                              {request.pvid, request.def_cvlan}));
    // The two settings share the port's one default action, which is now deleted, so the one that
    // remains has to be written afresh.
    if (untag != 0)
        TRY_SDK(bcm_dax_qinq_untag_set(dev, port, untag), Qinq, "Error, bcm_dax_qinq_untag_set failed! rv = %d", rv);
    return 0;
}

int bcm_dax_qinq_untag_ap_set(net_device& dev, u32 untag, SettingScope scope)
{
    const std::optional<Halves> halves = halves_of(dev, scope);
    if (!halves)
        return -1;
    dev_priv_t& port = *priv_of(dev);
    const u32 svlan = svlan_of(untag);
    const u32 cvlan = port.vlan.qinq_def_cvlan;
    int status = 0;
    // A stored C-VLAN of 0 means none, and has to become an empty optional lest an inner tag with
    // VLAN 0 be added.
    if (halves->default_action)
        status = set_default_action(port, svlan, cvlan != 0 ? std::optional(cvlan) : std::nullopt, untag);
    if (halves->egress && status >= 0)
        status = halves->egress->add_egress(svlan, cvlan, untag_egress_action(dev, svlan));
    FAIL_IF(status < 0, Qinq, "Set port_def_vlan_action failed! ifindex = %d, return:%d", dev.ifindex, status);
    // The whole word is kept, priority included, since bcm_dax_port_def_vlan_ap_set reads both
    // parts from it.
    port.vlan.qinq_untag_outer = untag;
    return 0;
}

int bcm_dax_qinq_untag_ap_del(net_device& dev, u32 untag, SettingScope scope)
{
    const std::optional<Halves> halves = halves_of(dev, scope);
    if (!halves)
        return -1;
    dev_priv_t& port = *priv_of(dev);
    VlanWords& words = port.vlan;
    if (halves->default_action)
        TRY(delete_default_action(dev));
    // Cleared first, so that a default C-VLAN made again below falls back to the PVID as its
    // S-VLAN.
    words.qinq_untag_outer = 0;
    if (!halves->egress)
        return 0;

    const u32 svlan = svlan_of(untag);
    const u32 cvlan = words.qinq_def_cvlan;
    // Selective QinQ still needs the entry under this key, so it is overwritten with that
    // feature's own action instead of being deleted.
    if (cvlan == 0 && bcm_qinq_priority_tagged_check(dev, svlan)) {
        TRY_SDK(halves->egress->add_egress(svlan, 0, strip_over_priority_tag), Qinq,
                "Error, reload priority tagged egress action failed! return:%d", rv);
        return 0;
    }
    // Without a C-VLAN both keys are the same, and the second delete just finds nothing.
    TRY(delete_egress_entries(*halves->egress, {svlan, 0}, {svlan, cvlan}));
    if (cvlan != 0)
        TRY_SDK(bcm_dax_port_def_vlan_set(dev, port, {words.pvid, cvlan}), Qinq,
                "Error, bcm_dax_port_def_vlan_set failed! rv = %d", rv);
    return 0;
}

int bcm_dax_port_def_vlan_set(net_device& dev, dev_priv_t& port, const DefaultCvlanRequest& request)
{
    TRY(set_default_tag(dev, port, default_cvlan, request, bcm_dax_port_def_vlan_ap_set));
    // A group's PVID has to be remembered here, because bcm_dax_qinq_untag_ap_del reads it to make
    // the default C-VLAN again.
    if (is_group(dev))
        port.vlan.pvid = request.pvid;
    return 0;
}

int bcm_dax_port_def_vlan_del(net_device& dev, const DefaultCvlanRequest& request)
{
    return delete_default_tag(dev, default_cvlan, request, bcm_dax_port_def_vlan_ap_del);
}

int bcm_dax_qinq_untag_set(net_device& dev, const dev_priv_t& port, u32 untag)
{
    return set_default_tag(dev, port, untag_svlan, untag, bcm_dax_qinq_untag_ap_set);
}

int bcm_dax_qinq_untag_del(net_device& dev, u32 untag)
{
    return delete_default_tag(dev, untag_svlan, untag, bcm_dax_qinq_untag_ap_del);
}

} // namespace dax
