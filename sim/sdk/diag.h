// What the factory sees of the simulated chips. Their identities and those of the PHYs follow from the board model.
#pragma once

#include "sdk/diag.h"
#include "sim/sdk/port.h"

namespace sim {

struct DiagState {
    Settings<std::pair<int, u32>, u32> phy_registers{"PHY register"}; // by port and register
    std::vector<int> temperatures = {452, 460};                       // of each sensor, in tenths of a degree

    // What the CPU has sent through this chip.
    u64 cpu_floods = 0;
    u64 cpu_ethernet_frames = 0;
    u64 cpu_bypass_frames = 0;
};
inline PerUnit<DiagState> diag_state;

inline napi_stat_t packet_counts;
inline u32 frames_accepted;

} // namespace sim
