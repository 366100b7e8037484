// The inside of the ACL engine.
//
// An ACL is a list of entries (ACEs). An entry lives in the group of its template. Groups, entries, ranges, user
// fields, counters and policers exist on every unit under the same id: unit 0 picks it and the others are told.
#pragma once

#include "bcm_dax/acl/acl.h"
#include "bcm_dax/core/core.h"
#include "common/index.h"
#include "common/list.h"
#include "common/status.h"
#include "sdk/sal.h"

// A step of the engine that failed is named by `text`; an SDK call by its error. Both return -1.
#define TRY_STEP(call, module, text) FAIL_IF((call) != 0, module, "Error: %s.", text)
#define TRY_FIELD(call) TRY_SDK(call, Fp, "SDK call error code: %s.", bcm_errmsg(rv))

namespace dax {

struct FpGroupNode {
    ListLink<FpGroupNode> link;
    int gid;
    std::array<int, max_user_fields> udf_id; // filled from the front; 0: free
    u32 entry_count;
    bool permanent; // stays when it is empty
    FpTemplate tmplt;
};

struct AceMeter {
    u32 kel_pol;  // the slot that its configuration came from; 0: none
    int bcm_pol;  // 0: none
    bool counted; // the entry holds one of the slot's references
};

struct AceKey {
    u32 acl_id;
    AclRuleKey rule;

    bool operator==(const AceKey&) const = default;
};

struct AceNode {
    ListLink<AceNode> link;
    IndexLink<AceNode> index_link;
    AceKey key;
    u32 ace_id;
    FpTemplate tmplt;
    FpGroupNode* group;
    int entry_id; // 0: not in hardware
    u32 valid;    // as last set
    UnitPorts ports;
    std::array<u32, max_units> out_port; // of a host rule that is bound to egress ports
    std::array<bool, max_units> skipped; // such a rule is not installed on a unit where it has no port
    std::array<AceMeter, meter_levels> meter;
    int sid;
    std::array<int, fp_range_types> range_id;
    std::array<FpRange, fp_range_types> range; // what each of them checks

    bool in_hardware() const { return entry_id != 0; }
};

struct AclNode {
    ListLink<AclNode> link;
    IndexLink<AclNode> id_link;
    IndexLink<AclNode> context_link;
    u32 acl_id;
    AclDaxContext_t context;
    List<AceNode> aces;
};

struct PolicerSlot {
    int bcm_pol; // the shared policer, while there are references
    u32 references;
    AclPolicerCfg* config;
};

inline constexpr u32 max_policer_id = 192;

struct AclControl {
    u32 last_acl_id;
    List<AclNode> acls;
    Index<AclNode, &AclNode::acl_id, 1024, &AclNode::id_link> by_id;
    Index<AclNode, &AclNode::context, 1024, &AclNode::context_link> by_context; // only those that have one
    Index<AceNode, &AceNode::key, 1024> aces;
    std::array<PolicerSlot, max_policer_id + 1> policers;
    sal_mutex_t lock; // serialises the set and delete of host ACLs, and guards their scratch rule
};
extern AclControl acl_control;
extern List<FpGroupNode> fp_ctrl;

// One host rule on its way into a field-processor rule.
struct Translation {
    const AclGroupDesc& acl;
    AclRuleRec& rule;
    AceNode& ace;
    fp_rule_param_t& fp;
};

// How a qualifier's value is passed and shown. The numbers appear in the log.
enum class FieldKind {
    Byte = 1,
    Half = 2,
    Word = 3,
    Ports = 4,
    Port = 5,
    Trunk = 6,
    ModulePort = 8,
    L4Port = 9,
    Vlan = 10,
    Mac = 12,
    Ipv4 = 13,
    Fragment = 14,
    Ipv6 = 15,
    Range = 16,
    UserData = 17,
    Gport = 18,
};

// The status of the first unit on which `call` fails, or 0.
template<typename Call>
int on_units(Call call)
{
    for (const int unit : units()) {
        if (const int status = call(unit); status < 0)
            return status;
    }
    return 0;
}

// Makes an object on all units or on none. `create` picks the id on unit 0; after a failure the id is 0.
template<typename Create>
int create_on_units(int& id, int (*destroy)(int unit, int id), Create create)
{
    for (const int unit : units()) {
        if (const int status = create(unit); status < 0) {
            for (const int earlier : Range(0, unit))
                destroy(earlier, id);
            id = 0;
            return status;
        }
    }
    return 0;
}

// For an object whose destruction may be refused, as that of a counter or policer is while another entry shares it.
inline void discard_on_units(int& id, int (*destroy)(int unit, int id))
{
    if (id == 0)
        return;
    for (const int unit : units())
        destroy(unit, id);
    id = 0;
}

// Texts and numbers for the log.
template<typename Record, typename Member>
u32 offset_in(const Record& record, const Member& member)
{
    return static_cast<u32>(reinterpret_cast<const u8*>(&member) - reinterpret_cast<const u8*>(&record));
}
using HexText = std::array<char, 2 * sizeof(PortBitmap) + sizeof("0x")>;
HexText hex_text(std::span<const u8> bytes);
HexText hex_text(const PortBitmap& ports);

// acl_list.cpp
AclNode* _bcm_acl_find(u32 acl_id);
AclNode* _bcm_dax_acl_find(const AclDaxContext_t& context);
AceNode* _bcm_dax_ace_find(const AclNode& acl, const AclRuleKey& key);
AclNode* add_acl(const AclDaxContext_t& context);
AceNode* add_ace(AclNode& acl, u32 ace_id, const AclRuleKey& key);
int remove_ace(AclNode& acl, AceNode& ace); // from the hardware too; after a failure it stays listed
bool remove_acl_if_empty(AclNode& acl);

// templates.cpp
FpTemplate template_of(FpStage stage, RuleType type);
FpTemplate trunk_variant_of(FpTemplate tmplt);
FpStage _bcm_fp_stage_get(FpTemplate tmplt);
int group_priority_of(FpTemplate tmplt);
int _bcm_fp_qset_create(FpGroupNode& group, bcm_field_qset_t& qset);

// groups.cpp
int bcm_fp_init();
FpGroupNode* _bcm_fp_group_get(FpTemplate tmplt);
int _bcm_fp_group_create(FpTemplate tmplt, bool permanent, FpGroupNode** created);
int _bcm_fp_group_delete(FpGroupNode& group);

// user_fields.cpp
enum UdfBase : u32 { FP_UDF_BASE_NONE = 0, FP_UDF_BASE_FRAME = 1, FP_UDF_BASE_L2 = 2, FP_UDF_BASE_L3 = 3 };
inline constexpr u32 FP_UDF_OFFSET_L2 = 12; // of the EtherType
inline constexpr u32 FP_UDF_OFFSET_L3 = 34; // of what follows a plain IPv4 header

// Offset and length come back as granted, which may be more than was asked for.
struct UdfRequest {
    int id;
    u32 offset;
    u32 length;
};
int bcm_fp_udf_id_get(FpTemplate tmplt, UserFieldBase ulStrType, std::span<UdfRequest> requests);
int _bcm_fp_udf_create(UdfBase base, u32 offset, u32 length, int& id);

// stage.cpp
int _bcm_acl_stage_get(AclGroupDesc& acl, std::span<const AclRuleRec> rules, FpStage& stage);
int _bcm_acl_tmplt_get(FpStage stage, const AclGroupDesc& acl, std::span<AclRuleRec> rules, FpTemplate& tmplt);

// host_match.cpp, host_actions.cpp
inline constexpr int bound_to_remote_port = -18;
int _bcm_acl_match_set(Translation& t);
int _bcm_acl_action_set(Translation& t);

// entry.cpp, qualifiers.cpp, actions.cpp
int bcm_fp_rule_create(AceNode& ace, fp_rule_param_t& fp);             // BCM_E_RESOURCE: the group is full
int bcm_fp_rule_update(AceNode& ace, fp_rule_param_t& fp, u32 valid);  // qualifies on top of the entry's match
int bcm_fp_rule_rematch(AceNode& ace, fp_rule_param_t& fp, u32 valid); // the entry then matches `fp` alone
int bcm_fp_rule_delete(AceNode& ace);
FpGroupNode* group_of(const AceNode& ace); // null, after saying so, for an entry that is in no group
int _bcm_fp_match_qualify(AceNode& ace, const FpMatch& match);
int _bcm_fp_action_set(AceNode& ace, fp_rule_param_t& fp);

// policers.cpp
AclPolicerCfg* policer_config_of(u32 policer_id);
int _bcm_acl_act_police(Translation& t, u32 action);
int _bcm_fp_police_create(AceNode& ace, fp_rule_param_t& fp, u32 level);
void share_policer(AceMeter& meter);
int _bcm_acl_policer_del(AceMeter& meter);

// statistics.cpp, resources.cpp
int _bcm_fp_stat_create(AceNode& ace, fp_rule_param_t& fp);

struct FpResource {
    u32 free;
    AclUsage usage;
};
int bcm_fp_resrc_get(FpStage stage, FpTemplate tmplt, FpResource& resource);

} // namespace dax
