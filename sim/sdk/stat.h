// The simulated ports' counters. Frames do not move them: a test sets the ones that it wants to see.
#pragma once

#include "sdk/stat.h"
#include "sim/sdk/port.h"

namespace sim {

// By unit, port and counter number.
inline PerUnit<std::map<int, std::map<int, u64>>> port_counters;

} // namespace sim
