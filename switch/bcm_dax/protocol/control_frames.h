// The frames of routing, ring and layer-2 control protocols, of loop tests and of phones. Other features get this
// through protocol.h.
#pragma once

#include "bcm_dax/protocol/security.h"
#include "common/bit_list.h"

namespace dax {

// Routing protocols. An `enable` word is 1 for on and anything else for off.

enum class Ospfv3Group : u32 { AllRouters = 1, DesignatedRouters = 2 };
enum class IsisLevel : u32 { Level1 = 1, Level2 = 2, All = 3 };

struct Ospfv3Request {
    u32 enable;
    Ospfv3Group group;
};

struct IsisRequest {
    u32 enable;
    IsisLevel level;
};

struct OspfRequest {
    u32 enable;
    u32 ifindex;
};

struct PimRequest {
    u32 ifindex;
    u32 enable;
};

struct VrrpRequest {
    u32 group;
    u32 enable;
};
static_assert(sizeof(Ospfv3Request) == 8 && sizeof(IsisRequest) == 8 && sizeof(OspfRequest) == 8 &&
              sizeof(PimRequest) == 8 && sizeof(VrrpRequest) == 8);

int bcm_rip_rule_set(u32 enable);
int bcm_ripng_rule_set(u32 enable);
int bcm_bfd_rule_set(u32 enable);
int bcm_ospfv3_rule_set(const Ospfv3Request& request);
int bcm_isis_rule_set(const IsisRequest& request);
int bcm_ospf_rule_set(const OspfRequest& request);
int bcm_port_pim_policy_set(const PimRequest& request);
int bcm_port_pimv6_policy_set(const PimRequest& request);
int bcm_vrrp_rule_set(const VrrpRequest* request);
int bcm_vrrp_virtual_mac_set(const net_device& dev, const MacAddress& mac);
int bcm_vrrp_virtual_mac_del(const net_device& dev, const MacAddress& mac);

// Ring and linear protection. A `mode` is kel_enabled or kel_disabled.

struct ErpsRequest {
    u32 ring;
    u32 vlan;
    u16 usPortCount;  // this and the next are not in a delete
    u32 ports_offset; // of the interface indexes, from the start of the record
};
static_assert(sizeof(ErpsRequest) == 16);

struct ElpsRequest {
    u32 ulLevel;
    u32 ulVlanId;
    u32 ulIfIndex;
    u32 ulIdx;
};
static_assert(sizeof(ElpsRequest) == 16);

// KEL's description of a ring's ports, which is handed on unread.
using RingPortData = std::array<u8, 32>;

struct MrpRing {
    static constexpr u16 has_multicast_entries = 2; // a state

    u16 vlan;
    u16 state;
    const u8* port_data;
    u32 port_data_length;
};

int bcm_lom_exps_frame_to_cpu_set(const ErpsRequest* pst);
int bcm_lom_exps_frame_to_cpu_del(const ErpsRequest* pst);
int bcm_lom_elps_frame_to_cpu_set(const ElpsRequest* pst);
int bcm_lom_elps_frame_to_cpu_del(const ElpsRequest* pst);
int bcm_dax_erps_acl_set(u32 ring, u32 mode);
int bcm_dax_elps_acl_set(u32 vlan, u32 ifindex, u32 mode);
int bcm_erps_2cpu_set();
int bcm_lom_ering_create(const MacAddress& mac, const RingPortData& ports, u32 vlan);
int bcm_lom_ering_delete(const MacAddress& mac, u32 vlan, const RingPortData& ports);
int bcm_lom_mrp_mcast_set(const MrpRing& ring, u32 mode);
int bcm_dax_mrp_enable(const MrpRing& ring, u32 mode);
// These two have nothing to do on these chips.
int bcm_dax_mrp_tocpu(const MrpRing& ring, u32 mode);
int bcm_lom_erps_ag_port_change_notify(u32 group_ifindex);

// Layer-2 control protocols.

enum class L2cpAction : u32 { ToCpu = 1, Forward = 2, Drop = 3 };

// KEL names a protocol by its EtherType or SNAP id, or by one of these.
namespace l2cp_code {
inline constexpr u32 bpdu = 0x0042;
inline constexpr u32 gmrp = 0x2042;
inline constexpr u32 gvrp = 0x2142;
} // namespace l2cp_code

struct L2cpRequest {
    u32 ulPort;
    u32 code;
    u32 subtype; // of a slow protocol
    u32 unused;
    L2cpAction action;
};
static_assert(sizeof(L2cpRequest) == 20);

enum class L2cpMatchKind : u8 { Llc = 0, EtherType = 1, MacOnly = 2 };

struct L2cpUserMacRequest {
    u32 ulPort;
    MacAddress mac;
    MacAddress mask;
    L2cpMatchKind kind;
    u32 ether_type;
    u32 ssap;
    u32 dsap;
    u8 action; // an L2cpAction
    u32 vlan;  // only tells one entry from another
};
static_assert(sizeof(L2cpUserMacRequest) == 40 && offsetof(L2cpUserMacRequest, action) == 32);

// The port is the record's.
int bcm_dax_l2cp_set(const net_device* dev, const L2cpRequest* request, bool enable);
int bcm_dax_l2cp_usrdef_mac_set(const net_device* dev, const L2cpUserMacRequest* request, bool enable);
int bcm_gvrp_rule_set(u32 mode);
int bcm_gmrp_rule_set(u32 mode);

// The port loopback test.

// Any other mode sets the loopback rule and the rule that lets KEL answer ARP.
enum class LoopbackMode : u32 { WithoutArp = 0, On = 1, Off = 2 };

struct LoopbackRequest {
    // Bits of `match`.
    static constexpr u32 match_inner_vlan = 0x2;
    static constexpr u32 match_inner_priority = 0x4;
    static constexpr u32 match_outer_vlan = 0x8;
    static constexpr u32 match_outer_priority = 0x10;
    static constexpr u32 match_destination = 0x20;
    static constexpr u32 match_source = 0x40;

    // Bit of `options`: frames go back to the matched source address.
    static constexpr u32 return_to_source = 0x1;

    u32 ifindex; // a port, a VLAN interface or a sub-interface
    LoopbackMode mode;
    u32 inner_vlan;
    u32 inner_priority;
    u32 outer_vlan;
    u32 outer_priority;
    MacAddress destination;
    MacAddress source;
    std::array<u8, 44> unused;
    u32 match;
    MacAddress new_source;
    std::array<u8, 22> also_unused;
    u32 options;
    u32 acl_id; // written by set, read by delete
};
static_assert(sizeof(LoopbackRequest) == 120 && offsetof(LoopbackRequest, match) == 80);

struct LoopbackStatistics {
    u32 ifindex;
    AclCounter passed_packets;
    AclCounter dropped_packets;
};
static_assert(sizeof(LoopbackStatistics) == 20);

int bcm_dax_loopback_set(LoopbackRequest* request);
int bcm_dax_loopback_stats_get(LoopbackStatistics* request);
int bcm_dax_loopback_stats_reset(const net_device& dev, const dev_priv_t& port);
// As the loopback test's ARP rule, for ICMP.
int _bcm_dax_lb_echo_acl_set(u32 ifindex, LoopbackMode mode);

// Loop detection.

struct LbdVlanRequest {
    u16 unused;
    VlanList vlans; // empty: every VLAN
};
static_assert(offsetof(LbdVlanRequest, vlans) == 2);

struct LbdBlockRequest {
    u32 ifindex;
    u32 vlan;
    u32 acl_id; // written by set, read by delete
};
static_assert(sizeof(LbdBlockRequest) == 12);

int bcm_lom_lbd_to_cpu_set(const net_device& dev, bool enable);
int bcm_lom_lbd_to_cpu_car_set(const net_device& dev, const LbdVlanRequest* request, bool enable);
int bcm_lom_lbd_vlan_no_cpu(LbdBlockRequest& request, bool enable);

// The voice VLAN.

struct VoiceVlanRequest {
    // Bits of `flags`.
    static constexpr u32 drop_others = 0x1;
    static constexpr u32 copy_unknown_sources = 0x2;
    static constexpr u32 set_priority = 0x4;
    static constexpr u32 set_dscp = 0x8;
    static constexpr u32 count = 0x10;
    static constexpr u32 match_oui = 0x20;
    static constexpr u32 match_vlan = 0x40;

    u32 ifindex;
    MacAddress oui;
    MacAddress oui_mask;
    u32 vlan;
    u32 flags;
    u32 dscp;
    u32 priority;
    u32 acl_id; // this and the next are written by set and read by delete
    u32 drop_acl_id;
};
static_assert(sizeof(VoiceVlanRequest) == 40);

struct UntaggedVoiceRequest {
    u32 ifindex;
    MacAddress mac;
    MacAddress mask;
    u32 vlan;
    std::array<u32, 3> unused;
    u32 acl_id; // written by set, read by delete
};
static_assert(sizeof(UntaggedVoiceRequest) == 36);

int bcm_dax_voice_vlan_set(VoiceVlanRequest* request, bool enable);
int bcm_dax_voice_vlan_untag_set(UntaggedVoiceRequest& request, bool enable);
int bcm_dax_voice_vlan_static_get(PacketCountRequest& passed);

} // namespace dax
