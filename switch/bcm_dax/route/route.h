// Unicast routing and tunnels.
//
// Nothing here takes a lock of its own: KEL's commands and route functions come one at a time. Results are 0 or -1.
#pragma once

#include "bcm_dax/route/records.h"
#include "bcm_dax/route/urpf.h"
#include "common/avl.h"

namespace dax {

struct MacEntry;

int bcm_dax_route_init();
int bcm_dax_vxlan_init();
int bcm_dax_iptunnel_init();

// Routes.

// The RouteInfo of every route in the chips' route table: prefixes, and the hosts that found the host table full.
// Null if start-up failed.
inline AvlTree* route_avl;

// Non-zero: IPv6 prefixes are cut to 64 bits, also in the caller's record.
inline u32 ip6_mask_flag;
void bcm_route_debug_ipv6_prefix_flag_set(u32 value);

// Adds or replaces. May be handed the tree's own record from inside a walk.
int bcm_dax_route_dest_set(RouteInfo& route);
// Puts a record of the tree into the chips' route table again, as it was: with the multipath group that KEL knows.
int route_reinstall(const RouteInfo& stored);
int bcm_dax_route_dest_del(RouteInfo& route);
// Only ever sets the hit flag.
int bcm_dax_route_hit_get(RouteInfo& route);
int bcm_dax_route_dest_show();
int bcm_dax_route_clear();
int bcm_dax_route_enable(u32 value);
int bcm_dax_route_soft_forward(u32 value);
int bcm_dax_route_stat_get(RouteTableCounts& counts);

// For the debug console. The unit is not used.
int bcm_route_lpm_config_set(int unit, u32 value);
int bcm_route_lpm_config_del();

// Next hops. Each has one id on all chips.

int bcm_dax_route_nhp_set(NextHopInfo& hop);
// For those that KEL makes from its host table.
int bcm_dax_route_table_nhp_set(NextHopInfo& hop);
int bcm_dax_route_nhp_del(const NextHopInfo& hop);
int bcm_dax_route_dest_get(RouteDestRecord& record);
int bcm_dax_route_dest_upd(RouteDestRecord& record);

// Layer-3 interfaces.

// What VLANs, ports and multicast entries know an interface by is its id modulo this.
inline constexpr u32 l3_interface_modulus = 4095;

// An interface whose id has been written back stays, also if the set then fails.
int bcm_dax_route_intf_set(L3IntfInfo& info);
int bcm_dax_route_intf_get(L3IntfInfo& info);
int bcm_dax_route_intf_del(const L3IntfInfo& info);
// Binds a port that has joined a routed group to the group's interface, or unbinds one that has left.
int bcm_dax_route_intf_ag_port_change_notify(u32 group_ifindex, u32 port_ifindex, bool added);

// Traffic for the CPU.

int bcm_dax_arp_request_tocpu_set(const ArpToCpuRequest& request);
int bcm_dax_arp_request_tocpu_del(const ArpToCpuRequest& request);
// 1 when the chips copy every ARP request to the CPU, else 0.
u32 bcm_route_debug_arp_request_to_cpu_mode_get();
int bcm_route_debug_arp_request_to_cpu_mode_set(u32 value);
// The group address of a routing protocol; for IPv6 its last four bytes.
int bcm_dax_route_mcast_tocpu(u32 address, bool add);
int bcm_dax_route_mcast6_tocpu(u32 group, bool add);

// IP-in-IP tunnels.

// Also -2, for want of memory.
int bcm_dax_ipinip_tunnel_add(const IpTunnelRequest& request);
int bcm_dax_ipinip_tunnel_del(const IpTunnelRequest& request);

// VXLAN, which runs on the first chip only.

int bcm_dax_vxlan_create(u32 vni);
int bcm_dax_vxlan_remove(u32 vni);
int bcm_lom_vxlan_untrust_enable();
int bcm_lom_vxlan_ip_forwarding_enable(u32 value);
// For a tunnel that exists: gives it new next hops.
int bcm_dax_tunnel_create(const VxlanTunnelRequest& request);
int bcm_dax_tunnel_delete(const VxlanTunnelRequest& request);
int bcm_dax_vxlan_port_dispatch(VxlanPortRequest& request);
int bcm_dax_vxlan_port_del(const VxlanPortRequest& request);
void bcm_dax_vxlan_show();

// The MAC table's VXLAN entries.
int bcm_dax_vxlan_mac_add(const MacEntry& entry);
int bcm_dax_vxlan_mac_del(const MacAddress& mac, u32 vni);
// Deletes what was learnt on the virtual ports of a chip port; gives the OR of the SDK's results.
int bcm_dax_vxlan_mac_clr(int unit, u32 modid, int port, u32 flags);
// -1, with the outputs as they were, for a pair that is not known.
int bcm_dax_vxlan_mac_trans(u32 vpn, int virtual_port, u32& vni, u32& ifindex);

} // namespace dax
