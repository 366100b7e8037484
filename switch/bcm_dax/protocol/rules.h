// What the topics of this folder share in making and removing rules.
#pragma once

#include "bcm_dax/protocol/protocol.h"
#include "common/index.h"
#include "common/status.h"
#include "common/wire_ids.h"

namespace dax {

inline constexpr u32 trap_actions = acl_action::COPY_TO_CPU | acl_action::CPU_COSQ | acl_action::DROP;
inline constexpr u32 discard_actions = acl_action::DROP | acl_action::DNSW_CPU;

struct ControlSetting {
    int control;
    int value;
};

// The switch control that start-up and the ND switch both set.
inline constexpr int nd_to_cpu_control = 89;

// A word that keeps the ACL id of a rule from one command to the next, in a record of ours or in KEL's.
//
// The ACL engine gives a freed id out again at once, so an id that outlived its ACL would name another feature's rule.
// Our own words therefore take what the engine left after every call, failed or not: the ACL's id, or 0 once the ACL
// is gone. KEL reads its word only after a set that succeeded, and sends it back to delete that rule; so KEL's word
// is written by a set that succeeds and by nothing else.
class RuleId {
public:
    RuleId(u32& word) : m_word(word) {} // implicit: every kept word is one

    u32 value() const { return m_word; }
    bool is_gone() const { return m_word == 0; }

    // The answer of an engine call made with this id, and the id that the call left.
    int follow(int status, u32 left)
    {
        m_word = left;
        return status;
    }

    // The same for KEL's word, after a set that made a new rule.
    int follow_for_kel(int status, u32 made)
    {
        if (status == 0)
            m_word = made;
        return status;
    }

private:
    u32& m_word;
};

// Host rules, at the ingress.

// Empty, with a line on the console, when memory is short.
Owned<AclRuleRec> new_system_host_rule(s32 priority = 0);
Owned<AclRuleRec> new_rule_from_template(Protocol protocol);

int join_acl(u32 ifindex, RuleId acl_id, AclRuleRec& rule);
int leave_acl(u32 ifindex, RuleId acl_id);

// The protocol's rule for a local port or a group. 0, and nothing done, for any other device.
int set_on_port_or_group(const net_device& dev, Protocol protocol, bool enable, u32 key = 0);
// ORs the results.
int set_protocols(std::initializer_list<Protocol> protocols, u32 ifindex, bool enable);

// Field-processor rules.

// Empty when memory is short.
inline Owned<fp_rule_param_t> new_ingress_rule(RuleType type, s32 priority = 0)
{
    return new_fp_rule(Tag::SystemRule, FpStage::Ingress, type, priority);
}

inline Owned<fp_rule_param_t> new_vlan_stage_rule(RuleType type, s32 priority = 0)
{
    return new_fp_rule(Tag::SystemRule, FpStage::Vlan, type, priority);
}

// Sets the rule with this id again, or a new one if the id is 0.
int set_rule(fp_rule_param_t& rule, RuleId acl_id);
// Takes the record's ports out of the rule with this id.
int withdraw_rule(fp_rule_param_t& rule, RuleId acl_id);
// Stops at the first failure.
int delete_rules(std::span<u32> acl_ids);

// For a rule whose id KEL keeps in its record: a set always makes a new rule, and a delete only reads the id.
int set_or_delete_for_kel(fp_rule_param_t& rule, RuleId id_in_record, bool enable);

// A counted reference to the L2 cache entry that sends this address to the CPU, in every VLAN.
int set_address_to_cpu(const MacAddress& mac, const char* user, bool enable);

// Counters.

std::optional<AclCounters> read_counters(u32 acl_id);
int clear_counters(u32 acl_id);

// What is remembered about installed rules, by what they are for. Empty at load.
template<typename Key, typename Value = u32>
class RuleRecords {
public:
    struct Node {
        IndexLink<Node> index_link;
        Key key;
        Value value;
    };

    Node* find(const Key& key) const { return m_index.find(key); }

    // A node with a zeroed value; null when memory is short.
    Node* add(const Key& key)
    {
        Node* const node = allocate<Node>(Tag::SystemRule).release();
        if (node) {
            node->key = key;
            m_index.insert(*node);
        }
        return node;
    }

    Node* find_or_add(const Key& key)
    {
        Node* const node = find(key);
        return node ? node : add(key);
    }

    void remove(Node& node)
    {
        m_index.remove(node);
        destroy(node);
    }

    // For a value that is one ACL id.
    void remove_if_gone(Node& node)
    {
        if (RuleId(node.value).is_gone())
            remove(node);
    }

private:
    static constexpr u32 buckets = 256;

    Index<Node, &Node::key, buckets> m_index;
};

struct InterfaceRuleKey {
    u32 ifindex;
    u32 key;
    Protocol protocol;

    bool operator==(const InterfaceRuleKey&) const = default;
};

// In an InterfaceRuleKey: a record that is no protocol's rule. It is ERPS's number, which has no per-interface rule.
inline constexpr Protocol no_protocol = Protocol{};

// The ACL ids of the rules that belong to one interface alone.
extern RuleRecords<InterfaceRuleKey> m_sys_acl_info;

inline u32& shared_acl_id(Protocol protocol)
{
    return sys_acl_info[static_cast<u32>(protocol)];
}

} // namespace dax
