// The SDK's VXLAN interface: a VPN for each network, its virtual ports, and the ends of its tunnels.
//
// Where a number's meaning is not known, it is named after its place of use.
#pragma once

#include "sdk/multicast.h"
#include "sdk/tunnel.h"

// Above every VLAN id, and used in their place.
using bcm_vpn_t = u16;

inline constexpr int bcmSwitchVxlanEnable = 232;
inline constexpr int bcmSwitchVxlanUdpDestPortSet = 729;
inline constexpr int bcmSwitchVxlanClearedOnChange = 730;

inline constexpr int bcmPortControlVxlanAccessPort = 5;
inline constexpr int bcmPortControlVxlanNetworkPort = 187;
inline constexpr int bcmPortControlVxlanCleared = 188; // on both kinds of port
inline constexpr int bcmPortControlVxlanNetworkOption = 189;

inline constexpr u32 BCM_MULTICAST_TYPE_VXLAN = 0x8000000;

// bcm_vxlan_vpn_config_t::flags
inline constexpr u32 BCM_VXLAN_VPN_ALWAYS = 0x0a;
inline constexpr u32 BCM_VXLAN_VPN_NETWORK = 0x90;

struct bcm_vxlan_vpn_config_t {
    u32 flags;
    bcm_vpn_t vpn; // out
    u32 vnid;
    bcm_multicast_t broadcast_group;
    bcm_multicast_t unknown_unicast_group;
    bcm_multicast_t unknown_multicast_group;
    std::array<int, 4> controls;

    bool operator==(const bcm_vxlan_vpn_config_t&) const = default;
};

// bcm_vxlan_port_t::flags
inline constexpr u32 BCM_VXLAN_PORT_REPLACE = 0x10; // the port with the record's id
inline constexpr u32 BCM_VXLAN_PORT_NETWORK = 0x84;
inline constexpr u32 BCM_VXLAN_PORT_WITHOUT_VLAN = 0x800;
inline constexpr u32 BCM_VXLAN_PORT_MULTICAST = 0x80000;

// Which frames belong to a virtual port.
enum bcm_vxlan_port_match_t : int {
    BCM_VXLAN_PORT_MATCH_PORT = 2,
    BCM_VXLAN_PORT_MATCH_PORT_VLAN = 3,
    BCM_VXLAN_PORT_MATCH_QINQ = 5,
    BCM_VXLAN_PORT_MATCH_TUNNEL = 7,
};

struct bcm_vxlan_port_t {
    bcm_gport_t vxlan_port_id;
    u32 flags;
    bcm_vxlan_port_match_t criteria;
    bcm_if_t egress_if;
    // Of a network port.
    bcm_gport_t egress_tunnel_id;
    bcm_gport_t match_tunnel_id;
    // Of an access port.
    bcm_gport_t match_port;
    u16 match_vlan;
    u16 match_inner_vlan;
    u16 egress_service_vlan;
    u8 priority;

    bool operator==(const bcm_vxlan_port_t&) const = default;
};

// Each call that creates an object writes its id into the record.
extern "C" {

int bcm_vxlan_vpn_create(int unit, bcm_vxlan_vpn_config_t* config);
// Its virtual ports go with it.
int bcm_vxlan_vpn_destroy(int unit, bcm_vpn_t vpn);

int bcm_vxlan_port_add(int unit, bcm_vpn_t vpn, bcm_vxlan_port_t* port);
int bcm_vxlan_port_delete(int unit, bcm_vpn_t vpn, bcm_gport_t port);

int bcm_vxlan_tunnel_initiator_create(int unit, bcm_tunnel_initiator_t* initiator);
int bcm_vxlan_tunnel_initiator_destroy(int unit, bcm_gport_t tunnel);
int bcm_vxlan_tunnel_terminator_create(int unit, bcm_tunnel_terminator_t* terminator);
int bcm_vxlan_tunnel_terminator_destroy(int unit, bcm_gport_t tunnel);

// The encapsulation with which a virtual port, reached over `port`, joins a group.
int bcm_multicast_vxlan_encap_get(int unit, bcm_multicast_t group, bcm_gport_t port, bcm_gport_t virtual_port,
                                  int* encapsulation);
}
