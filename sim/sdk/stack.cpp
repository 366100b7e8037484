// The way to other modules. There are no module routes yet: a chip knows only the chip that it is wired to.
#include "sim/sdk/transit.h"

namespace sim {

std::optional<int> port_towards(const Transit& transit, int module)
{
    for (int port = 0; port < ports_per_unit; port++) {
        const std::optional<ChipPort> partner = chip_link_peer(transit.unit, port);
        if (partner && soc(partner->unit).module_id == module)
            return port;
    }
    return std::nullopt;
}

} // namespace sim
