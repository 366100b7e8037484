// QinQ: customer frames get a service tag. Basic, by priority, and selective.
//
// A customer's tag is a frame's inner one on a port with double tagging, and its outer one on any other port. So there
// are two forms of every ingress key.
#include "bcm_dax/vlan/xlate.h"
#include "common/undo.h"

namespace dax {

namespace {

constexpr auto none = bcmVlanActionNone;
constexpr auto add = bcmVlanActionAdd;
constexpr auto replace = bcmVlanActionReplace;
constexpr auto strip = bcmVlanActionDelete;

// Customer keys.

constexpr u32 priority_tagged = 0;

constexpr u32 cvlan_of(u32 listed)
{
    return listed == extra_list_member ? priority_tagged : listed;
}

constexpr u32 tag_of(u32 cvlan, u32 priority)
{
    return static_cast<u16>(cvlan | priority << vlan_priority_shift);
}

enum class KeyForm { Inner, Outer };

// The ingress keys that together match one kind of customer frame.
struct CustomerKeys {
    u32 tag;
    bool with_priority;
    u32 count;

    // Only a key with the priority can match VLAN 0, so that takes one for each priority.
    static constexpr CustomerKeys of_vlan(u32 cvlan)
    {
        return cvlan == priority_tagged ? CustomerKeys{cvlan, true, tag_priority_count} : CustomerKeys{cvlan, false, 1};
    }

    static constexpr CustomerKeys of_tag(u32 tag) { return {tag, true, 1}; }

    constexpr XlateRule key(KeyForm form, u32 number) const
    {
        const u32 value = tag_of(tag, number);
        if (form == KeyForm::Inner)
            return {with_priority ? bcmVlanTranslateKeyPortInnerTag : bcmVlanTranslateKeyPortInner, 0, value};
        return {with_priority ? bcmVlanTranslateKeyPortOuterTag : bcmVlanTranslateKeyPortOuter, value, 0};
    }
};

// The functions from here to the next heading answer with the SDK's result.

void take_keys_back(const XlateTarget& target, const CustomerKeys& keys, KeyForm form, u32 count)
{
    for (const u32 number : Range(0U, count))
        target.remove(XlateDirection::Ingress, keys.key(form, number));
}

// All or none.
int add_keys(const XlateTarget& target, const CustomerKeys& keys, KeyForm form, const bcm_vlan_action_set_t& action)
{
    for (const u32 number : Range(0U, keys.count)) {
        if (const int status = target.add(XlateDirection::Ingress, keys.key(form, number), action); status < 0) {
            take_keys_back(target, keys, form, number);
            return status;
        }
    }
    return 0;
}

// An inner customer tag only needs the service tag put in front of it.
int add_inner_form(const XlateTarget& target, const CustomerKeys& keys, u32 outer_vid, int priority)
{
    bcm_vlan_action_set_t action = new_tags(outer_vid, 0, priority);
    action.it_outer = add;
    return add_keys(target, keys, KeyForm::Inner, action);
}

// Follows add_inner_form, and takes that back if it fails.
int add_outer_form(const XlateTarget& target, const CustomerKeys& keys, const bcm_vlan_action_set_t& action)
{
    Undo take_inner_form_back([&] { take_keys_back(target, keys, KeyForm::Inner, keys.count); });
    TRY(add_keys(target, keys, KeyForm::Outer, action));
    take_inner_form_back.cancel();
    return 0;
}

// Both forms, though selective QinQ makes only one.
int delete_keys(const XlateTarget& target, const CustomerKeys& keys)
{
    int status = 0;
    for (const u32 number : Range(0U, keys.count)) {
        for (const KeyForm form : {KeyForm::Inner, KeyForm::Outer})
            status |= target.remove(XlateDirection::Ingress, keys.key(form, number));
    }
    return status;
}

// The action for an outer tag goes by whether the tag has a VLAN.
constexpr bcm_vlan_action_t& on_single_tag(bcm_vlan_action_set_t& action, u32 cvlan)
{
    return cvlan == priority_tagged ? action.ot_outer_prio : action.ot_outer;
}

constexpr bcm_vlan_action_t& on_inner_tag(bcm_vlan_action_set_t& action, u32 cvlan)
{
    return cvlan == priority_tagged ? action.it_inner_prio : action.it_inner;
}

// The customer's tag becomes the service tag, and a new inner tag takes its place.
constexpr void push_down(bcm_vlan_action_set_t& action, u32 cvlan)
{
    on_single_tag(action, cvlan) = replace;
    action.ot_inner = add;
}

CustomerKeys prepare_vlan_keys(const XlateTarget& target, u32 cvlan)
{
    if (cvlan == priority_tagged)
        set_key_types(target.device(), whole_tag_keys);
    return CustomerKeys::of_vlan(cvlan);
}

// Basic QinQ.

int program_basic(const XlateTarget& target, u32 cvlan, u32 outer_vid)
{
    const CustomerKeys keys = prepare_vlan_keys(target, cvlan);
    TRY(add_inner_form(target, keys, outer_vid, keep_priority));
    bcm_vlan_action_set_t action = new_tags(outer_vid, cvlan);
    action.dt_outer = add;
    if (is_family_1_or_2())
        on_single_tag(action, cvlan) = add;
    else
        push_down(action, cvlan);
    return add_outer_form(target, keys, action);
}

int add_basic_entries(XlateAddition& addition, const QinqRequest& request)
{
    TRY(set_key_types(addition.target.device(), normal_keys));
    return for_each_listed(request.cvlans, [&](u32 listed) {
        const u32 cvlan = cvlan_of(listed);
        return addition.add_by({.cvlan = cvlan, .outer_vlan = request.outer_vid},
                               [&] { return program_basic(addition.target, cvlan, request.outer_vid); });
    });
}

int unprogram_basic(const XlateTarget& target, XlateDirection, const XlateRule& rule)
{
    return delete_keys(target, CustomerKeys::of_vlan(rule.cvlan));
}

constexpr XlateKind<QinqRequest> basic_qinq{add_basic_entries, unprogram_basic};

// QinQ by priority.

int program_any_priority(const XlateTarget& target, const XlateRule& rule, int priority)
{
    const CustomerKeys keys = prepare_vlan_keys(target, rule.cvlan);
    // KEL is not told of a full table by this one entry.
    if (const int status = add_inner_form(target, keys, rule.outer_vlan, priority); status < 0)
        return rule.cvlan == priority_tagged ? status : BCM_E_INTERNAL;
    bcm_vlan_action_set_t action = new_tags(rule.outer_vlan, rule.cvlan, priority);
    push_down(action, rule.cvlan);
    return add_outer_form(target, keys, action);
}

int program_one_priority(const XlateTarget& target, const XlateRule& rule, int priority)
{
    const CustomerKeys keys = CustomerKeys::of_tag(rule.cvlan);
    const u32 cvlan = rule.cvlan & vlan_id_mask;
    TRY(add_inner_form(target, keys, rule.outer_vlan, priority));
    bcm_vlan_action_set_t action = new_tags(rule.outer_vlan, cvlan, priority);
    action.dt_outer = add;
    if (cvlan == priority_tagged)
        push_down(action, cvlan);
    else
        action.ot_outer = add;
    return add_outer_form(target, keys, action);
}

int add_cos_entries(XlateAddition& addition, const QinqCosRequest& request)
{
    const int key_type = vlan_translate_key_type_xform(request.flags, FlagLayout::WithPriorities);
    const bool by_tag = key_type == bcmVlanTranslateKeyPortInnerTag;
    if (!by_tag && key_type != bcmVlanTranslateKeyPortInner)
        return refuse_key_type();
    TRY(set_key_types(addition.target.device(), by_tag ? whole_tag_keys : normal_keys));

    const int priority = request.flags & xlate_flag::set_local_priority ? request.local_pri : keep_priority;
    const auto program = by_tag ? program_one_priority : program_any_priority;
    return for_each_listed(request.cvlans, [&](u32 listed) {
        const XlateRule rule{.key_type = key_type,
                             .cvlan = tag_of(cvlan_of(listed), by_tag ? request.ccos : 0),
                             .outer_vlan = request.outer_vid};
        return addition.add_by(rule, [&] { return program(addition.target, rule, priority); });
    });
}

int unprogram_customer_keys(const XlateTarget& target, XlateDirection, const XlateRule& rule)
{
    if (rule.key_type == bcmVlanTranslateKeyPortInner)
        return delete_keys(target, CustomerKeys::of_vlan(rule.cvlan));
    if (rule.key_type == bcmVlanTranslateKeyPortInnerTag)
        return delete_keys(target, CustomerKeys::of_tag(rule.cvlan));
    DAX_ERR(Qinq, "Error ingress key_type.");
    return 0;
}

constexpr XlateKind<QinqCosRequest> qinq_by_priority{add_cos_entries, unprogram_customer_keys};

// Selective QinQ: the customer keys put the service tag on at ingress, and the service keys take it off at egress.

constexpr int selective_priority(const BothTagsRequest& request, u32 cos, int otherwise = keep_priority)
{
    if (request.flags & xlate_flag::set_local_priority)
        return request.local_pri;
    return cos < tag_priority_count ? static_cast<int>(cos) : otherwise;
}

// What every action for a customer key starts from.
bcm_vlan_action_set_t service_tag(const BothTagsRequest& request, KeyForm form, u32 inner_vlan, int otherwise)
{
    bcm_vlan_action_set_t action =
        new_tags(request.outer_vid, inner_vlan, selective_priority(request, request.outer_cos, otherwise));
    if (has_packet_priority_actions() && form == KeyForm::Inner)
        action.it_outer_pkt_prio = add;
    else if (has_packet_priority_actions())
        action.dt_outer_pkt_prio = action.ot_outer_pkt_prio = replace;
    return action;
}

bcm_vlan_action_set_t action_for_cvlan(const BothTagsRequest& request, KeyForm form, u32 cvlan)
{
    const u32 inner_vlan = request.flags & xlate_flag::set_inner_vlan ? request.inner_vid : cvlan;
    const bcm_vlan_action_t inner_action = action_of(request.inner_mode);
    bcm_vlan_action_set_t action = service_tag(request, form, inner_vlan, keep_priority);
    if (form == KeyForm::Inner) {
        action.it_outer = action_of(request.outer_mode);
        on_inner_tag(action, cvlan) = inner_action;
    } else if (cvlan == priority_tagged && is_family_1_or_2()) {
        action.ot_outer = action.ot_outer_prio = replace;
        action.dt_outer = action.dt_outer_prio = add;
    } else {
        on_single_tag(action, cvlan) = replace;
        action.dt_outer = cvlan == priority_tagged ? none : add;
        action.ot_inner = inner_action == none || inner_action == replace ? add : none;
    }
    return action;
}

bcm_vlan_action_set_t action_for_ctag(const BothTagsRequest& request, KeyForm form, u32 cvlan)
{
    const int fallback_priority = form == KeyForm::Inner ? keep_priority : static_cast<int>(request.ccos);
    const bcm_vlan_action_t inner_action = action_of(request.inner_mode);
    bcm_vlan_action_set_t action = service_tag(request, form, request.inner_vid, fallback_priority);
    if (form == KeyForm::Inner) {
        action.it_outer = add;
        on_inner_tag(action, cvlan) = inner_action == add ? none : inner_action;
    } else if (inner_action == replace) {
        push_down(action, cvlan);
    } else if (inner_action == strip) {
        on_single_tag(action, cvlan) = replace;
        action.dt_outer = cvlan == priority_tagged ? none : replace;
    } else {
        on_single_tag(action, cvlan) = add;
        (cvlan == priority_tagged ? action.dt_outer_prio : action.dt_outer) = add;
    }
    return action;
}

constexpr XlateRule selective_rule(const BothTagsRequest& request, int key_type, u32 svlan, u32 cvlan)
{
    return {key_type, svlan, cvlan, request.outer_vid, request.inner_vid};
}

int add_customer_entries(XlateAddition& addition, const BothTagsRequest& request, int key_type)
{
    const KeyForm form = has_qinq(addition.target.device()) ? KeyForm::Inner : KeyForm::Outer;
    const bool by_tag = key_type == bcmVlanTranslateKeyPortInnerTag;
    return for_each_listed(request.cvlans, [&](u32 listed) {
        const u32 cvlan = cvlan_of(listed);
        const CustomerKeys keys =
            by_tag ? CustomerKeys::of_tag(tag_of(cvlan, request.ccos)) : CustomerKeys::of_vlan(cvlan);
        const bcm_vlan_action_set_t action = (by_tag ? action_for_ctag : action_for_cvlan)(request, form, cvlan);
        return addition.add_by(selective_rule(request, key_type, 0, keys.tag),
                               [&] { return add_keys(addition.target, keys, form, action); });
    });
}

// An egress key has no priority, so both key types make the same key.
int add_service_entries(XlateAddition& addition, const BothTagsRequest& request, int key_type)
{
    const bool sets_cos = (request.flags & xlate_flag::set_inner_cos) &&
                          (key_type == bcmVlanTranslateKeyPortOuterTag || has_packet_priority_actions());
    bcm_vlan_action_set_t action = requested_tags(request, selective_priority(request, request.inner_cos));
    action.ot_outer = action_of(request.outer_mode);
    action.ot_inner = action_of(request.inner_mode);
    if (sets_cos) {
        action.new_inner_pkt_prio = static_cast<u8>(action.priority);
        action.ot_inner_pkt_prio = add;
    }
    // For a frame that has two tags, trading the outer one for a new inner one comes down to rewriting it.
    if (action.ot_outer == strip && action.ot_inner == add) {
        action.new_outer_vlan = static_cast<u16>(request.inner_vid);
        action.dt_outer = replace;
        action.dt_outer_pkt_prio = sets_cos ? replace : none;
    }
    return for_each_listed(
        request.svlans, [&](u32 svlan) { return addition.add(selective_rule(request, key_type, svlan, 0), action); });
}

// The entry for the priority-tagged frames under the untag S-VLAN has the key of that setting's own egress entry.
bool shares_key_with_untag(const net_device& dev, const XlateRule& rule)
{
    const VlanWords& words = priv_of(dev)->vlan;
    return rule.key_type == bcmVlanTranslateKeyPortDouble && rule.cvlan == priority_tagged &&
           words.qinq_untag_outer != 0 && (words.qinq_untag_outer & vlan_id_mask) == rule.svlan &&
           words.qinq_def_cvlan == 0;
}

int add_double_entries(XlateAddition& addition, const BothTagsRequest& request)
{
    bcm_vlan_action_set_t action = requested_tags(request, selective_priority(request, request.inner_cos));
    action.dt_outer = action_of(request.outer_mode);
    action.dt_inner = action_of(request.inner_mode);
    if (request.flags & xlate_flag::set_inner_cos)
        action.dt_inner_prio = replace;
    if (has_packet_priority_actions()) {
        action.dt_inner_pkt_prio = replace;
        action.new_inner_pkt_prio = static_cast<u8>(request.inner_cos);
    }
    return for_each_pair(request.svlans, request.cvlans, [&](u32 svlan, u32 listed) {
        const XlateRule rule = selective_rule(request, bcmVlanTranslateKeyPortDouble, svlan, cvlan_of(listed));
        const bool untags = shares_key_with_untag(addition.target.device(), rule);
        if (untags)
            DAX_NOTICE(Qinq, "exist untag add-outer %d", svlan);
        action.ot_outer = untags ? strip : none;
        return addition.add(rule, action);
    });
}

int add_selective_entries(XlateAddition& addition, const BothTagsRequest& request, int key_type)
{
    DAX_WARN(Qinq, "Normal, key_type=%d", key_type);
    const bool at_ingress = addition.direction == XlateDirection::Ingress;
    if (key_type == bcmVlanTranslateKeyPortInnerTag || (key_type == bcmVlanTranslateKeyPortInner && at_ingress))
        return add_customer_entries(addition, request, key_type);

    if (key_type == bcmVlanTranslateKeyPortInner)
        DAX_WARN(Qinq, "egress not support yet line:%d", __LINE__);
    else if (at_ingress)
        DAX_WARN(Qinq, "ingress not support yet line:%d", __LINE__);
    else if (key_type == bcmVlanTranslateKeyPortDouble)
        return add_double_entries(addition, request);
    else
        return add_service_entries(addition, request, key_type);
    return 0;
}

int unprogram_selective(const XlateTarget& target, XlateDirection direction, const XlateRule& rule)
{
    if (direction == XlateDirection::Ingress || rule.key_type == bcmVlanTranslateKeyPortInnerTag)
        return unprogram_customer_keys(target, direction, rule);
    const int status = target.remove(direction, rule);
    if (shares_key_with_untag(target.device(), rule)) {
        const int reloaded = target.add(direction, rule, strip_single_tag);
        DAX_NOTICE(Qinq, "exist untag add-outer %d, reload rv=%d", rule.svlan, reloaded);
    }
    return status;
}

int bcm_dax_qinq_both_ap_add(const XlateTarget& target, BothTagsRequest& request, XlateDirection direction)
{
    using namespace xlate_flag;
    // No key has both VLANs and a priority, so the priority is let go.
    if (direction == XlateDirection::Egress &&
        (request.flags & ~(set_inner_vlan | set_inner_cos)) == (match_svlan | match_scos | match_cvlan))
        request.flags &= ~match_scos;
    return add_both_tags_entries(target, request, direction, add_selective_entries);
}

int bcm_dax_qinq_both_ap_del(const XlateTarget& target, const BothTagsRequest& request, XlateDirection direction)
{
    return delete_entries(target, direction, request.return_id, unprogram_selective);
}

int set_selective_key_types(const net_device& port, const net_device& owner, u32, XlateDirection direction)
{
    return bcm_dax_port_vtkey_type_set(port, has_qinq(owner), direction);
}

constexpr BothTagsKind selective_qinq{ReplayType::SelectiveQinq, set_selective_key_types, bcm_dax_qinq_both_ap_add,
                                      bcm_dax_qinq_both_ap_del};

} // namespace

int bcm_dax_qinq_add(const net_device& dev, QinqRequest* request)
{
    return add_on_port(dev, request, XlateDirection::None, basic_qinq);
}

int bcm_dax_qinq_del(const net_device& dev, const QinqRequest* request)
{
    return delete_on_port(dev, request, XlateDirection::None, basic_qinq);
}

int bcm_dax_qinq_cos_add(const net_device& dev, QinqCosRequest* request)
{
    FAIL_IF(request && (request->flags & xlate_flag::set_outer_cos), Qinq, "Error,  not support cos action");
    return add_on_port(dev, request, XlateDirection::None, qinq_by_priority);
}

int bcm_dax_qinq_cos_del(const net_device& dev, const QinqCosRequest* request)
{
    FAIL_IF(!request, Qinq, "Error, invalid para: NULL ");
    return delete_on_port(dev, request, XlateDirection::None, qinq_by_priority);
}

int bcm_dax_qinq_both_add(const net_device& dev, BothTagsRequest* request, XlateDirection direction)
{
    return add_both_tags(dev, request, direction, selective_qinq);
}

int bcm_dax_qinq_both_del(const net_device& dev, const BothTagsRequest* request, XlateDirection direction)
{
    return delete_both_tags(dev, request, direction, selective_qinq);
}

} // namespace dax
