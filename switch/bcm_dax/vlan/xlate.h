// What the files of QinQ and VLAN translation share.
//
// There are three semaphores: for the translate entries and return IDs, for the replay records, and for N:1
// translation. Nobody holds two of them at once, and none is recursive.
#pragma once

#include "bcm_dax/vlan/internal.h"
#include "common/index.h"
#include "common/list.h"
#include "common/lock.h"
#include "common/memory.h"
#include "common/wire.h"
#include "sdk/vlan_translate.h"

namespace dax {

// Each sets up its semaphore.
int xlate_registry_init();
int replay_init();
int nto1_init();

constexpr bool is_sdk_error(int status)
{
    return status >= BCM_E_LOWEST && status < 0;
}

constexpr int kel_status_of(int sdk_status)
{
    if (sdk_status == BCM_E_FULL)
        return xlate_table_full;
    return is_sdk_error(sdk_status) ? -1 : sdk_status;
}

// Chips that have VLAN virtual ports, and whose actions can put a tag in front of an outer one.
inline bool is_family_1_or_2()
{
    return g_iVlanChipType == ChipFamily::Bcm56334 || g_iVlanChipType == ChipFamily::Bcm56860;
}

// Chips whose actions must also say what becomes of a tag's priority.
inline bool has_packet_priority_actions()
{
    return g_iVlanChipType == ChipFamily::Bcm56860;
}

inline bool has_qinq(const net_device& dev)
{
    return priv_of(dev)->vlan.qinq_enable == kel_enabled;
}

// Return IDs (xlate_registry.cpp). They take the semaphore of the entries themselves.

inline constexpr int no_return_id = -1;

// 1 to 32768, or no_return_id.
int bcm_vlan_mapping_id_create();
// An ID that is not in use is no error.
int bcm_vlan_mapping_id_free(int return_id);

// The same with the handlers' complaint; `return_id` is written only on success.
int take_return_id(s32& return_id);

// Translate entries (xlate_registry.cpp).

// What the one to sixteen SDK entries of one VLAN, or one pair of VLANs, match and write.
struct XlateRule {
    int key_type = 0; // 0 for basic QinQ
    u32 svlan = 0;
    u32 cvlan = 0; // with a key that has the priority, the whole tag
    u32 outer_vlan = 0;
    u32 inner_vlan = 0;
};

// A request's entries are numbered from 0, so that its delete finds them one by one without a search. That delete
// counts up from 0 and stops at the first number that has no entry, so the numbers of a return ID must have no gap:
// only `XlateAddition` numbers entries, in the order in which it records them, and entries go only all together
// (`delete_entries`) or as the single entry of their ID (`delete_single_entry`). Whatever takes out one entry of
// several must number the rest again, or those after the gap stay for ever.
struct XlatePlace {
    int return_id;
    u32 ordinal;

    bool operator==(const XlatePlace&) const = default;
};

struct VlanXlateEntry {
    IndexLink<VlanXlateEntry> index_link;
    IndexLink<VlanXlateEntry> egress_link;
    XlatePlace place;
    u32 ifindex;
    XlateDirection direction;
    XlateRule rule;
};

void record_entry(Owned<VlanXlateEntry> entry);

// Whether there is an egress entry for the priority-tagged customer frames under this S-VLAN.
bool bcm_qinq_priority_tagged_check(const net_device& dev, u32 svlan);

// A port or group, as the translate tables know it (xlate_target.cpp). All members answer with the SDK's result.
class XlateTarget {
public:
    // None for a device that is not a local port.
    static std::optional<XlateTarget> of_port(const net_device& dev);
    // None for a device that is neither that nor a group.
    static std::optional<XlateTarget> of(const net_device& dev);

    const net_device& device() const { return *m_dev; }
    bcm_gport_t gport() const { return m_gport; }

    int add_egress(u32 svlan, u32 cvlan, const bcm_vlan_action_set_t& action) const;
    int delete_egress(u32 svlan, u32 cvlan) const;

    // The one SDK entry whose key is the rule's.
    int add(XlateDirection direction, const XlateRule& rule, const bcm_vlan_action_set_t& action) const;
    int remove(XlateDirection direction, const XlateRule& rule) const;

private:
    XlateTarget(const net_device& dev, bcm_gport_t gport, int port_class)
        : m_dev(&dev), m_gport(gport), m_port_class(port_class)
    {
    }

    const net_device* m_dev;
    bcm_gport_t m_gport;
    int m_port_class;
};

// Takes one entry out of the chips, and answers with the SDK's result.
using Unprogram = int (*)(const XlateTarget& target, XlateDirection direction, const XlateRule& rule);

// Forgets every entry of the return ID, whatever the SDK answers, and releases the ID.
int delete_entries(const XlateTarget& target, XlateDirection direction, int return_id, Unprogram unprogram);
// For an ID that has one ingress entry: both stay if the SDK refuses.
int delete_single_entry(const XlateTarget& target, u32 ifindex, int return_id);

// The making of one request's entries. Results are KEL's.
struct XlateAddition {
    XlateTarget target;
    XlateDirection direction;
    int return_id;
    u32 entry_count = 0;

    // `program` answers with the SDK's result, and leaves nothing in the chips if that is a failure.
    template<typename Program>
    int add_by(const XlateRule& rule, Program program)
    {
        Owned<VlanXlateEntry> entry = allocate<VlanXlateEntry>(Tag::Vlan);
        FAIL_IF(!entry, Qinq, "Error, invalid pNode ");
        return conclude(std::move(entry), rule, program());
    }

    // For a rule that is one SDK entry.
    int add(const XlateRule& rule, const bcm_vlan_action_set_t& action);

    int conclude(Owned<VlanXlateEntry> entry, const XlateRule& rule, int sdk_status);
};

// A port's key types and egress class (xlate_target.cpp).

// What a port's two ingress lookups go by.
struct KeyTypes {
    int first;
    int second;
};

inline constexpr KeyTypes normal_keys{TR_VLXLT_HASH_KEY_TYPE_OVID, TR_VLXLT_HASH_KEY_TYPE_IVID};
inline constexpr KeyTypes whole_tag_keys{TR_VLXLT_HASH_KEY_TYPE_OTAG, TR_VLXLT_HASH_KEY_TYPE_ITAG};

int set_key_types(const net_device& port, KeyTypes types);

// These three act on local ports at ingress, and answer 0 otherwise.
int bcm_dax_port_vtkey_type_set(const net_device& dev, bool qinq, XlateDirection direction);
int bcm_dax_port_vm_vtkey_type_set(const net_device& dev, u32 flags, XlateDirection direction);
int bcm_dax_port_vtkey_type_restore(const net_device& dev, XlateDirection direction);

enum class FlagLayout { Plain, WithPriorities };

// The SDK's key type for KEL's flags; 0 if they name none.
int vlan_translate_key_type_xform(u32 flags, FlagLayout layout);
int refuse_key_type();

// Egress entries go by class: a port's own number, or the class of its group. Both answer with the SDK's result.
int enter_group_class(const net_device& port, u32 tgid);
int leave_group_class(const net_device& port);

// The settings of one port, as a group's members get them (qinq_settings.cpp, default_tags.cpp).

// A group has the egress entry, and its members have the default action.
enum class SettingScope { Port = 1, Member = 2, Group = 3 };

int bcm_dax_qinq_ap_enable(net_device& dev, u32 state);
int bcm_dax_port_vt_miss_ap_drop(net_device& dev, u32 state);
int bcm_dax_port_def_vlan_ap_set(net_device& dev, const DefaultCvlanRequest& request, SettingScope scope);
int bcm_dax_port_def_vlan_ap_del(net_device& dev, const DefaultCvlanRequest& request, SettingScope scope);
int bcm_dax_qinq_untag_ap_set(net_device& dev, u32 untag, SettingScope scope);
int bcm_dax_qinq_untag_ap_del(net_device& dev, u32 untag, SettingScope scope);
int bcm_dax_port_qinq_ether_ap_set(const QinqEthertypeRequest* request);
int bcm_dax_port_qinq_ether_ap_del(const QinqEthertypeRequest* request);

// As for_each_member, with a line in the log for the member that fails.
template<typename Apply>
int apply_to_members(const net_device& group, Apply apply)
{
    return for_each_member(group, [&](net_device& member) {
        TRY_SDK_AS(rv, apply(member), Qinq, "rv %d bcmtgid %d unit %d port %d", rv, priv_of(group)->group.tgid,
                   priv_of(member)->swi_unit, priv_of(member)->swi_port);
        return 0;
    });
}

// Replay records (group_replay.cpp): what has been set on a group, for the ports that join it later.

enum class ReplayType : u8 {
    QinqEnable = 1,
    SelectiveQinq,
    MappingBothTags,
    Untag,
    Ethertype,
    MissDrop,
    DefaultCvlan,
    Trust,
};

struct VlanAgReplayRecord {
    ListLink<VlanAgReplayRecord> link;
    u32 ifindex;
    u32 tgid;
    ReplayType type;
    u32 value; // the state, the mode or the untag value
    DefaultCvlanRequest default_cvlan;
    QinqEthertypeRequest ethertype;

    // Of a request with both tags. The entries themselves are the group's, and need no replay.
    XlateDirection direction;
    u32 flags;
    int return_id;
    u8 call_count; // the members whose key types were set for it
};

// The records of all groups, oldest first. They outlive their group.
struct VlanAgReplayList {
    List<VlanAgReplayRecord> records;
    sal_sem_t semaphore;
};
extern VlanAgReplayList vlan_map_ag;

// Not listed yet. Empty, with a line in the log, when memory is short.
Owned<VlanAgReplayRecord> new_replay_record(const net_device& group, ReplayType type);

// These two need the semaphore. The second takes null for no record.
VlanAgReplayRecord* find_replay_record(const net_device& group, ReplayType type);
void remove_replay_record(VlanAgReplayRecord* record);

// N:1 translation on chips without virtual ports (nto1_rewrite.cpp). The set may answer with the SDK's result.

int bcm_dax_port_nto1_vlan_by_acl_set(const net_device* dev, const VlanMappingRequest* request);
int bcm_dax_port_nto1_vlan_by_acl_del(const net_device* dev, const VlanMappingRequest* request);

// "bcm_vlannto1_sem": guards the lists of both ways of N:1 translation.
inline sal_sem_t nto1_semaphore;

// Lists and actions.

// The bit behind a list's last VLAN.
inline constexpr u32 extra_list_member = VlanList::last_vlan + 1;

// In ascending order, until a call answers other than 0, which is then the result.
template<typename Visit>
int for_each_listed(const VlanList& vlans, Visit visit)
{
    for (const u32 vlan : vlans)
        TRY(visit(vlan));
    return KEL_BitLTst(vlans.bits, extra_list_member - 1) ? visit(extra_list_member) : 0;
}

// A failure that is none of the SDK's errors ends only its service VLAN.
template<typename Visit>
int for_each_pair(const VlanList& svlans, const VlanList& cvlans, Visit visit)
{
    int status = 0;
    for_each_listed(svlans, [&](u32 svlan) {
        status = for_each_listed(cvlans, [&](u32 cvlan) { return visit(svlan, cvlan); });
        return is_sdk_error(status) ? status : 0;
    });
    return status;
}

constexpr bcm_vlan_action_t action_of(TagMode mode)
{
    switch (mode) {
    case TagMode::Add: return bcmVlanActionAdd;
    case TagMode::Replace: return bcmVlanActionReplace;
    case TagMode::Delete: return bcmVlanActionDelete;
    }
    return bcmVlanActionNone;
}

// An action set that does nothing to the tags yet.
constexpr bcm_vlan_action_set_t new_tags(u32 outer_vlan, u32 inner_vlan, int priority = keep_priority)
{
    return {.new_outer_vlan = static_cast<u16>(outer_vlan),
            .new_inner_vlan = static_cast<u16>(inner_vlan),
            .priority = priority};
}

// The same with only those VLANs that the request's flags ask for.
constexpr bcm_vlan_action_set_t requested_tags(const BothTagsRequest& request, int priority)
{
    return new_tags(request.flags & xlate_flag::set_outer_vlan ? request.outer_vid : 0,
                    request.flags & xlate_flag::set_inner_vlan ? request.inner_vid : 0, priority);
}

// What takes the untag S-VLAN off a frame that has no other tag.
inline constexpr bcm_vlan_action_set_t strip_single_tag{.priority = keep_priority, .ot_outer = bcmVlanActionDelete};

// The frames of the requests (xlate_requests.cpp).

// How one kind of request is made into entries, and how those are removed.
template<typename Request>
struct XlateKind {
    int (*add_entries)(XlateAddition& addition, const Request& request);
    Unprogram unprogram;
};

template<typename Request>
int add_on_port(const net_device& dev, Request* request, XlateDirection direction, const XlateKind<Request>& kind)
{
    FAIL_IF(!request, Qinq, "Error, invalid para: NULL ");
    const std::optional<XlateTarget> target = XlateTarget::of_port(dev);
    if (!target)
        return 0;
    TRY(take_return_id(request->return_id));
    XlateAddition addition{*target, direction, request->return_id};
    const int status = kind.add_entries(addition, *request);
    if (status < 0)
        delete_entries(*target, direction, request->return_id, kind.unprogram);
    DAX_NOTICE(Qinq, "iReturnId=%d! rc=%d ", request->return_id, status);
    return status;
}

template<typename Request>
int delete_on_port(const net_device& dev, const Request* request, XlateDirection direction,
                   const XlateKind<Request>& kind)
{
    FAIL_IF(!request, Qinq, "Error, invalid para:NULL");
    const std::optional<XlateTarget> target = XlateTarget::of_port(dev);
    return target ? delete_entries(*target, direction, request->return_id, kind.unprogram) : 0;
}

// A kind with both tags, which also applies to groups.
struct BothTagsKind {
    ReplayType type;
    int (*set_key_types)(const net_device& port, const net_device& owner, u32 flags, XlateDirection direction);
    int (*add)(const XlateTarget& target, BothTagsRequest& request, XlateDirection direction);
    int (*remove)(const XlateTarget& target, const BothTagsRequest& request, XlateDirection direction);
};

int add_both_tags(const net_device& dev, BothTagsRequest* request, XlateDirection direction, const BothTagsKind& kind);
int delete_both_tags(const net_device& dev, const BothTagsRequest* request, XlateDirection direction,
                     const BothTagsKind& kind);

// The frame of such a kind's `add`: only flags that name no key give the return ID back.
int add_both_tags_entries(const XlateTarget& target, BothTagsRequest& request, XlateDirection direction,
                          int (*add_entries)(XlateAddition& addition, const BothTagsRequest& request, int key_type));

} // namespace dax
