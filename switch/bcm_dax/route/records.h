// KEL's records of routes, next hops, layer-3 interfaces and tunnels. Other features get them through route.h.
//
// An IPv4 address is a number with its first octet in the top byte.
#pragma once

#include "common/address.h"

#include <cstddef>

namespace dax {

inline constexpr u32 max_ecmp_paths = 8;

// Whatever is not Ipv6 is programmed as IPv4.
enum class AddressFamily : u32 { Ipv4 = 1, Ipv6 = 2 };
enum class RouteType : u8 { Prefix = 1, Host = 2 };

// Bits of RouteInfo::flags.
namespace route_flag {
inline constexpr u32 hit = 0x08;
inline constexpr u32 sdk_option = 0x10;
} // namespace route_flag

struct RouteInfo {
    u32 ip;
    u32 mask;
    Ipv6Address ipv6;
    u32 ipv6_prefix_length;
    AddressFamily family;
    u32 flags;
    RouteType type;
    u8 IsEcmp;
    u16 padding;
    std::array<s32, max_ecmp_paths> next_hops;
    s32 ecmp_index; // the route's multipath group, or 0: written back, and KEL brings it along the next time
    u32 ecmp_count;
    std::array<u32, 2> unused;
};
static_assert(sizeof(RouteInfo) == 88 && offsetof(RouteInfo, next_hops) == 40);

struct RouteDestEntry {
    s32 next_hop;
    std::array<u8, 20> unused;
    MacAddress mac;
    u16 port; // a get writes the low half of an interface index; an update reads a chip port
    u32 vlan;
    u32 also_unused;
};
static_assert(sizeof(RouteDestEntry) == 40 && offsetof(RouteDestEntry, port) == 30);

// Record of a route get and of Command::RouteUpdate. The entries follow it.
struct RouteDestRecord {
    u32 ip;
    u32 mask;
    u32 unused_8;
    u32 flags;
    u32 unused_16;
    s32 entry_count;
    std::array<u8, 20> unused_24;
    u32 l3_interface;
};
static_assert(sizeof(RouteDestRecord) == 48 && offsetof(RouteDestRecord, entry_count) == 20);

using RouteTableCounts = std::array<s32, 7>;

// Of an interface or next hop. Every other value is Plain.
enum class L3Kind : u32 { Plain = 0, Vxlan = 64 };

struct NextHopInfo {
    s32 id; // 0 asks for a new one, which is written here
    u32 ip;
    std::array<u8, 16> unused;
    MacAddress mac;
    u32 ifindex;
    u32 vlan;
    u32 l3_interface;
    L3Kind kind;
    u32 vni;
    u32 tunnel_ifindex; // 0: over the access port
    u32 access_ifindex;
};
static_assert(sizeof(NextHopInfo) == 60 && offsetof(NextHopInfo, ifindex) == 32);

struct L3IntfInfo {
    s32 id;
    u32 vlan; // of a VXLAN interface: the VNI, which a set replaces by its VPN id
    MacAddress mac;
    L3Kind kind;
    u32 ifindex;
};
static_assert(sizeof(L3IntfInfo) == 24 && offsetof(L3IntfInfo, kind) == 16);

struct ArpToCpuRequest {
    u32 ifindex;
    u32 ip;
    u32 mask;

    constexpr bool operator==(const ArpToCpuRequest&) const = default;
};
static_assert(sizeof(ArpToCpuRequest) == 12);

struct IpTunnelRequest {
    u32 local_ip;
    Ipv6Address unused_local;
    u32 remote_ip;
    Ipv6Address unused_remote;
    s32 intfIdx;   // the tunnel's layer-3 interface, and its key
    u32 tunnelIdx; // the port or VLAN interface that receives its packets
    u32 ulExitVlan;
};
static_assert(sizeof(IpTunnelRequest) == 52 && offsetof(IpTunnelRequest, intfIdx) == 40);

struct VxlanTunnelHop {
    u32 l3_ifindex;
    u32 l2_ifindex;
    u32 vlan;
    MacAddress mac;
};
static_assert(sizeof(VxlanTunnelHop) == 20);

struct VxlanTunnelRequest {
    u32 tnl_local_ip;
    Ipv6Address unused_local;
    u32 tnl_remote_ip;
    Ipv6Address unused_remote;
    u32 ifindex; // the tunnel's key
    u16 udp_port;
    u32 ulEcmpCount;
    std::array<VxlanTunnelHop, max_ecmp_paths> next_hops;
};
static_assert(sizeof(VxlanTunnelRequest) == 212 && offsetof(VxlanTunnelRequest, ulEcmpCount) == 48);

// The two kinds of access port are treated alike.
enum class VxlanPortType : u32 { Access = 0, Tunnel = 1, AlsoAccess = 2 };

// A VLAN of 0 is none. A set writes back the VLANs that it used last.
struct VxlanPortRequest {
    VxlanPortType type;
    u32 vni;
    u32 ifindex;
    u16 svlan;
    u16 cvlan;
    u8 svlan_priority;
    u8 cvlan_priority;
    u16 ovlan; // the outer VLAN of the reverse translation
};
static_assert(sizeof(VxlanPortRequest) == 20);

} // namespace dax
