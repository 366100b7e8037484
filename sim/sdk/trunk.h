// The trunks of the simulated chips.
#pragma once

#include "sdk/trunk.h"
#include "sim/sdk/transit.h"

namespace sim {

// Ids below 128 are for front-panel ports, the last two for stacking ports.
inline constexpr int first_higig_trunk = 128;
inline constexpr int trunk_id_limit = 130;
inline constexpr size_t max_trunk_members = 8;

struct TrunkEntry {
    bcm_trunk_info_t info{};
    std::vector<bcm_trunk_member_t> members{};
    PortSet masked{}; // the ports that its egress mask leaves out

    bool operator==(const TrunkEntry&) const = default;
};

struct TrunkState {
    Table<int, TrunkEntry> trunks{"trunk", trunk_id_limit};
};
inline PerUnit<TrunkState> trunk_state;

inline TrunkEntry* find_trunk(int unit, int trunk_id)
{
    return trunk_state.at(unit).trunks.find(trunk_id);
}

inline bool trunk_exists(int unit, int trunk_id)
{
    return find_trunk(unit, trunk_id) != nullptr;
}

// The port that carries the frame on a trunk of stacking ports: one that has a link.
std::optional<int> higig_trunk_port(const Transit& transit, int trunk_id);

} // namespace sim
