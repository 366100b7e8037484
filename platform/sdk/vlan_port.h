// The SDK's VLAN ports: virtual ports that stand for one VLAN on one port.
#pragma once

#include "sdk/types.h"

// Their kind of gport.
inline constexpr u32 BCM_GPORT_VLAN_PORT = 17;

inline constexpr int BCM_VLAN_PORT_MATCH_PORT_VLAN = 3;
inline constexpr u32 BCM_VLAN_PORT_FOR_NTO1 = 0x4; // the flag's meaning is not known

// Flag of bcm_vlan_gport_add; nor is this one's.
inline constexpr u32 BCM_VLAN_GPORT_FOR_NTO1 = 0x1;

struct bcm_vlan_port_t {
    bcm_gport_t vlan_port_id;
    bcm_gport_t port;
    int criteria;
    u32 flags;
    u16 match_vlan;
    u16 egress_vlan;

    bool operator==(const bcm_vlan_port_t&) const = default;
};

extern "C" {

// Writes the new port's id into the record.
int bcm_vlan_port_create(int unit, bcm_vlan_port_t* vlan_port);
int bcm_vlan_port_destroy(int unit, bcm_gport_t vlan_port_id);
// Fills in the record whose `vlan_port_id` is given.
int bcm_vlan_port_find(int unit, bcm_vlan_port_t* vlan_port);

// Make a virtual port of any kind a member of a VLAN or VPN, and take it out.
int bcm_vlan_gport_add(int unit, u32 vlan, bcm_gport_t port, u32 flags);
int bcm_vlan_gport_delete(int unit, u32 vlan, bcm_gport_t port);
// Leaves the VLAN without any member, virtual or not.
int bcm_vlan_gport_delete_all(int unit, u32 vlan);
}
