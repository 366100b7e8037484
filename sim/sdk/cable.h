// What the cable test finds on the simulated ports.
#pragma once

#include "sdk/cable.h"
#include "sim/sdk/chip.h"

namespace sim {

inline constexpr int sound_cable_length_m = 20;

// By chip port. One that has no entry has a sound cable if it has any, and else is open at the jack.
inline PerUnit<std::map<int, bcm_port_cable_diag_t>> cable_findings;

// The same finding on all four pairs.
bcm_port_cable_diag_t whole_cable(bcm_cable_state_t state, int length_m);

} // namespace sim
