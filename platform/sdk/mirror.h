// The SDK's mirroring and sampling.
#pragma once

#include "sdk/types.h"

inline constexpr int BCM_MIRROR_MODE_ON = 1;

// Flags of a mirrored port.
inline constexpr u32 BCM_MIRROR_PORT_INGRESS = 0x2;
inline constexpr u32 BCM_MIRROR_PORT_EGRESS = 0x4;
inline constexpr u32 BCM_MIRROR_PORT_TO_TRUNK = 0x10;

inline constexpr int BCM_MIRROR_BY_GPORT = -1;

struct bcm_mirror_destination_t {
    int id;
    u32 flags;
    bcm_gport_t gport; // a module port or a trunk
};

extern "C" {

int bcmx_mirror_mode_set(int mode);

// Writes the new id into the record.
int bcmx_mirror_destination_create(bcm_mirror_destination_t* destination);
// With BCM_MIRROR_BY_GPORT for an id, finds the destination that has the record's gport.
int bcmx_mirror_destination_get(int id, bcm_mirror_destination_t* destination);
// Refused while a port is attached.
int bcmx_mirror_destination_destroy(int id);

int bcmx_mirror_port_dest_add(bcm_gport_t lport, u32 flags, int id);
int bcmx_mirror_port_dest_delete(bcm_gport_t lport, u32 flags, int id);

// The tag that a monitor port adds to the copies; none with a TPID of 0.
int bcm_mirror_vlan_set(int unit, int port, u16 tpid, u16 vlan);

// One frame in so many goes to the CPU; 0: none.
int bcm_port_sample_rate_set(int unit, int port, int ingress_rate, int egress_rate);
int bcm_port_sample_rate_get(int unit, int port, int* ingress_rate, int* egress_rate);
}
