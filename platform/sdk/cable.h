// The cable test of a copper PHY.
#pragma once

#include "sdk/types.h"

#include <array>

enum bcm_cable_state_t : int {
    BCM_CABLE_OK = 0,
    BCM_CABLE_OPEN = 1,
    BCM_CABLE_SHORT = 2,
    BCM_CABLE_OPEN_AND_SHORT = 3,
    BCM_CABLE_CROSSTALK = 4,
    BCM_CABLE_UNKNOWN = 5,
};

inline constexpr int BCM_CABLE_PAIRS = 4;

// A result of the test: the PHY could not test a port that has no link.
inline constexpr int BCM_CABLE_E_NO_LINK = -15;

// Lengths are in metres: that of a sound pair, or the distance to its fault.
struct bcm_port_cable_diag_t {
    bcm_cable_state_t state;
    int pair_count;
    std::array<bcm_cable_state_t, BCM_CABLE_PAIRS> pair_state;
    std::array<int, BCM_CABLE_PAIRS> pair_length;
    int fuzz_length;
};

extern "C" int bcm_port_cable_diag(int unit, int port, bcm_port_cable_diag_t* result);
