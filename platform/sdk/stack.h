// The SDK's stacking interface: ports that speak HiGig, and the way to other modules.
#pragma once

#include "sdk/types.h"

enum bcm_port_encap_t : int {
    BCM_ENCAP_ETHERNET = 0,
    BCM_ENCAP_HIGIG = 1,
    BCM_ENCAP_OF_CODE_3 = 2, // this and the last are named after KEL's codes: no board uses them
    BCM_ENCAP_HIGIG2 = 3,
    BCM_ENCAP_OF_CODE_5 = 4,
};

// Bit of bcm_port_ability_t::encap: the port can stack.
inline constexpr u32 BCM_ABILITY_ENCAP_HIGIG2 = 0x8;

struct bcm_port_ability_t {
    u32 encap;
};

// The flags of bcm_stk_port_set for a port that stacks; 0 for one that does not.
inline constexpr u32 BCM_STK_STACKING_PORT = 10;

extern "C" {

int bcm_port_encap_set(int unit, int port, bcm_port_encap_t encap);
int bcm_port_ability_local_get(int unit, int port, bcm_port_ability_t* ability);
int bcm_stk_port_set(int unit, int port, u32 flags);

// From now on the unit reaches the module only through `port`: a chip port number, a local port or a HiGig trunk.
int bcm_stk_modport_set(int unit, u32 modid, bcm_gport_t port);
}
