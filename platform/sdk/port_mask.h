// The SDK's masks on the way from one port of a chip to another.
#pragma once

#include "sdk/types.h"

// The kinds of flooded frame that a pair of ports can block.
inline constexpr u32 BCM_PORT_FLOOD_BLOCK_BCAST = 0x1;
inline constexpr u32 BCM_PORT_FLOOD_BLOCK_UNKNOWN_UCAST = 0x2;
inline constexpr u32 BCM_PORT_FLOOD_BLOCK_UNKNOWN_MCAST = 0x4;

// A set of the multi-unit layer's ports. It has room for all ports of a box.
struct bcmx_lplist_t {
    int count;
    bcm_gport_t lports[64];
};

// Flag of bcmx_port_lplist_populate.
inline constexpr u32 BCMX_LPLIST_ALL_PORTS = 0x1;
// No port of a chip. An egress list of it alone lets nothing out.
inline constexpr bcm_gport_t BCMX_LPORT_RECEIVE_OFF = 0x14000000;

extern "C" {

// A port is listed once at most.
void bcmx_lplist_add(bcmx_lplist_t* list, bcm_gport_t lport);
void bcmx_lplist_remove(bcmx_lplist_t* list, bcm_gport_t lport);
int bcmx_port_lplist_populate(bcmx_lplist_t* list, u32 flags);

// The egress mask of a source, which may be any module's port: the unit's ports by which its frames may leave. A frame
// that came in on a trunk obeys the trunk's mask instead.
int bcm_port_egress_get(int unit, int source_port, u32 source_modid, bcm_pbmp_t* ports);
int bcm_port_egress_set(int unit, int source_port, u32 source_modid, bcm_pbmp_t ports);
// The masks of all units for one source, as one list.
int bcmx_port_egress_get(bcm_gport_t source, bcmx_lplist_t* ports);
int bcmx_port_egress_set(bcm_gport_t source, const bcmx_lplist_t* ports);

int bcm_port_flood_block_set(int unit, int ingress_port, int egress_port, u32 flags);
int bcm_port_flood_block_get(int unit, int ingress_port, int egress_port, u32* flags);
}
