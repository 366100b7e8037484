// What each protocol number matches and does.
#pragma once

#include "bcm_dax/protocol/protocol.h"

#include <optional>

namespace dax {

enum class SystemMac : u8 { Ignored, AsDestination, AsSource };

// A field that is 0 or absent is not compared.
struct FrameMatch {
    std::optional<Masked<MacAddress>> dmac{};
    std::optional<Masked<MacAddress>> smac{};
    SystemMac system_mac = SystemMac::Ignored;
    u16 ether_type = 0;
    u8 subtype = 0; // the first byte behind the EtherType
    u8 opcode = 0;  // the second
    u16 arp_operation = 0;
    u8 ip_protocol = 0;
    u8 next_header = 0;
    Masked<u32> dst_ip{};
    u8 ipv6_group = 0; // the destination is FF02::, and this
    u16 src_port = 0;
    u16 dst_port = 0;
    u8 icmpv6_type = 0;
    u8 stp_state = 0;
};

struct FrameAction {
    u32 flags = 0;          // acl_action bits
    CpuPacket queue{};      // with CPU_COSQ
    u32 local_priority = 0; // with SET_LOCALPRIO
};

inline constexpr s32 usual_priority = 100;

struct ProtocolRule {
    Protocol protocol;
    FrameMatch match;
    FrameAction action;
    s32 priority = usual_priority;
    RuleType type = RuleType::System;
};

// Each gives nothing for a number that its table lacks.
const ProtocolRule* shared_rule_of(Protocol protocol);
const ProtocolRule* per_vlan_rule_of(Protocol protocol);
std::optional<ProtocolRule> per_interface_rule_of(Protocol protocol);
const ProtocolRule* template_of(Protocol protocol);
const ProtocolRule* cpu_queue_rule_of(Protocol protocol);

// Fills a zeroed host rule.
void translate(const ProtocolRule& row, AclRuleRec& rule);

} // namespace dax
