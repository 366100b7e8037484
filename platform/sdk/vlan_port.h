// The SDK's VLAN ports: virtual ports that stand for one VLAN on one port.
#pragma once

#include "sdk/types.h"

// Their kind of gport.
inline constexpr u32 BCM_GPORT_VLAN_PORT = 17;

struct bcm_vlan_port_t {
    bcm_gport_t vlan_port_id;
    bcm_gport_t port;

    bool operator==(const bcm_vlan_port_t&) const = default;
};

extern "C" {

// Fills in the record whose `vlan_port_id` is given.
int bcm_vlan_port_find(int unit, bcm_vlan_port_t* vlan_port);

// Make a virtual port of any kind a member of a VLAN or VPN, and take it out.
int bcm_vlan_gport_add(int unit, u32 vlan, bcm_gport_t port, u32 flags);
int bcm_vlan_gport_delete(int unit, u32 vlan, bcm_gport_t port);
}
