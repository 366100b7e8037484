// Layer-2 and layer-3 multicast. Results are 0 or -1; a `state` is kel_enabled or kel_disabled.
#pragma once

#include "bcm_dax/mcast/records.h"
#include "kernel/netdevice.h"

namespace dax {

int bcm_lom_mcast_init();

// Group ids, for every feature that creates SDK multicast groups under ids of its own choosing.

inline constexpr u32 mcast_gid_count = 2048;

// Part of the MAC start-up, which comes before the multicast start-up and takes the first id.
int bcm_mcast_gid_init();
// Takes the lowest free id. With none left: BCM_E_RESOURCE, and `id` stays as it is.
int bcm_mcast_gid_alloc(u32& id);
void bcm_mcast_gid_free(int id);

// What other features report.

// Brings the multicast routes that leave by a VLAN up to date with its members.
int bcm_dax_mrt_vlan_change_notify(int unit, u32 vlan, int port, bool added);
// A layer-3 interface was set or deleted on the VLAN: its VLAN-copy streams follow the new ingress interface.
int bcm_dax_vlan_copy_intf_change_notify(u32 vlan, u32 ingress_if);
// The same for the multicast routes that come in by the VLAN.
int bcm_dax_mrt_intf_change_notify(u32 vlan, u32 ingress_if);
// Sets the ERPS port lists that name the group again.
int bcm_lom_l2_mcast_ag_port_change_notify(u32 group_ifindex);

// Deletes a layer-3 interface on every unit.
int _bcm_l3_intf_del(u32 intf);
// Whether multicast routing or VLAN copy is on, and so needs the chips' IP-multicast engine.
bool ip_multicast_in_use();

// Switches.

enum class IgmpVariant { Layer3, Layer2 };

int bcm_lom_igmp_enable(u32 state, IgmpVariant variant);
int bcm_lom_mld_enable(u32 state);
int bcm_lom_igmp_mld_port_query_report_set(const net_device& dev, const PortFilterRequest* request);
// Any state but kel_enabled is off.
int bcm_lom_mcast_l3_enable_set(u32 state);
int bcm_lom_igmpl2_vlan_copy_enable(u32 state);
// Despite its name it concerns all ports.
int bcm_lom_igmpl2_port_vlan_copy_enable(u32 state);

// Streams. The first set makes a stream, and it stays when its last port goes.

int bcm_lom_l2mc_set(const L2mcEntryRequest& request);
int bcm_lom_l2mc_del(const L2mcEntryRequest& request);
int bcm_lom_l2mc_entry_del(const L2mcEntryRequest& request);

int bcm_lom_mcast_vlan_copy_repl_set(const VlanCopyRequest& request);
// A request without a port deletes the stream.
int bcm_lom_mcast_vlan_copy_repl_del(const VlanCopyRequest& request);
// Only tells whether the chip can read the group back.
int bcm_lom_mcast_vlan_copy_repl_get(const VlanCopyRequest& request);

// Static multicast addresses.

// Who sets a port list. That of an ERPS ring is set again when a group in it changes its members.
enum class L2McastSetType : u32 { Kel = 0, Ering = 1, Erps = 2, Elps = 3, Mrp = 4, Replay = 5 };

int bcm_lom_l2_mcast_dest_portlist_set(const L2McastPortListRequest* request, L2McastSetType type);
// The members are written behind the record.
int bcm_lom_l2_mcast_dest_portlist_get(L2McastPortListRequest* request);
int bcm_lom_l2_mcast_dest_portlist_del(const L2McastPortListRequest* request);
int bcm_lom_l2_mcast_entry_del(const L2McastPortListRequest* request);

// Multicast that no entry claims.

int bcm_lom_mcast_vlan_flood_enable(const VlanFloodRequest* request);
int bcm_lom_mcast_flood_enable(u32 state);
int bcm_lom_mcast_reserve_enable(ReservedMcastMode mode);
int bcm_lom_mcast_unknow_mroute_add(const UnknownMrouteRequest& request);
int bcm_lom_mcast_unknow_mroute_del(const UnknownMrouteRequest& request);
int bcm_lom_ipmc_ipv4_unknown_tocpu_enable(const UnknownToCpuRequest& request);
int bcm_lom_ipmc_ipv6_unknown_tocpu_enable(const UnknownToCpuRequest& request);

// Routes.

int bcm_lom_mcast_mrt_iif_add(const McastMrtRecord* record);
// Deletes the routes of the source and group, whatever their input interface.
int bcm_lom_mcast_mrt_iif_del(const McastMrtRecord& record);
int bcm_lom_mcast_mrt_iif_update(const McastMrtRecord* record);
int bcm_lom_mcast_hit_get(McastMrtHitRecord& record);
// Replaces the stored list of outgoing interfaces, but takes none of the earlier ones out of the chips.
int bcm_lom_mcast_mrt_oif_add(const McastMrtOifRecord& record);
// Adds and removes the difference to the stored list.
int bcm_lom_mcast_mrt_oif_update(const McastMrtOifRecord& record);

} // namespace dax
