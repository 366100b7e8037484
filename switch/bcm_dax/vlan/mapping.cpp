// VLAN mapping: one or both tags are rewritten. Plain, by priority, and with both tags.
#include "bcm_dax/vlan/xlate.h"

namespace dax {

namespace {

// Puts what a frame is matched by, the key type and VLANs, next to the VLANs that it is given.
// `cvlan` stays 0 for a key that has only the S-VLAN.
template<typename Request>
constexpr XlateRule mapping_rule(const Request& request, int key_type, u32 svlan, u32 cvlan = 0)
{
    return {key_type, svlan, cvlan, request.outer_vid, request.inner_vid};
}

// All the pairs share one action; only the key differs from entry to entry.
template<typename Request>
int add_pairs(XlateAddition& addition, const Request& request, const bcm_vlan_action_set_t& action)
{
    return for_each_pair(request.svlans, request.cvlans, [&](u32 svlan, u32 cvlan) {
        return addition.add(mapping_rule(request, bcmVlanTranslateKeyPortDouble, svlan, cvlan), action);
    });
}

// Fits target.remove to the callback that the delete paths expect. It serves the two kinds of
// mapping whose entries are all made through addition.add.
int unprogram_one_entry(const XlateTarget& target, XlateDirection direction, const XlateRule& rule)
{
    return target.remove(direction, rule);
}

// For the two kinds that know only ports. They cannot map by the customer VLAN alone, which only ingress refuses.
int prepare_port(const XlateAddition& addition, int key_type)
{
    const net_device& port = addition.target.device();
    const bool at_ingress = addition.direction == XlateDirection::Ingress;
    // Both of the port's ingress lookups use the key of inner and outer VLAN together.
    constexpr KeyTypes both_vlans_twice{TR_VLXLT_HASH_KEY_TYPE_IVID_OVID, TR_VLXLT_HASH_KEY_TYPE_IVID_OVID};
    switch (key_type) {
    // Lookup keys are chosen per port for ingress only, so egress has nothing to prepare.
    case bcmVlanTranslateKeyPortOuter: return at_ingress ? set_key_types(port, normal_keys) : 0;
    case bcmVlanTranslateKeyPortDouble: return at_ingress ? set_key_types(port, both_vlans_twice) : 0;
    case bcmVlanTranslateKeyPortInner: return at_ingress ? refuse_key_type() : 0;
    default: return refuse_key_type();
    }
}

// Plain mapping.

int add_plain_entries(XlateAddition& addition, const VlanMappingRequest& request)
{
    const int key_type = vlan_translate_key_type_xform(request.flags, FlagLayout::Plain);
    // The port must look up by this key type before an entry of that type can match, so this
    // precedes the additions.
    TRY(prepare_port(addition, key_type));

    bcm_vlan_action_set_t action = new_tags(request.outer_vid, request.inner_vid);
    action.dt_outer = action_of(request.outer_mode);
    action.dt_inner = action_of(request.inner_mode);
    // Keys other than S-VLAN alone end here. The inner key gets this far only at egress, and makes
    // no entry.
    if (key_type != bcmVlanTranslateKeyPortOuter)
        return key_type == bcmVlanTranslateKeyPortDouble ? add_pairs(addition, request, action) : 0;

    // A key with the S-VLAN alone also matches frames that have no inner tag, so their outer tag
    // needs the same action as that of double-tagged frames.
    action.ot_outer = action.dt_outer;
    return for_each_listed(request.svlans, [&](u32 svlan) {
        const XlateRule rule{.key_type = key_type, .svlan = svlan, .outer_vlan = request.outer_vid};
        if (addition.direction == XlateDirection::Egress)
            return addition.add(rule, action);
        // Ingress uses the SDK's simple call, which takes just the old and the new outer VLAN;
        // `action` with its inner tag is used at egress only. unprogram_plain has to make the same
        // distinction.
        return addition.add_by(rule, [&] {
            return bcmx_vlan_translate_add(addition.target.gport(), static_cast<u16>(svlan), action.new_outer_vlan,
                                           keep_priority);
        });
    });
}

int unprogram_plain(const XlateTarget& target, XlateDirection direction, const XlateRule& rule)
{
    // Has to mirror add_plain_entries: an entry made with bcmx_vlan_translate_add is deleted by
    // its own call, the others through the target.
    if (rule.key_type == bcmVlanTranslateKeyPortOuter && direction == XlateDirection::Ingress)
        return bcmx_vlan_translate_delete(target.gport(), static_cast<u16>(rule.svlan));
    const bool is_mapping =
        rule.key_type == bcmVlanTranslateKeyPortOuter || rule.key_type == bcmVlanTranslateKeyPortDouble;
    // For any other key type no entry was made, so there is nothing to remove and the answer is 0.
    return is_mapping ? target.remove(direction, rule) : 0;
}

constexpr XlateKind<VlanMappingRequest> plain_mapping{add_plain_entries, unprogram_plain};

// Mapping by priority, which for all its name neither matches nor rewrites one.

int add_cos_entries(XlateAddition& addition, const VlanMappingCosRequest& request)
{
    const int key_type = vlan_translate_key_type_xform(request.flags, FlagLayout::WithPriorities);
    TRY(prepare_port(addition, key_type));
    // Only egress comes this far with the inner key, as prepare_port refuses it at ingress. No
    // entry is made.
    if (key_type == bcmVlanTranslateKeyPortInner)
        return 0;

    const bool by_svlan = key_type == bcmVlanTranslateKeyPortOuter;
    bcm_vlan_action_set_t action = new_tags(request.outer_vid, request.inner_vid, 0);
    // A tag is touched only if its flag is set. Frames with a single tag can match only when the
    // key is the S-VLAN alone, so just then they get an action: the outer tag is replaced, and the
    // missing inner one is added.
    if (request.flags & xlate_flag::set_outer_vlan) {
        action.dt_outer = bcmVlanActionReplace;
        action.ot_outer = by_svlan ? bcmVlanActionReplace : bcmVlanActionNone;
    }
    if (request.flags & xlate_flag::set_inner_vlan) {
        action.dt_inner = bcmVlanActionReplace;
        action.ot_inner = by_svlan ? bcmVlanActionAdd : bcmVlanActionNone;
    }
    // S-VLANs 10 and 20 with C-VLANs 100, 101 and 102 make six entries if the key has both VLANs,
    // from 10/100 to 20/102. By S-VLAN alone they make two, with a C-VLAN of 0, and the C-VLAN
    // list is not read.
    return for_each_listed(request.svlans, [&](u32 svlan) {
        const auto add = [&](u32 cvlan) { return addition.add(mapping_rule(request, key_type, svlan, cvlan), action); };
        return by_svlan ? add(0) : for_each_listed(request.cvlans, add);
    });
}

constexpr XlateKind<VlanMappingCosRequest> mapping_by_priority{add_cos_entries, unprogram_one_entry};

// Mapping with both tags.

constexpr int mapped_priority(const BothTagsRequest& request)
{
    // The first flag that is set decides: local priority, then outer CoS, then inner CoS. With an
    // outer CoS of 5 and an inner CoS of 3 both set, the result is 5; with no flag the frame keeps
    // its priority.
    if (request.flags & xlate_flag::set_local_priority)
        return request.local_pri;
    if (request.flags & xlate_flag::set_outer_cos)
        return static_cast<int>(request.outer_cos);
    return request.flags & xlate_flag::set_inner_cos ? static_cast<int>(request.inner_cos) : keep_priority;
}

// `action` is a copy, so the changes for single-tagged frames stay out of the caller's.
int add_by_outer_vlan(XlateAddition& addition, const BothTagsRequest& request, bcm_vlan_action_set_t action)
{
    action.ot_outer = action.dt_outer;
    action.ot_inner = action.dt_inner;
    // Under QinQ a frame's only tag counts as its inner one, and has to be made the outer one.
    const bool as_inner_tag = addition.direction == XlateDirection::Ingress && has_qinq(addition.target.device());
    if (as_inner_tag) {
        // Adding the outer tag and deleting the inner one leaves the frame with one tag, now in
        // the outer place.
        action.it_outer = bcmVlanActionAdd;
        action.it_inner = bcmVlanActionDelete;
    }
    return for_each_listed(request.svlans, [&](u32 svlan) {
        // The listed S-VLAN moves into the key's C-VLAN field for such frames: 20 is looked up as
        // inner VLAN 20 with an S-VLAN of 0, instead of as outer VLAN 20.
        return addition.add(as_inner_tag ? mapping_rule(request, bcmVlanTranslateKeyPortInner, 0, svlan)
                                         : mapping_rule(request, bcmVlanTranslateKeyPortOuter, svlan),
                            action);
    });
}

int add_both_entries(XlateAddition& addition, const BothTagsRequest& request, int key_type)
{
    bcm_vlan_action_set_t action = requested_tags(request, mapped_priority(request));
    action.dt_outer = action_of(request.outer_mode);
    action.dt_inner = action_of(request.inner_mode);
    switch (key_type) {
    case bcmVlanTranslateKeyPortOuter: return add_by_outer_vlan(addition, request, action);
    case bcmVlanTranslateKeyPortDouble: return add_pairs(addition, request, action);
    // Any other key type is only logged: the answer is 0 and no entry is made.
    default: DAX_WARN(Qinq, "key_type %d not support yet line", key_type); return 0;
    }
}

int bcm_dax_vlan_mapping_both_ap_add(const XlateTarget& target, BothTagsRequest& request, XlateDirection direction)
{
    return add_both_tags_entries(target, request, direction, add_both_entries);
}

// The entries are found by return_id; the VLAN lists in the request are not consulted.
int bcm_dax_vlan_mapping_both_ap_del(const XlateTarget& target, const BothTagsRequest& request,
                                     XlateDirection direction)
{
    return delete_entries(target, direction, request.return_id, unprogram_one_entry);
}

// The second device is part of the callback's signature and is not needed here, since the key
// types follow from the flags alone. give_setting makes the same call with a record's flags for a
// port that joins later.
int set_mapping_key_types(const net_device& port, const net_device&, u32 flags, XlateDirection direction)
{
    return bcm_dax_port_vm_vtkey_type_set(port, flags, direction);
}

// The replay type ties these entries to the MappingBothTags cases in the group replay, so that
// members which come and go are handled too.
constexpr BothTagsKind mapping_with_both_tags{ReplayType::MappingBothTags, set_mapping_key_types,
                                              bcm_dax_vlan_mapping_both_ap_add, bcm_dax_vlan_mapping_both_ap_del};

} // namespace

int bcm_dax_vlan_mapping_add(const net_device& dev, VlanMappingRequest* request, XlateDirection direction)
{
    return add_on_port(dev, request, direction, plain_mapping);
}

int bcm_dax_vlan_mapping_del(const net_device& dev, const VlanMappingRequest* request, XlateDirection direction)
{
    return delete_on_port(dev, request, direction, plain_mapping);
}

int bcm_dax_vlan_mapping_cos_add(const net_device& dev, VlanMappingCosRequest* request, XlateDirection direction)
{
    using namespace xlate_flag;
    // A null request counts as having no flags, so it passes both checks and is left to
    // add_on_port.
    const u32 flags = request ? request->flags : 0;
    // Both checks come before anything is programmed, so a request that asks for a priority leaves
    // the chips unchanged.
    FAIL_IF(flags & (set_outer_cos | set_inner_cos), Qinq, "Error,  not support cos action");
    FAIL_IF(flags & (match_scos | match_ccos), Qinq, "Error, flags %#lx match a priority", flags);
    return add_on_port(dev, request, direction, mapping_by_priority);
}

int bcm_dax_vlan_mapping_cos_del(const net_device& dev, const VlanMappingCosRequest* request, XlateDirection direction)
{
    return delete_on_port(dev, request, direction, mapping_by_priority);
}

int bcm_dax_vlan_mapping_both_add(const net_device& dev, BothTagsRequest* request, XlateDirection direction)
{
    return add_both_tags(dev, request, direction, mapping_with_both_tags);
}

int bcm_dax_vlan_mapping_both_del(const net_device& dev, const BothTagsRequest* request, XlateDirection direction)
{
    return delete_both_tags(dev, request, direction, mapping_with_both_tags);
}

} // namespace dax
