/*
 * Translates between device names and chip ports, and turns a frame's fate into names that can be
 * compared and printed. Names are looked up in the board's panel; the way back, which outcome_of
 * uses for each exit, searches the registered devices.
 */
#include "sim/kel/panel.h"

#include "kernel/netdevice.h"
#include "sim/kel/board.h"

#include <ostream>

namespace sim {

std::optional<ChipPort> chip_port_of(std::string_view device_name)
{
    const PanelPort* const port = find_panel_port(device_name);
    if (!port)
        return std::nullopt;
    return ChipPort{port->unit, port->chip_port};
}

std::string port_name(ChipPort port)
{
    for (const net_device* dev = first_net_device(); dev; dev = next_net_device(dev)) {
        // A device that is not on the panel yields an empty optional, which equals no port, so it
        // is passed over.
        if ((dev->ifflags & IFF_KIND_LOCAL) && chip_port_of(dev->name) == port)
            return dev->name;
    }
    return std::to_string(port.unit) + "/" + std::to_string(port.port);
}

Outcome outcome_of(const Fate& fate)
{
    Outcome outcome{.cpu_queue = fate.cpu_queue()};
    for (const Exit& exit : fate.exits)
        outcome.out.insert(port_name(exit.port));
    return outcome;
}

std::ostream& operator<<(std::ostream& out, const Outcome& outcome)
{
    if (outcome.cpu_queue)
        out << "cpu queue " << *outcome.cpu_queue << (outcome.out.empty() ? "" : ", ");
    else if (outcome.out.empty())
        out << "dropped";
    if (!outcome.out.empty())
        out << "out";
    for (const std::string& port : outcome.out)
        out << ' ' << port;
    return out;
}

} // namespace sim
