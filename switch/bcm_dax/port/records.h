// What the port code exchanges with KEL: the records of its commands and the payloads of its events.
#pragma once

#include "common/dev_priv.h"

namespace dax {

// KEL's codes for what a port cannot do.
inline constexpr int kel_error_speed_duplex = static_cast<int>(0x80810014);
inline constexpr int kel_error_no_eee = static_cast<int>(0x8081001f);

// Record of the three MAU queries. On a combo port `index` is 0 for the cage and 1 for the jack.
template<typename Result>
struct MauQuery {
    u32 unused;
    u32 index;
    Result result;
};
static_assert(sizeof(MauQuery<u32>) == 12);

enum class MauStatus : u32 { Operational = 1, NotOperational = 2 };
enum class ConnectorStatus : u32 { None = 2, Fitted = 3 };
enum class ConnectorType : u32 { Fixed = 1, Cage = 2 };

// Answers to the transceiver queries.
enum class SfpPresence : u32 { Absent = 1, Present = 2 };
enum class SfpSignal : u32 { Received = 1, Lost = 2 };
enum class SfpTransmitter : u32 { Sound = 1, Faulty = 2 };
enum class SfpForm : u32 { Unknown = 1, Sfp = 2, Qsfp = 5 };

// Bits of the answer to Command::SfpAbility, named after the cages that have them.
namespace cage_ability {
inline constexpr u32 main_board_to_1g = 0x03;
inline constexpr u32 of_1g = 0x34;
inline constexpr u32 of_10g = 0x08;
inline constexpr u32 of_40g = 0x40;
} // namespace cage_ability

// Values of dev_priv_t::combo_prio.
inline constexpr u32 prefer_fibre = 1;
inline constexpr u32 prefer_copper = 2;

// Answer to Command::PortTimestamp: when the port last sent a PTP packet. The chips have only the low word.
struct TimestampReply {
    std::array<u32, 2> untouched;
    u32 high;
    u32 low;
};
static_assert(sizeof(TimestampReply) == 16);

enum class SfpChange : u32 { Inserted = 1, Removed = 2 };

struct SfpPresenceEvent {
    u32 ifindex;
    SfpChange change;
};
static_assert(sizeof(SfpPresenceEvent) == 8);

// Payload of the media event and of the port-type event.
struct PortMediaEvent {
    u32 ifindex;
    u32 media;
    MauType mau;
    SpeedCode default_speed;
    DuplexCode default_duplex;
    u32 back_to_default; // 1: KEL is to configure the defaults
};
static_assert(sizeof(PortMediaEvent) == 24);

enum class CardState : u32 { Registered = 1, Removed = 2 };

// Payload of the sub-card event, and one slot's entry in the answer to Command::SubcardInfo.
struct SubcardState {
    u32 member;
    u32 slot;
    CardState state;
    u32 unused;
    u32 card_type;
    std::array<char, 32> name;
    u32 reserved;
};
static_assert(sizeof(SubcardState) == 56 && offsetof(SubcardState, name) == 20);

// The words named after their offset have a meaning only to KEL.
struct SubcardPortEvent {
    std::array<u32, 2> reserved_0;
    u32 member;
    u32 slot;
    u32 panel_port;
    CardState state;
    u32 word_24 = 2;
    u32 phy_type_code;
    std::array<u32, 2> reserved_32;
    u32 word_40 = 1;
    std::array<u32, 3> reserved_44;
    std::array<char, 16> name;
    std::array<u8, 16> reserved_72;
};
static_assert(sizeof(SubcardPortEvent) == 88 && offsetof(SubcardPortEvent, name) == 56);

} // namespace dax
