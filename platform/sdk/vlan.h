// The SDK's VLAN table, and the VLAN settings of a port.
#pragma once

#include "sdk/types.h"

// Flags of bcm_vlan_control_vlan_t.
inline constexpr u32 BCM_VLAN_LEARN_DISABLE = 0x1;
inline constexpr u32 BCM_VLAN_UNKNOWN_IPV6_MCAST_TO_CPU = 0x2;
inline constexpr u32 BCM_VLAN_UNKNOWN_IPV4_MCAST_TO_CPU = 0x4;
inline constexpr u32 BCM_VLAN_WITH_MCAST_CLASS = 0x400000; // goes with the multicast code's class; meaning not known

// Read and written whole.
struct bcm_vlan_control_vlan_t {
    u16 forwarding_vlan;
    u32 ingress_if;
    u32 flags;
    u32 if_class; // for rules to match
    // The multicast groups through which a VLAN with virtual ports floods; 0: none.
    int broadcast_group;
    int unknown_multicast_group;
    int unknown_unicast_group;

    bool operator==(const bcm_vlan_control_vlan_t&) const = default;
};

// For bcm_vlan_control_vlan_selective_set: the three groups.
inline constexpr u32 BCM_VLAN_CONTROL_FLOOD_GROUPS = 0xe000;

// Modes of bcm_vlan_mcast_flood_set.
inline constexpr int BCM_VLAN_MCAST_FLOOD_UNKNOWN = 1;
inline constexpr int BCM_VLAN_MCAST_FLOOD_NONE = 2;

// The ports that a VLAN's frames may not leave by. The driver uses one of the four kinds.
struct bcm_vlan_block_t {
    bcm_pbmp_t unused_first;
    bcm_pbmp_t unknown_multicast;
    bcm_pbmp_t unused_third;
    bcm_pbmp_t unused_fourth;

    bool operator==(const bcm_vlan_block_t&) const = default;
};

// The table of bcm_vlan_table_port_add and bcm_vlan_table_port_remove that says where a VLAN's frames may leave.
inline constexpr int BCM_VLAN_TABLE_EGRESS = 879;

// Flags of bcm_port_vlan_member_set: in which direction a port drops the frames of VLANs that it is not in.
inline constexpr u32 BCM_PORT_VLAN_MEMBER_INGRESS = 0x1;
inline constexpr u32 BCM_PORT_VLAN_MEMBER_EGRESS = 0x2;
inline constexpr u32 BCM_PORT_VLAN_MEMBER_VIRTUAL = 0x4; // for a virtual port

// Modes of bcm_port_discard_set: which frames a port refuses.
inline constexpr int BCM_PORT_DISCARD_NONE = 0;
inline constexpr int BCM_PORT_DISCARD_UNTAGGED = 2;
inline constexpr int BCM_PORT_DISCARD_TAGGED = 3;

// Controls of bcm_vlan_control_port_set.
enum : int {
    BCM_VLAN_PORT_LOOKUP_PRECEDENCE = 1, // between the lookups by MAC and by subnet
    BCM_VLAN_PORT_TRANSLATE_INGRESS = 2,
    BCM_VLAN_PORT_INGRESS_MISS_DROP = 4, // of the frames that no translate entry matches
    BCM_VLAN_PORT_TRANSLATE_EGRESS = 5,
    BCM_VLAN_PORT_EGRESS_MISS_DROP = 6,
    BCM_VLAN_PORT_LOOKUP_MAC = 8,
    BCM_VLAN_PORT_LOOKUP_SUBNET = 9,
    BCM_VLAN_PORT_QINQ_TRUST = 10,
    BCM_VLAN_PORT_TRUST_COS = 11,
    BCM_VLAN_PORT_CLEARED_AT_START = 16, // its meaning is not known
};

extern "C" {

// VLAN 1 exists from the start, with every port, and creating it succeeds. A new VLAN has no members and is in STG 1.
int bcmx_vlan_create(u32 vlan);
int bcmx_vlan_destroy(u32 vlan);
// All but VLAN 1.
int bcm_vlan_destroy_all(int unit);

// Each of `ports` becomes a member: an untagged one if it is also in `untagged`, else a tagged one.
int bcm_vlan_port_add(int unit, u32 vlan, bcm_pbmp_t ports, bcm_pbmp_t untagged);
int bcm_vlan_port_remove(int unit, u32 vlan, bcm_pbmp_t ports);
int bcm_vlan_port_get(int unit, u32 vlan, bcm_pbmp_t* members, bcm_pbmp_t* untagged);

// These change the membership in one table only.
int bcm_vlan_table_port_add(int unit, u32 vlan, bcm_pbmp_t ports, int table);
int bcm_vlan_table_port_remove(int unit, u32 vlan, bcm_pbmp_t ports, int table);

int bcm_vlan_control_vlan_get(int unit, u32 vlan, bcm_vlan_control_vlan_t* control);
int bcm_vlan_control_vlan_set(int unit, u32 vlan, bcm_vlan_control_vlan_t control);
int bcm_vlan_control_vlan_selective_set(int unit, u32 vlan, u32 fields, const bcm_vlan_control_vlan_t* control);
int bcmx_vlan_control_vlan_get(u32 vlan, bcm_vlan_control_vlan_t* control);
int bcmx_vlan_control_vlan_set(u32 vlan, bcm_vlan_control_vlan_t control);

int bcm_vlan_mcast_flood_set(int unit, u32 vlan, int mode);
int bcm_vlan_block_get(int unit, u32 vlan, bcm_vlan_block_t* block);
int bcm_vlan_block_set(int unit, u32 vlan, const bcm_vlan_block_t* block);

int bcm_vlan_control_port_set(int unit, int port, int control, int value);
int bcmx_vlan_control_port_set(bcm_gport_t lport, int control, int value);
int bcm_port_vlan_member_set(int unit, int port, u32 flags);
int bcm_port_discard_set(int unit, int port, int mode);
}
