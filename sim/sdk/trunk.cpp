// The trunk table, and trunks in a frame's way. Nothing gives a trunk members yet.
#include "sim/sdk/trunk.h"

#include "sim/sdk/transit.h"

namespace sim {

std::optional<int> trunk_of(int /*unit*/, int /*port*/)
{
    return std::nullopt;
}

std::optional<ModulePort> trunk_member(const Transit& /*transit*/, int /*trunk*/)
{
    return std::nullopt;
}

// The links between the two chips count as one trunk.
void prune_trunks(const Transit& transit, PortSet& exits)
{
    bool crossed = chip_link_peer(transit.unit, transit.port).has_value();
    for (int port = 0; port < ports_per_unit; port++) {
        const auto bit = static_cast<std::size_t>(port);
        if (!exits[bit] || !chip_link_peer(transit.unit, port))
            continue;
        exits[bit] = !crossed && has_link(transit.unit, port);
        crossed = crossed || exits[bit];
    }
}

} // namespace sim

using namespace sim;

int bcm_trunk_create(int unit, u32 flags, int trunk_id)
{
    SDK_CALL(unit, flags, trunk_id);
    if (flags != BCM_TRUNK_WITH_ID || trunk_id < 0 || trunk_id >= trunk_id_limit)
        return BCM_E_PARAM;
    return trunk_state[unit].trunks.add(trunk_id, {});
}

int bcm_trunk_destroy(int unit, int trunk_id)
{
    SDK_CALL(unit, trunk_id);
    return trunk_state[unit].trunks.remove(trunk_id);
}
