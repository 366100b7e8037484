// The SDK's multicast groups.
#pragma once

#include "kernel/types.h"
#include "sdk/types.h"

using bcm_multicast_t = int;

// Flags of bcm_multicast_create.
inline constexpr u32 BCM_MULTICAST_WITH_ID = 0x1; // the caller chooses the group's id
inline constexpr u32 BCM_MULTICAST_TYPE_L2 = 0x10000;

extern "C" {

int bcm_multicast_create(int unit, u32 flags, bcm_multicast_t* group);
int bcm_multicast_destroy(int unit, bcm_multicast_t group);
// A member may be added again.
int bcm_multicast_egress_add(int unit, bcm_multicast_t group, bcm_gport_t port, int encapsulation);
}
