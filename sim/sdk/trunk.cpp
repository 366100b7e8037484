// Trunks in a frame's way. There is no trunk table yet.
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
