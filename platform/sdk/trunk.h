// The SDK's trunks: groups of ports that the chips treat as one.
#pragma once

#include "sdk/types.h"

// Flag of bcm_trunk_create: the caller chooses the id.
inline constexpr u32 BCM_TRUNK_WITH_ID = 0x10;

extern "C" {

// A new trunk has no members.
int bcm_trunk_create(int unit, u32 flags, int trunk_id);
int bcm_trunk_destroy(int unit, int trunk_id);
}
