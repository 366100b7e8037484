// Unicast routing and tunnels.
#pragma once

#include "common/address.h"
#include "kernel/types.h"

namespace dax {

struct MacEntry;

int bcm_dax_route_init();
int bcm_dax_vxlan_init();
int bcm_dax_iptunnel_init();

// 1 when the chips copy every ARP request to the CPU, else 0.
u32 bcm_route_debug_arp_request_to_cpu_mode_get();

// The MAC table's VXLAN entries.
int bcm_dax_vxlan_mac_add(const MacEntry& entry);
int bcm_dax_vxlan_mac_del(const MacAddress& mac, u32 vni);
// Deletes what was learnt on the virtual ports of a chip port; gives the OR of the SDK's results.
int bcm_dax_vxlan_mac_clr(int unit, u32 modid, int port, u32 flags);
// -1, with the outputs as they were, for a pair that is not known.
int bcm_dax_vxlan_mac_trans(u32 vpn, int virtual_port, u32& vni, u32& ifindex);

} // namespace dax
