// Time synchronisation in the simulated chips. The settings are kept; no frame is stamped.
#pragma once

#include "sdk/time.h"
#include "sim/sdk/chip.h"

namespace sim {

struct TimeState {
    Table<int, bcm_time_interface_t> interfaces{"time interface", 1};
    Settings<int, std::vector<bcm_port_timesync_config_t>> port_configs{"port time synchronisation"};
};
inline PerUnit<TimeState> time_state;

} // namespace sim
