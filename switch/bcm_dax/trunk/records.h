// The records of the group, stacking and protection commands. Other features get them through trunk.h.
#pragma once

#include "kernel/types.h"

#include <array>
#include <cstddef>

namespace dax {

inline constexpr u32 max_group_members = 8;

// All members of a group or a stack trunk, the selected ones first. A stack trunk's tgid is 128 or 129.
struct TrunkSetRequest {
    u32 tgid;
    u32 group_ifindex;
    std::array<u32, max_group_members> members; // the counts may name more than fit
    u32 selected_count;
    u32 unselected_count;
};
static_assert(sizeof(TrunkSetRequest) == 48 && offsetof(TrunkSetRequest, selected_count) == 40);

struct TrunkMemberRequest {
    u32 group_ifindex;
    u32 tgid;
    u32 member_ifindex;
    u32 add; // 1: the port joins; anything else: it leaves
};
static_assert(sizeof(TrunkMemberRequest) == 16);

struct TrunkModeRequest {
    u32 tgid;
    u32 group_ifindex;
    u32 share_mode;
};
static_assert(sizeof(TrunkModeRequest) == 12);

// The local stacking port behind which another stack member lies.
struct StackTopologyRequest {
    u32 port_ifindex;
    u32 member;
};
static_assert(sizeof(StackTopologyRequest) == 8);

struct StackMemberQuery {
    u32 port_ifindex;
    u32 group_ifindex;
    u32 valid; // the answer: 1 if the port may join the stack trunk
};
static_assert(sizeof(StackMemberQuery) == 12);

// Record of Command::PortEncapsulation.
enum class PortEncap : u32 { Ethernet = 0, Stacking = 1 };

// KEL's codes for the encapsulation of a HiGig port, as in hg_encap.
enum HigigCode : u32 { hg_code_ethernet = 1, hg_code_higig, hg_code_3, hg_code_higig2, hg_code_5 };

struct PassiveRequest {
    struct Group {
        u32 ifindex; // 0: none
        u32 flag;    // kel_enabled: passive; kel_disabled: not
    };

    Group first;
    Group second;
};
static_assert(sizeof(PassiveRequest) == 16);

} // namespace dax
