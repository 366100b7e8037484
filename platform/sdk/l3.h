// The SDK's layer-3 interface: interfaces, egress objects, multipath groups, hosts and routes.
#pragma once

#include "sdk/l2.h"
#include "sdk/types.h"

#include <array>

// The id of a layer-3 interface, an egress object or a multipath group.
using bcm_if_t = int;
// The first octet is the top byte.
using bcm_ip_t = u32;
using bcm_ip6_t = std::array<u8, 16>;

// Flags of hosts, routes, egress objects and the calls that create them, named after what the driver uses them for.
inline constexpr u32 BCM_L3_SOURCE_HIT = 0x4;
inline constexpr u32 BCM_L3_DESTINATION_HIT = 0x8;
inline constexpr u32 BCM_L3_HIT_CLEAR = 0x10;     // of a lookup
inline constexpr u32 BCM_L3_ADDED_BY_HOST = 0x20; // goes with every host and route; its meaning is not known
inline constexpr u32 BCM_L3_WITH_ID = 0x40;
inline constexpr u32 BCM_L3_REPLACE = 0x100;
inline constexpr u32 BCM_L3_TO_TRUNK = 0x200;
inline constexpr u32 BCM_L3_SET_PRIORITY = 0x400;
inline constexpr u32 BCM_L3_MULTICAST = 0x800;
inline constexpr u32 BCM_L3_MULTIPATH = 0x4000;
inline constexpr u32 BCM_L3_IP6 = 0x20000;
inline constexpr u32 BCM_L3_ROUTE_OPTION = 0x100000; // KEL asks for it by route; its meaning is not known
inline constexpr u32 BCM_L3_TO_CPU = 0x0f000000;
inline constexpr u32 BCM_L3_TO_VIRTUAL_PORT = 0x80000000;

inline constexpr int bcmSwitchNonIpL3ErrToCpu = 22;
inline constexpr int bcmSwitchL3EgressMode = 230;
inline constexpr int bcmSwitchL3UcastTtl1ToCpu = 250;
inline constexpr int bcmSwitchL3IngressMode = 639;

inline constexpr int bcmPortControlIP4 = 8;
// The layer-3 interface that a routed port's frames arrive on.
inline constexpr int bcmPortControlL3Ingress = 67;

// The source address and VLAN of routed frames. Zeroed is initialised, for this record and those below.
struct bcm_l3_intf_t {
    bcm_if_t l3a_intf_id;
    bcm_mac_t l3a_mac_addr;
    u16 l3a_vid; // or a VXLAN's VPN id
    int l3a_vrf;

    bool operator==(const bcm_l3_intf_t&) const = default;
};

inline constexpr int BCM_MPLS_LABEL_NONE = -1;

// A next hop.
struct bcm_l3_egress_t {
    u32 flags;
    bcm_if_t intf;
    bcm_mac_t mac_addr;
    u16 vlan;
    int module;
    int port; // a chip port, or the gport of a virtual port
    int trunk;
    int mpls_label;

    bool operator==(const bcm_l3_egress_t&) const = default;
};

struct bcm_l3_host_t {
    u32 l3a_flags;
    bcm_ip_t l3a_ip_addr;
    bcm_ip6_t l3a_ip6_addr;
    bcm_if_t l3a_intf; // the egress object
    int l3a_pri;       // with BCM_L3_SET_PRIORITY

    bool operator==(const bcm_l3_host_t&) const = default;
};

struct bcm_l3_route_t {
    u32 l3a_flags;
    bcm_ip_t l3a_subnet;
    bcm_ip_t l3a_ip_mask;
    bcm_ip6_t l3a_ip6_net;
    bcm_ip6_t l3a_ip6_mask;
    bcm_if_t l3a_intf; // the egress object, or with BCM_L3_MULTIPATH the group

    bool operator==(const bcm_l3_route_t&) const = default;
};

// The size and filling of a unit's tables. KEL gives the words their meaning; the names are the simulator's reading.
struct bcm_l3_info_t {
    int unused_0[2];
    int max_interfaces;
    int unused_3;
    int max_hosts;
    int max_routes;
    int max_ecmp;
    int used_interfaces;
    int used_hosts;
    int used_routes;
};

// The "bcmx" forms act on every unit, under one id, and read from the first.
extern "C" {

int bcmx_l3_enable_set(int enable);
int bcmx_l3_route_max_ecmp_set(int paths);
int bcm_l3_info(int unit, bcm_l3_info_t* info);

// Create writes the new id into the record; get and delete go by the record's id.
int bcm_l3_intf_create(int unit, bcm_l3_intf_t* intf);
int bcm_l3_intf_get(int unit, bcm_l3_intf_t* intf);
int bcm_l3_intf_delete(int unit, const bcm_l3_intf_t* intf);
int bcmx_l3_intf_create(bcm_l3_intf_t* intf);
int bcmx_l3_intf_get(bcm_l3_intf_t* intf);
int bcmx_l3_intf_delete(const bcm_l3_intf_t* intf);

// `id` is read with BCM_L3_WITH_ID, else written. No object has the id 0.
int bcm_l3_egress_create(int unit, u32 flags, const bcm_l3_egress_t* egress, bcm_if_t* id);
int bcm_l3_egress_get(int unit, bcm_if_t id, bcm_l3_egress_t* egress);
int bcm_l3_egress_destroy(int unit, bcm_if_t id);
int bcmx_l3_egress_create(u32 flags, const bcm_l3_egress_t* egress, bcm_if_t* id);
int bcmx_l3_egress_destroy(bcm_if_t id);

int bcm_l3_egress_multipath_create(int unit, u32 flags, int count, const bcm_if_t* members, bcm_if_t* id);
int bcm_l3_egress_multipath_destroy(int unit, bcm_if_t id);
int bcmx_l3_egress_multipath_create(u32 flags, int count, const bcm_if_t* members, bcm_if_t* id);
int bcmx_l3_egress_multipath_destroy(bcm_if_t id);

// Find and get fill in the record whose address is given.
int bcmx_l3_host_add(const bcm_l3_host_t* host);
int bcmx_l3_host_find(bcm_l3_host_t* host);
int bcmx_l3_host_delete(const bcm_l3_host_t* host);
int bcmx_l3_host_delete_all(const bcm_l3_host_t* filter);

int bcmx_l3_route_add(const bcm_l3_route_t* route);
int bcmx_l3_route_get(bcm_l3_route_t* route);
int bcmx_l3_route_delete(const bcm_l3_route_t* route);
int bcmx_l3_route_delete_all(const bcm_l3_route_t* filter);
}
