// The SDK's policers: token buckets that colour the frames of the rules they are attached to.
#pragma once

#include "sdk/types.h"

// Bits of bcm_policer_config_t::flags.
inline constexpr u32 BCM_POLICER_WITH_ID = 0x1;
inline constexpr u32 BCM_POLICER_COLOR_BLIND = 0x4;
inline constexpr u32 BCM_POLICER_SHARED_KIND_2 =
    0x10; // asked for by host rules of policer kind 2; its effect is the SDK's
inline constexpr u32 BCM_POLICER_COUNT_BYTES = 0x40;   // also the default
inline constexpr u32 BCM_POLICER_COUNT_PACKETS = 0x80; // rates are packets a second, bursts packets

enum bcm_policer_mode_t : u32 {
    BCM_POLICER_SINGLE_RATE = 0, // one rate, two bursts, three colours
    BCM_POLICER_COMMITTED = 1,   // one rate; green or red
    BCM_POLICER_PEAK_RATE = 3,   // the second rate includes the first
    BCM_POLICER_EXCESS_RATE = 4, // the second rate comes on top of the first
    BCM_POLICER_COUPLED = 8,     // the same, and what the first leaves unused goes to the second
};

struct bcm_policer_config_t {
    u32 flags = 0;
    bcm_policer_mode_t mode = BCM_POLICER_SINGLE_RATE;
    u32 committed_kbps = 0;
    u32 unused_3 = 0;
    u32 committed_burst_kbit = 0;
    u32 peak_kbps = 0; // or the excess rate, by the mode
    u32 unused_6 = 0;
    u32 peak_burst_kbit = 0;
    u32 unused_8[5] = {};

    bool operator==(const bcm_policer_config_t&) const = default;
};
static_assert(sizeof(bcm_policer_config_t) == 13 * sizeof(u32));

extern "C" {

// Writes the new id, or reads it with BCM_POLICER_WITH_ID.
int bcm_policer_create(int unit, const bcm_policer_config_t* config, int* policer);
// Refused while the policer is attached to an entry.
int bcm_policer_destroy(int unit, int policer);
}
