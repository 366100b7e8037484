// The host ACL: rules in KEL's vocabulary, bound to an interface. Other features get it through acl.h.
#pragma once

#include "bcm_dax/acl/vocabulary.h"

#include <cstddef>

namespace dax {

enum class AclDirection : u32 { Ingress = 1, Egress = 2 };

// Why an ACL was refused.
enum class AclError : u32 { None = 0, NoResources = 2, NotInStage = 9, ColourConflict = 10 };

// KEL's name for an ACL. The engine only compares it.
struct AclDaxContext_t {
    u32 ulifindex;
    u32 aclnum;
    u32 direction;
    u32 modid;

    constexpr bool operator==(const AclDaxContext_t&) const = default;
    constexpr bool is_given() const { return *this != AclDaxContext_t{}; }
    constexpr bool is_complete() const { return ulifindex && aclnum && direction && modid; }
};

struct AclGroupDesc {
    u32 rule_count;   // this and the next are read from KEL's command only;
    u32 rules_offset; // inside the driver the rules travel beside the descriptor
    u32 ulIfIndex;    // 0: every port
    u32 ulVlanStart;  // 0: every VLAN
    u32 ulVlanEnd;
    AclDirection direction;
    u32 acl_id;              // 0 or unknown: a new ACL, whose id is written here; 0 again once the ACL is gone
    AclDaxContext_t context; // when given, it names the ACL in place of the id
    AclError ulErrFlag;
    u8 unused[128];

    static constexpr AclGroupDesc ingress(u32 ifindex, u32 acl_id = 0)
    {
        AclGroupDesc acl{};
        acl.ulIfIndex = ifindex;
        acl.direction = AclDirection::Ingress;
        acl.acl_id = acl_id;
        return acl;
    }
};
static_assert(sizeof(AclGroupDesc) == 176 && offsetof(AclGroupDesc, ulErrFlag) == 44);

enum class AclMatchBit : u32 {
    DstMac = 0,
    SrcMac = 1,
    EtherType = 2,
    OuterVlan = 3,
    InnerVlan = 4,
    OuterCos = 5,
    InnerCos = 6,
    Opcode = 7, // byte 1 of user field 0
    L2SrcHit = 8,
    Dscp = 10,
    Precedence = 11,
    Tos = 12,
    Ttl = 13,
    IpProtocol = 14,
    SrcIp = 15,
    DstIp = 16,
    L4SrcPort = 17,
    L4DstPort = 18,
    TcpFlags = 19,
    IcmpType = 20,
    IcmpCode = 21,
    IgmpType = 22,
    Fragment = 23,
    Ipv6TrafficClass = 33,
    Ipv6FlowLabel = 34,
    Ipv6NextHeader = 35,
    Ipv6ExtensionHeader = 36,
    Ipv6HopLimit = 37,
    SrcIpv6 = 38,
    DstIpv6 = 39,
    Ipv6L4SrcPort = 40,
    Ipv6L4DstPort = 41,
    Ipv6TcpFlags = 42,
    Icmpv6Type = 43,
    Icmpv6Code = 44,
    Ipv6Fragment = 45,
    UserFields = 46,
    Subtype = 47, // byte 0 of user field 0
    ArpSenderMac = 48,
    ArpSenderIp = 49,
    ArpOperation = 50,
    StpState = 51,
    Count = 55,
};

// Bits of AclActions::flags.
namespace acl_action {
inline constexpr u32 NO_DROP = 1U << 0;
inline constexpr u32 SET_COS = 1U << 1;
inline constexpr u32 SET_DSCP = 1U << 3;
inline constexpr u32 SET_VLAN = 1U << 4;
inline constexpr u32 COPY_TO_MIRROR = 1U << 7;
inline constexpr u32 REDIRECT_TO = 1U << 8;
inline constexpr u32 DROP = 1U << 9;
inline constexpr u32 STATISTIC = 1U << 10;
inline constexpr u32 ADD_VLAN = 1U << 11;
inline constexpr u32 SET_INNER_VLAN = 1U << 12;
inline constexpr u32 SET_LOCALPRIO = 1U << 13;
inline constexpr u32 CAR = 1U << 14;
inline constexpr u32 CAR_HIERARCHY = 1U << 15;
inline constexpr u32 DISABLE_URPF = 1U << 16;
inline constexpr u32 SET_NEXTHOP = 1U << 17;
inline constexpr u32 DNCP_TO_CPU = 1U << 21; // do not copy to the CPU
inline constexpr u32 DNL_SMAC = 1U << 27;    // do not learn the source
inline constexpr u32 COPY_TO_CPU = 1U << 28;
inline constexpr u32 CPU_COSQ = 1U << 29;
inline constexpr u32 DNC_VLAN = 1U << 30; // do not check the VLAN
inline constexpr u32 DNSW_CPU = 1U << 31; // do not switch to the CPU
} // namespace acl_action

// Where the offsets of user fields count from, in the untagged frame. Any other value: from its start.
enum class UserFieldBase : u32 { EtherType = 1, AfterIpv4Header = 2, Frame = 3 };

struct AclUserField {
    UserBytes data;
    UserBytes mask;
    u32 offset;
    u32 length; // outside 1..16: this field ends the list
};

struct AclPortRange {
    u32 start;
    u32 end; // 0 or the start: a single port

    constexpr bool is_range() const { return end != 0 && end != start; }
};

struct AclMatch {
    NamedBits<AclMatchBit, 7> bits;
    Masked<MacAddress> ucDmac;
    Masked<MacAddress> ucSmac;
    u8 padding;
    Masked<u32> ulEType;
    Masked<u32> ulOuterVlan; // mask 0: exact
    u32 ulOuterCos;
    u32 ulInnerVlan;
    u32 ulInnerCos;
    Masked<u32> ulL2SrcHit;
    Masked<u32> ulStgStatus;
    u32 unused_80;
    u32 ulIpPri; // DSCP, precedence or TOS, by the match bit
    u32 ulIpTtl;
    u32 ulIpProtocol;
    Masked<u32> ulSIp;
    Masked<u32> ulDIp;
    AclPortRange ulL4Sport;
    AclPortRange ulL4Dport;
    Masked<u32> ulTcpFlagValue;
    u32 ulIcmpType;
    u32 ulIcmpCode;
    u32 ulIgmpType;
    u32 ulFragmentType;
    u32 ulIpv6TrafficClass;
    u32 ulIpv6FlowLabel;
    u32 ulIpv6Protocol;
    u32 ulIpv6extfeader;
    u32 ulIPv6Ttl;
    Masked<Ipv6Address> ucIpv6SrcAddr;
    Masked<Ipv6Address> ucIpv6DstAddr;
    AclPortRange ulIpv6L4Dport;
    AclPortRange ulIpv6L4Sport;
    Masked<u32> ulIpv6TcpFlagValue;
    u32 ulIcmpv6Type;
    u32 ulIcmpv6Code;
    u32 ulIpv6FragmentType;
    u8 unused_272[36];
    UserFieldBase ulStrType;
    std::array<AclUserField, max_user_fields> stAclUdf;
};
static_assert(sizeof(AclMatch) == 628 && offsetof(AclMatch, ulEType) == 36 - 4 &&
              offsetof(AclMatch, ulStrType) == 308 - 4);

struct AclActions {
    u32 flags;
    u32 dscp;
    u32 unused_640;
    u32 cos; // of SET_COS, and the queue of CPU_COSQ
    u32 local_priority;
    u32 added_vlan;
    u32 outer_vlan;
    u32 inner_vlan;
    u32 redirect_ifindex;
    u32 mirror_group;
    u32 unused_672;
    u32 policer_id;
    u32 hierarchical_policer_id;
    u32 policer_kind;
    u32 unused_688;
    u32 next_hop;

    constexpr bool has_any(u32 actions) const { return (flags & actions) != 0; }
    constexpr bool has_all(u32 actions) const { return (flags & actions) == actions; }
};
static_assert(sizeof(AclActions) == 64);

// Tells the rules of an ACL apart: setting a rule with a known key updates that entry.
using AclRuleKey = std::array<u32, 4>;

// Each setter fills a field together with its bit:
//
//     AclRuleRec rule = AclRuleRec::of(RuleType::System, 100);
//     rule.match_ether_type(0x8809).match_subtype(3).copy_to_cpu(cpu_queue_of(CpuPacket::Oam)).drop();
struct AclRuleRec {
    RuleType ulAclType;
    AclMatch match;
    AclActions action;
    u32 ace_id; // out
    AclRuleKey key;
    AclError ulErrFlag;
    u32 unused_720;
    s32 priority;
    u32 valid; // 0: installed, but disabled

    // An enabled rule that matches everything and does nothing. `number` is the first word of its key.
    static constexpr AclRuleRec of(RuleType type, s32 priority, u32 number = 1)
    {
        AclRuleRec rule{};
        rule.start(type, priority, number);
        return rule;
    }

    // Makes the same of a zeroed record.
    constexpr AclRuleRec& start(RuleType type, s32 entry_priority, u32 number = 1)
    {
        ulAclType = type;
        priority = entry_priority;
        ace_id = key[0] = number;
        valid = 1;
        return *this;
    }

    using Bit = AclMatchBit;
    using Self = AclRuleRec&;

    // For the fields that have no setter: matching(AclMatchBit::Ttl, rule.match.ulIpTtl, 1).
    template<typename T>
    constexpr Self matching(Bit bit, T& field, const std::type_identity_t<T>& value)
    {
        field = value;
        match.bits.add(bit);
        return *this;
    }

    constexpr Self match_dst_mac(const MacAddress& mac, const MacAddress& mask = full_mac_mask)
    {
        return matching(Bit::DstMac, match.ucDmac, {mac, mask});
    }
    constexpr Self match_src_mac(const MacAddress& mac, const MacAddress& mask = full_mac_mask)
    {
        return matching(Bit::SrcMac, match.ucSmac, {mac, mask});
    }
    constexpr Self match_ether_type(u32 type, u32 mask = all_ones<u16>)
    {
        return matching(Bit::EtherType, match.ulEType, {type, mask});
    }
    constexpr Self match_outer_vlan(u32 vlan, u32 mask = all_ones<u16>)
    {
        return matching(Bit::OuterVlan, match.ulOuterVlan, {vlan, mask});
    }
    constexpr Self match_inner_vlan(u32 vlan) { return matching(Bit::InnerVlan, match.ulInnerVlan, vlan); }
    constexpr Self match_stp_state(u32 state, u32 mask)
    {
        return matching(Bit::StpState, match.ulStgStatus, {state, mask});
    }
    constexpr Self match_ip_protocol(u32 protocol) { return matching(Bit::IpProtocol, match.ulIpProtocol, protocol); }
    constexpr Self match_src_ip(u32 address, u32 mask = all_ones<u32>)
    {
        return matching(Bit::SrcIp, match.ulSIp, {address, mask});
    }
    constexpr Self match_dst_ip(u32 address, u32 mask = all_ones<u32>)
    {
        return matching(Bit::DstIp, match.ulDIp, {address, mask});
    }
    constexpr Self match_l4_src_port(u32 port, u32 last = 0)
    {
        return matching(Bit::L4SrcPort, match.ulL4Sport, {port, last});
    }
    constexpr Self match_l4_dst_port(u32 port, u32 last = 0)
    {
        return matching(Bit::L4DstPort, match.ulL4Dport, {port, last});
    }
    constexpr Self match_icmp_type(u32 type) { return matching(Bit::IcmpType, match.ulIcmpType, type); }
    constexpr Self match_igmp_type(u32 type) { return matching(Bit::IgmpType, match.ulIgmpType, type); }
    constexpr Self match_next_header(u32 protocol)
    {
        return matching(Bit::Ipv6NextHeader, match.ulIpv6Protocol, protocol);
    }
    constexpr Self match_src_ipv6(const Ipv6Address& address, const Ipv6Address& mask = all_ones<Ipv6Address>)
    {
        return matching(Bit::SrcIpv6, match.ucIpv6SrcAddr, {address, mask});
    }
    constexpr Self match_dst_ipv6(const Ipv6Address& address, const Ipv6Address& mask = all_ones<Ipv6Address>)
    {
        return matching(Bit::DstIpv6, match.ucIpv6DstAddr, {address, mask});
    }
    constexpr Self match_icmpv6_type(u32 type) { return matching(Bit::Icmpv6Type, match.ulIcmpv6Type, type); }

    // The first and the second byte behind the EtherType, for RuleType::System. A rule can have only one of them.
    constexpr Self match_subtype(u8 subtype) { return matching_byte(Bit::Subtype, 0, subtype); }
    constexpr Self match_opcode(u8 opcode) { return matching_byte(Bit::Opcode, 1, opcode); }

    // For RuleType::ArpInspection.
    constexpr Self match_arp_sender_mac(const MacAddress& mac)
    {
        return arp_window().matching(Bit::ArpSenderMac, match.ucSmac, {mac, full_mac_mask});
    }
    constexpr Self match_arp_sender_ip(u32 address, u32 mask = all_ones<u32>)
    {
        return arp_window().matching(Bit::ArpSenderIp, match.ulSIp, {address, mask});
    }

    // Any actions that need no value: with(acl_action::DROP | acl_action::DNSW_CPU).
    constexpr Self with(u32 actions)
    {
        action.flags |= actions;
        return *this;
    }
    constexpr Self permit() { return with(acl_action::NO_DROP); }
    constexpr Self drop() { return with(acl_action::DROP); }
    constexpr Self count() { return with(acl_action::STATISTIC); }
    constexpr Self do_not_learn() { return with(acl_action::DNL_SMAC); }
    constexpr Self cancel_copy_to_cpu() { return with(acl_action::DNCP_TO_CPU); }
    constexpr Self cancel_switch_to_cpu() { return with(acl_action::DNSW_CPU); }
    constexpr Self copy_to_cpu() { return with(acl_action::COPY_TO_CPU); }
    constexpr Self copy_to_cpu(u32 queue) { return copy_to_cpu().set_cpu_queue(queue); }
    constexpr Self set_cpu_queue(u32 queue)
    {
        action.cos = queue;
        return with(acl_action::CPU_COSQ);
    }
    constexpr Self set_local_priority(u32 value)
    {
        action.local_priority = value;
        return with(acl_action::SET_LOCALPRIO);
    }
    constexpr Self redirect_to(u32 ifindex)
    {
        action.redirect_ifindex = ifindex;
        return with(acl_action::REDIRECT_TO);
    }
    constexpr Self police(u32 policer_id)
    {
        action.policer_id = policer_id;
        return with(acl_action::CAR);
    }

    constexpr Self match_arp_operation(u16 operation)
    {
        AclUserField& field = match.stAclUdf[0];
        field.data = {static_cast<u8>(operation >> 8), static_cast<u8>(operation)};
        field.mask = {0xff, 0xff};
        match.bits.add(Bit::ArpOperation);
        return arp_window();
    }

    // Places user field 0, counting from the EtherType.
    constexpr Self user_window(u32 offset, u32 length)
    {
        match.ulStrType = UserFieldBase::EtherType;
        match.stAclUdf[0].offset = offset;
        match.stAclUdf[0].length = length;
        return *this;
    }

    // Operation, sender MAC and sender IP.
    constexpr Self arp_window() { return user_window(8, 12); }

private:
    constexpr Self matching_byte(Bit bit, u32 index, u8 value)
    {
        match.stAclUdf[0].mask[index] = all_ones<u8>;
        return user_window(sizeof(u16), index + 1).matching(bit, match.stAclUdf[0].data[index], value);
    }
};
static_assert(sizeof(AclRuleRec) == 732 && offsetof(AclRuleRec, action) == 632 && offsetof(AclRuleRec, key) == 700);

// What a policer does to the frames of one colour.
struct AclColourActions {
    static constexpr u32 drop = 1U << 0;
    static constexpr u32 set_dscp = 1U << 1;
    static constexpr u32 set_local_priority = 1U << 2;
    static constexpr u32 set_cos = 1U << 3;
    static constexpr u32 set_colour = 1U << 4;

    u32 flags;
    u32 cos;
    u32 dscp;
    u32 local_priority;
    u32 colour;
};

// Any other type is shared among the entries that use it, as a second-level policer is.
enum class AclPolicerType : u32 { PerFlow = 1, Shared = 2, SecondLevel = 3 };
enum class AclPolicerMode : u32 { Flow = 1, SingleRate = 2, PeakRate = 3, ExcessRate = 4, Coupled = 5 };

// Rates are in kbit/s, bursts in kbytes.
struct AclPolicerCfg {
    u32 id; // 1..192; a set with 0 is given one
    AclPolicerType type;
    AclPolicerMode mode;
    u32 blind;
    u32 cir;
    u32 cbs;
    u32 eir;
    u32 ebs;
    u32 pir;
    u32 pbs;
    u32 unused;
    AclColourActions green;
    AclColourActions yellow;
    AclColourActions red;
};
static_assert(sizeof(AclPolicerCfg) == 104 && offsetof(AclPolicerCfg, green) == 44);

struct AclCounter {
    u32 high;
    u32 low;

    constexpr u64 value() const { return u64{high} << 32 | low; }

    constexpr void add(u64 amount)
    {
        const u64 sum = value() + amount;
        *this = {static_cast<u32>(sum >> 32), static_cast<u32>(sum)};
    }
};

// Dropped is what the rule's meter found out of profile, not what its actions discarded.
struct AclCounters {
    AclCounter passed_packets;
    AclCounter dropped_packets;
    AclCounter passed_bytes;
    AclCounter dropped_bytes;
};

struct AclStatRequest {
    u32 acl_id = 0;
    AclDaxContext_t context{}; // when complete, it names the ACL in place of the id
    u32 ace_id = 0;
    AclRuleKey key{}; // of a request for one entry
    AclCounters counters{};
};
static_assert(sizeof(AclStatRequest) == 72 && offsetof(AclStatRequest, counters) == 40);

struct AclUsage {
    u32 reserved;
    u32 configured;
};

struct AclResourceRequest {
    u32 unused;
    FpStage stage; // anything but egress asks about ingress
    u32 free_entries;
    AclUsage ipv4;
    AclUsage mac;
    AclUsage mac_ipv4;
    AclUsage user_fields;
    AclUsage ipv6;
};
static_assert(sizeof(AclResourceRequest) == 52);

} // namespace dax
