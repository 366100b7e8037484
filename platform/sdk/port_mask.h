// The SDK's masks on the way from one port of a chip to another.
#pragma once

#include "kernel/types.h"

// The kinds of flooded frame that a pair of ports can block.
inline constexpr u32 BCM_PORT_FLOOD_BLOCK_BCAST = 0x1;
inline constexpr u32 BCM_PORT_FLOOD_BLOCK_UNKNOWN_UCAST = 0x2;
inline constexpr u32 BCM_PORT_FLOOD_BLOCK_UNKNOWN_MCAST = 0x4;

extern "C" {

int bcm_port_flood_block_set(int unit, int ingress_port, int egress_port, u32 flags);
int bcm_port_flood_block_get(int unit, int ingress_port, int egress_port, u32* flags);
}
