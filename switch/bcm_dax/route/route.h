// Unicast routing and tunnels.
#pragma once

#include "kernel/types.h"

namespace dax {

int bcm_dax_route_init();
int bcm_dax_vxlan_init();
int bcm_dax_iptunnel_init();

// 1 when the chips copy every ARP request to the CPU, else 0.
u32 bcm_route_debug_arp_request_to_cpu_mode_get();

} // namespace dax
