// The SDK's multicast groups, and its table of static multicast addresses.
#pragma once

#include "kernel/types.h"
#include "sdk/l2.h"
#include "sdk/types.h"

using bcm_multicast_t = int;

// Flags of bcm_multicast_create.
inline constexpr u32 BCM_MULTICAST_WITH_ID = 0x1; // the caller chooses the group's id
inline constexpr u32 BCM_MULTICAST_TYPE_L2 = 0x10000;
inline constexpr u32 BCM_MULTICAST_TYPE_L3 = 0x20000;
inline constexpr u32 BCM_MULTICAST_TYPE_VLAN = 0x400000; // for the floods of a VLAN with virtual ports

// The encapsulation of a member of a layer-3 group whose copy is switched, not routed.
inline constexpr int BCM_ENCAP_SWITCHED = -1;

struct bcm_mcast_addr_t {
    bcm_mac_t mac;
    u16 vid;
    bcm_pbmp_t ports;
    bcm_pbmp_t untagged;

    bool operator==(const bcm_mcast_addr_t&) const = default;
};

// The "bcmx" forms act on every unit.
extern "C" {

int bcm_multicast_create(int unit, u32 flags, bcm_multicast_t* group);
int bcm_multicast_destroy(int unit, bcm_multicast_t group);
int bcmx_multicast_create(u32 flags, bcm_multicast_t* group);
int bcmx_multicast_destroy(bcm_multicast_t group);

// A member may be added again.
int bcm_multicast_egress_add(int unit, bcm_multicast_t group, bcm_gport_t port, int encapsulation);
int bcm_multicast_egress_delete(int unit, bcm_multicast_t group, bcm_gport_t port, int encapsulation);
// Reads at most `room` members.
int bcm_multicast_egress_get(int unit, bcm_multicast_t group, int room, bcm_gport_t* ports, int* encapsulations,
                             int* count);
// The encapsulation that routes a copy out of a layer-3 interface. It is the interface's id, whatever group and port,
// derived without a lookup: group 0 and port 0 name none, and the interface need not exist.
int bcm_multicast_l3_encap_get(int unit, bcm_multicast_t group, bcm_gport_t port, int intf, int* encapsulation);

int bcm_mcast_addr_add(int unit, const bcm_mcast_addr_t* entry);
int bcm_mcast_addr_remove(int unit, const bcm_mac_t& mac, u16 vid);
int bcm_mcast_port_get(int unit, const bcm_mac_t& mac, u16 vid, bcm_mcast_addr_t* entry);
// These two change the ports of an entry that exists.
int bcm_mcast_port_add(int unit, const bcm_mcast_addr_t* change);
int bcm_mcast_port_remove(int unit, const bcm_mcast_addr_t* change);
}
