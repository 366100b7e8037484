// The trunks of the simulated chips.
#pragma once

#include "sdk/trunk.h"
#include "sim/sdk/chip.h"

namespace sim {

// Ids below 128 are for front-panel ports, the last two for stacking ports.
inline constexpr int trunk_id_limit = 130;

struct TrunkEntry {
    std::vector<bcm_gport_t> members;

    bool operator==(const TrunkEntry&) const = default;
};

struct TrunkState {
    Table<int, TrunkEntry> trunks{"trunk", trunk_id_limit};
};
inline PerUnit<TrunkState> trunk_state;

inline bool trunk_exists(int unit, int trunk_id)
{
    return trunk_state.at(unit).trunks.contains(trunk_id);
}

} // namespace sim
