// How the SDK's ports recognise tags, and which VLAN they give a frame that has no outer tag.
#pragma once

#include "sdk/l2.h"
#include "sdk/vlan_translate.h"

// Modes of bcm_port_dtag_mode_set.
inline constexpr int BCM_PORT_DTAG_OFF = 0;
inline constexpr int BCM_PORT_DTAG_CUSTOMER = 2; // the port's frames get a service tag

// Flags of bcm_port_force_vlan_set, named after the cases that they are used in.
inline constexpr u32 BCM_PORT_FORCE_NEW_PVID = 1;
inline constexpr u32 BCM_PORT_FORCE_KEPT_PVID = 3;
inline constexpr u32 BCM_PORT_FORCE_OFF = ~1U;

// The `frame_types` of a protocol VLAN that every encapsulation of the EtherType matches.
inline constexpr u32 BCM_PORT_FRAMETYPE_ALL = 7;

// Flag of bcm_vlan_ip_t.
inline constexpr u32 BCM_VLAN_SUBNET_IP6 = 0x4000;

struct bcm_vlan_ip_t {
    u32 flags;
    u32 ip4; // the first octet is the top byte
    u32 mask;
    u32 vid;
    int prio;

    bool operator==(const bcm_vlan_ip_t&) const = default;
};

// The "bcmx" forms act on every unit.
extern "C" {

int bcm_port_untagged_vlan_set(int unit, int port, u32 vlan);
int bcm_port_force_vlan_set(int unit, int port, u32 vlan, int priority, u32 flags);
// Whether the port drops what arrives in VLANs that it is not in.
int bcm_port_ifilter_set(int unit, int port, int enable);

int bcm_port_dtag_mode_set(int unit, int port, int mode);
int bcm_port_tpid_set(int unit, int port, u16 tpid);
int bcm_port_inner_tpid_set(int unit, int port, u16 tpid);

// What is done to the tags of a frame that no entry matches. Deleting succeeds on a port that has no action.
int bcm_vlan_port_default_action_set(int unit, int port, const bcm_vlan_action_set_t* action);
int bcm_vlan_port_default_action_delete(int unit, int port);

int bcm_vlan_port_protocol_action_add(int unit, int port, u32 frame_types, u16 ether_type,
                                      const bcm_vlan_action_set_t* action);
int bcm_vlan_port_protocol_action_delete(int unit, int port, u32 frame_types, u16 ether_type);

int bcmx_vlan_mac_add(const bcm_mac_t& source, u32 vlan, int priority);
int bcmx_vlan_mac_delete(const bcm_mac_t& source);

int bcmx_vlan_ip_add(const bcm_vlan_ip_t* subnet);
// Goes by address and mask.
int bcmx_vlan_ip_delete(const bcm_vlan_ip_t* subnet);
}
