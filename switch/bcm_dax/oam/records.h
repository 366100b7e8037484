// The records of the OAM commands and of the fault event. Other features get them through oam.h.
#pragma once

#include "common/address.h"

#include <cstddef>

namespace dax {

// The MD name and short MA name fields, as they stand in a CCM.
using Maid = std::array<u8, 48>;

struct MaKey {
    u32 md_index;
    u32 ma_index;

    constexpr bool operator==(const MaKey&) const = default;
};

// The levels of maintenance domains, 0 to 7.
inline constexpr u32 md_level_count = 8;

// A maintenance association.
struct MaInfo {
    MaKey key;
    u32 level;
    u32 interval; // the code of a CCM's interval field
    u32 vlan;
    u32 cvlan;
    u32 priority;
    Maid maid;
    u32 for_kel;
};
static_assert(sizeof(MaInfo) == 80 && offsetof(MaInfo, maid) == 28);

// Any value but Up means down.
enum class MepDirection : u32 { Down = 1, Up = 2 };

// The MepInfo of a MEP that this switch runs. Words named after their offset are only kept for KEL.
struct LocalMepInfo {
    MaKey ma;
    u16 mep_id;
    u16 padding;
    MepDirection direction;
    u32 words_16[3];
    u32 ifindex;
    u32 port_status;
    u32 interface_status;
    u32 words_40[2];
    u32 interval; // 0: no CCMs
    u32 priority;
    u32 performance_monitoring; // kel_enabled: loss and delay are measured
    u32 words_60[3];
    u32 sdp_ifindex; // the service point of an up MEP
    u32 words_76[4];
    s32 group_id;
    s32 endpoint_id; // written back by an update
    u32 words_100[16];

    constexpr u32 interface() const { return direction == MepDirection::Up ? sdp_ifindex : ifindex; }
};
static_assert(sizeof(LocalMepInfo) == 164 && offsetof(LocalMepInfo, ifindex) == 28);
static_assert(offsetof(LocalMepInfo, interval) == 48 && offsetof(LocalMepInfo, sdp_ifindex) == 72);
static_assert(offsetof(LocalMepInfo, endpoint_id) == 96);

// The MepInfo of a peer whose CCMs are expected.
struct RemoteMepInfo {
    MaKey ma;
    u16 mep_id;
    u16 padding;
    u32 interval;
    u32 ifindex;
    u32 vlan;
    u32 word_24;
    u32 level;
    MacAddress mac; // learnt from its CCMs
    u16 mac_padding;
    u32 sdp_count; // not 0: an up MEP
    u32 sdp_ifindex;
    u32 words_48[4];
    s32 endpoint_id; // written back by a replace
    u16 chip_port;   // written by every set on a port
    u16 port_padding;
    u32 words_72[15];

    constexpr u32 interface() const { return sdp_count != 0 ? sdp_ifindex : ifindex; }
};
static_assert(sizeof(RemoteMepInfo) == 132 && offsetof(RemoteMepInfo, mac) == 32);
static_assert(offsetof(RemoteMepInfo, sdp_count) == 40 && offsetof(RemoteMepInfo, chip_port) == 68);

// KEL's fault bits. Those that only pass on a fault of the engine are named after that.
namespace mep_fault {
inline constexpr u32 engine_second = 0x1;
inline constexpr u32 ccm_loss = 0x2; // also marks a peer whose CCM was wrong, or whose port has CFM off
inline constexpr u32 engine_third = 0x4;
inline constexpr u32 engine_fourth = 0x8;
} // namespace mep_fault

namespace ma_fault {
inline constexpr u32 ieee_engine_first = 0x10;
inline constexpr u32 ieee_wrong_level = 0x20;   // also the engine's second group fault
inline constexpr u32 itu_wrong_interval = 0x40; // also the engine's first
inline constexpr u32 itu_wrong_mep = 0x100;
inline constexpr u32 itu_engine_second = 0x400;
inline constexpr u32 itu_wrong_level = 0x800;
} // namespace ma_fault

// Payload of KEL_HW_EVENT_CFM_FAULT: the faults that are present now.
struct CfmFaultReport {
    static constexpr u32 on_group = 0xffffffff;

    MaKey ma{};
    u32 rmep_id = 0;
    u32 ma_faults = 0;
    u32 mep_faults = 0;
    std::array<u32, 5> zero{};
    u32 group_mark = 0; // on_group: an engine event, about a peer behind an aggregation group

    constexpr bool operator==(const CfmFaultReport&) const = default;
};
static_assert(sizeof(CfmFaultReport) == 44);

// Whether a port forwards what it receives, and whether other ports forward to it.
enum class OamDiscardMode : u32 { TransmitOnly = 1, ReceiveOnly = 2, Neither = 3, Both = 4 };

// The Information TLVs of a port's dying-gasp frame.
using DyingGaspTlv = std::array<u8, 48>;

} // namespace dax
