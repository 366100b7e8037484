// The SDK's tunnel ends: an initiator encapsulates, a terminator decapsulates.
#pragma once

#include "sdk/l3.h"

inline constexpr int BCM_TUNNEL_TYPE_IP_IN_IP = 3;
inline constexpr int BCM_TUNNEL_TYPE_VXLAN = 30;

// Named after the ends that carry them; what the bits mean is not known.
inline constexpr u32 BCM_TUNNEL_IP_IN_IP_INITIATOR = 0x10000;
inline constexpr u32 BCM_TUNNEL_IP_IN_IP_TERMINATOR = 0x10008;
inline constexpr int BCM_TUNNEL_IP_IN_IP_DSCP_SELECTION = 1;
// The terminator takes the tunnel id that it is given.
inline constexpr u32 BCM_TUNNEL_TERMINATOR_WITH_ID = 0x40;

struct bcm_tunnel_initiator_t {
    u32 flags;
    int type;
    int ttl;
    bcm_ip_t dip;
    bcm_ip_t sip;
    u16 vlan;
    int dscp_sel;
    u16 udp_dst_port;
    u16 udp_src_port;
    bcm_gport_t tunnel_id;

    bool operator==(const bcm_tunnel_initiator_t&) const = default;
};

// Its type and addresses are its key.
struct bcm_tunnel_terminator_t {
    u32 flags;
    int type;
    bcm_ip_t dip;
    bcm_ip_t dip_mask;
    bcm_ip_t sip;
    bcm_ip_t sip_mask;
    u16 vlan;
    bcm_pbmp_t pbmp;
    bcm_gport_t tunnel_id;

    bool operator==(const bcm_tunnel_terminator_t&) const = default;
};

extern "C" {

// A layer-3 interface has one initiator at most.
int bcmx_tunnel_initiator_set(const bcm_l3_intf_t* intf, const bcm_tunnel_initiator_t* initiator);
int bcm_tunnel_initiator_clear(int unit, const bcm_l3_intf_t* intf);

int bcm_tunnel_terminator_add(int unit, const bcm_tunnel_terminator_t* terminator);
int bcm_tunnel_terminator_delete(int unit, const bcm_tunnel_terminator_t* terminator);
}
