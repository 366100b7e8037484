// The SDK's per-port maps between a frame's markings and its internal priority and colour.
#pragma once

#include "sdk/types.h"

enum bcm_color_t : int { BCM_COLOR_GREEN = 0, BCM_COLOR_YELLOW = 1, BCM_COLOR_RED = 2 };

// The DSCP map carries the colour in its priority word. Neither bit means green.
inline constexpr int BCM_PRIO_RED = 0x100;
inline constexpr int BCM_PRIO_YELLOW = 0x200;

enum bcm_dscp_map_mode_t : int { BCM_DSCP_MAP_NONE = 0, BCM_DSCP_MAP_ALL = 2 };

extern "C" {

int bcmx_port_dscp_map_mode_set(bcm_gport_t lport, bcm_dscp_map_mode_t mode);
int bcm_port_dscp_map_set(int unit, int port, int dscp, int mapped_dscp, int priority);
int bcm_port_dscp_map_get(int unit, int port, int dscp, int* mapped_dscp, int* priority);

// From a tag's priority and CFI, on ingress.
int bcm_port_vlan_priority_map_set(int unit, int port, int cos, int cfi, int priority, bcm_color_t color);
int bcm_port_vlan_priority_map_get(int unit, int port, int cos, int cfi, int* priority, bcm_color_t* color);

// Back to them, on egress.
int bcm_port_vlan_priority_unmap_set(int unit, int port, int priority, bcm_color_t color, int cos, int cfi);
int bcm_port_vlan_priority_unmap_get(int unit, int port, int priority, bcm_color_t color, int* cos, int* cfi);

int bcmx_port_untagged_priority_set(bcm_gport_t lport, int priority);
}
