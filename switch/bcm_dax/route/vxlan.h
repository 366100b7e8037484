// The state of VXLAN, and what its files share. No lock: hwapi commands come one at a time.
#pragma once

#include "bcm_dax/route/internal.h"
#include "common/bits.h"
#include "common/index.h"
#include "common/list.h"
#include "common/memory.h"
#include "sdk/vxlan.h"

#define TRY_VXLAN(call) TRY_SDK(call, Vxlan, "vxlan error: %s. fun:%s\n", ::bcm_errmsg(rv), #call)
#define VXLAN_NO_MEMORY "malloc fail \r\n"
#define VXLAN_NO_DEVICE "dev is null:%#lx\r\n"

namespace dax {

inline constexpr int vxlan_unit = 0;

// A network.
struct VxlanRecord {
    ListLink<VxlanRecord> link;
    IndexLink<VxlanRecord> index_link;
    u32 vni;
    bcm_vpn_t vpn;
    u32 trust; // non-zero: access ports keep their inner tag. No command sets it.
    bcm_multicast_t broadcast_group;
};

// A network that a tunnel carries.
struct VxlanBindRecord {
    ListLink<VxlanBindRecord> link;
    IndexLink<VxlanBindRecord> vni_link;
    IndexLink<VxlanBindRecord> vpn_link;
    u32 tunnel_ifindex;
    bcm_vpn_t vpn;
    u32 vni;
    PortBitmap ports; // those of the tunnel when it was bound
};

struct VxlanTunnelPath {
    bcm_if_t egress;
    int station_id;
    int sw_port;
    bcm_gport_t net_gport;
    u32 l2_ifindex;
};

struct VxlanTunnelRecord {
    ListLink<VxlanTunnelRecord> link;
    u32 ifindex;
    u32 path_count;
    bcm_if_t multipath; // 0: none
    bcm_gport_t initiator;
    bcm_gport_t terminator;
    std::array<VxlanTunnelPath, max_ecmp_paths> astNhpInfo; // zero beyond the count
    bcm_if_t multicast_egress;
    bcm_gport_t uc_vxlan_port_id;
    bcm_gport_t mc_vxlan_port_id;
    int multicast_encap;
    u32 bindProtocolCount;
    List<VxlanBindRecord> bindings;

    std::span<const VxlanTunnelPath> paths() const { return {astNhpInfo.data(), path_count}; }
};

struct VxlanAccPortRecord {
    ListLink<VxlanAccPortRecord> link;
    IndexLink<VxlanAccPortRecord> interface_link;
    IndexLink<VxlanAccPortRecord> virtual_port_link;
    u32 ifindex;
    u32 vni;
    bcm_vpn_t vpn;
    int port;
    u8 svlan_priority;
    u16 svlan;
    u16 ovlan;
    bcm_if_t l3_interface;
    bcm_if_t egress;
    bcm_gport_t virtual_port;
    bcm_vxlan_port_match_t criteria;
    int encap;
};

struct VxlanNhpRecord {
    ListLink<VxlanNhpRecord> link;
    u32 flags; // BCM_L3_MULTICAST or 0
    bcm_gport_t gport;
    int port;
    MacAddress mac;
    u16 vlan;
    bcm_if_t id;
    u32 bind_count;
};

// The chip's two station tables: the second for VPNs, the first for VLANs.
enum class StationTable : u32 { my_station_tcam_2 = 0, my_station_tcam = 1 };

struct VxlanL2StationRecord {
    ListLink<VxlanL2StationRecord> link;
    StationTable kind;
    int id;
    MacAddress mac;
    u16 vlan;
};

extern List<VxlanRecord> m_lstVxlanInfo; // the reserved network too
extern List<VxlanTunnelRecord> m_lstTunnelInfo;
extern List<VxlanAccPortRecord> m_lstVxlanPortInfo;
// These two stay empty; see "Objects that are not made".
extern List<VxlanNhpRecord> m_lstVxlanNhpInfo;
extern List<VxlanL2StationRecord> m_lstVxlanL2staitonInfo;

// Two pools of numbers, in which a set bit is a number in use. Nothing takes any yet.
inline constexpr u32 module_bases = 32;
inline constexpr u32 port_ids_per_base = 128;
inline BitSet<module_bases> m_iVxlanModidBaseFree;
inline std::array<BitSet<port_ids_per_base>, module_bases> m_iVxlanPortidBase;

// Networks.

// The first one switches VXLAN on. A failure leaves nothing behind.
int bcm_dax_create_vxlan_vpn(int unit, u32 vni, u32 flags, bcm_vpn_t& vpn);
// The last one switches VXLAN off, unless a tunnel is left.
int remove_network(VxlanRecord& network);
int bcm_dax_vxlan_global_enable_set(int unit, bool enable);

// Members. There can be thousands, and KEL's MAC dump looks one up for each address, so they have indexes. They enter
// and leave their lists only through these; what is taken out is the caller's to free.

void enlist_binding(VxlanTunnelRecord& tunnel, Owned<VxlanBindRecord> binding);
VxlanBindRecord& take_binding(VxlanTunnelRecord& tunnel, VxlanBindRecord& binding);
void enlist_access_port(Owned<VxlanAccPortRecord> access);
VxlanAccPortRecord& take_access_port(VxlanAccPortRecord& access);

// Each gives the oldest that matches.
VxlanBindRecord* binding_by_vni(const VxlanTunnelRecord& tunnel, u32 vni);
VxlanBindRecord* binding_by_vpn(const VxlanTunnelRecord& tunnel, u32 vpn);
VxlanAccPortRecord* bcm_dax_acc_vxlan_port_get(u32 vni, u32 ifindex);
VxlanAccPortRecord* access_port_by_virtual_port(u32 vpn, bcm_gport_t virtual_port);

// Lookups.

VxlanRecord* bcm_dax_vxlan_get(u32 vni);
int bcm_dax_vxlan_vpn_get(u32 vni, bcm_vpn_t& vpn);
VxlanTunnelRecord* bcm_dax_tunnel_get(u32 ifindex);
// A tunnel's unicast virtual port, or that of an access port.
int bcm_dax_vxlan_port_id_get(u32 vni, u32 ifindex, bool is_tunnel, bcm_gport_t& virtual_port);
// A sub-interface has the chip port of its parent, but `held` is the device itself.
int bcm_dax_get_port_from_ifIndex(u32 ifindex, int& unit, int& port, DeviceRef* held = nullptr);

inline constexpr bcm_if_t any_next_hop = -1;
// By id, or else the unicast next hop with this address, port and VLAN.
VxlanNhpRecord* bcm_dax_next_hop_lookup(const MacAddress& mac, bcm_gport_t port, u16 vlan, bcm_if_t id);
// By address, or without one by id.
VxlanL2StationRecord* bcm_dax_l2_station_lookup(int unit, const MacAddress* mac, u16 vlan, int id);

// The lowest free number of a pool.
int bcm_dax_free_mode_base_get(u32& index);
int bcm_dax_free_port_id_get(u32 row, u32& index);

// Ports.

int bcm_dax_vxlan_acc_port_settings(int unit, int port);

// Objects that are not made. These answer 0 and write no id, so the SDK is handed 0 in place of each.

int bcm_dax_vxlan_modport_map();
int bcm_dax_vxlan_modid_set();
int bcm_dax_create_egr_obj(int unit, u32 flags, bcm_if_t l3_interface, const MacAddress& mac, bcm_gport_t port,
                           u16 vlan, bcm_if_t& egress);
int bcm_dax_next_hop_create(int unit, u32 flags, u32 l3_interface, const MacAddress& mac, bcm_gport_t port, u16 vlan,
                            bcm_if_t& egress);
int bcm_dax_next_hop_delete(int unit, bcm_if_t egress);
int bcm_dax_l2_station_add(int unit, const MacAddress& mac, u16 vlan, int& station_id);
int bcm_dax_l2_station_delete(int unit, int station_id);
int bcm_dax_multipath_nhp_update(const VxlanTunnelRecord& tunnel, std::span<const bcm_if_t> egresses);
int bcm_dax_create_vxlan_acc_vp(int unit, bcm_vxlan_port_t& port, bcm_vpn_t vpn, u32 trust);
int bcm_dax_match_qinq_inner_tag_adjust();

} // namespace dax
