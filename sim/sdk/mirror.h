// Mirroring and sampling of the simulated chips. The settings read back; the chips make no copies by them.
#pragma once

#include "sdk/mirror.h"
#include "sim/sdk/port.h"

namespace sim {

// One for the board: the multi-unit layer keeps the destinations alike on all units.
struct MirrorState {
    Setting<int> mode{"mirror mode"};
    Table<int, bcm_gport_t> destinations{"mirror destination", 4};
    Settings<std::pair<ChipPort, int>, u32> sources{"mirror source"};    // the directions, by port and destination
    Settings<ChipPort, std::pair<u16, u16>> tags{"mirror tag"};          // TPID and VLAN
    Settings<ChipPort, std::pair<int, int>> sample_rates{"sample rate"}; // ingress and egress
};
inline MirrorState mirror_state;

} // namespace sim
