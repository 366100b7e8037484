// The verbs of the front panel: plugging cables and modules, and showing the ports.
#include "sim/base/console.h"
#include "sim/daxsim/verbs.h"
#include "sim/kel/cage.h"
#include "sim/sdk/cable.h"
#include "sim/sdk/port_mode.h"

namespace daxsim {
namespace {

struct CableMove {
    std::string_view name;
    bool plugged;
    bool cut = false;
};

constexpr CableMove cable_moves[] = {{"up", true}, {"down", false}, {"cut", false, true}};
constexpr CableMove plug_moves[] = {{"in", true}, {"out", false}};

struct Socket {
    std::string_view name;
    void (*set_cable)(const sim::PanelPort& port, bool plugged);
};

constexpr Socket combo_sockets[] = {{"copper", sim::set_jack_cable}, {"fibre", sim::set_cage_cable}};

const sim::PanelPort& panel_port(const std::string& name)
{
    const sim::ChipPort port = parse_port(name);
    return *sim::panel_port_at(port.unit, port.port);
}

// The cable test finds the copper cable open at that distance.
void cut_cable(const sim::PanelPort& port, Line& line)
{
    constexpr std::string_view what = "a distance in metres, up to 200";
    const auto distance_m = static_cast<int>(parse_number(line.word(what), 200, what));
    line.finish();
    sim::cable_findings[port.unit][port.chip_port] = sim::whole_cable(BCM_CABLE_OPEN, distance_m);
    sim::set_panel_cable(port, false);
}

struct CageContent {
    std::string_view name;
    const sim::TransceiverKind* kind;
};

std::vector<CageContent> cage_contents()
{
    std::vector<CageContent> contents = {{"none", nullptr}};
    for (const sim::TransceiverKind& kind : sim::transceiver_kinds)
        contents.push_back({kind.name, &kind});
    return contents;
}

std::string describe_connector(const sim::PanelPort& port)
{
    if (port.connector == sim::Connector::Copper)
        return "copper";
    const std::optional<sim::Transceiver>& inside = sim::cage_of(port).transceiver;
    return (port.connector == sim::Connector::Combo ? "combo, " : "cage, ") +
           std::string(inside ? inside->kind : "empty");
}

std::string describe_mode(const sim::PanelPort& port)
{
    const sim::RunningMode mode = sim::running_mode(port.unit, port.chip_port);
    return sim::format("%d %s%s", mode.speed, mode.full_duplex ? "full" : "half",
                       sim::port_mode(port.unit, port.chip_port).autoneg ? " auto" : "");
}

} // namespace

// On a combo port a further word chooses the socket; without it the cable is the copper one.
void cable(Line& line)
{
    const sim::PanelPort& port = panel_port(line.word("a port"));
    const CableMove& move = parse_choice(cable_moves, line, "the cable's state");
    if (move.cut) {
        cut_cable(port, line);
        return;
    }
    const bool names_socket = port.connector == sim::Connector::Combo && !line.at_end();
    const auto set_cable =
        names_socket ? parse_choice(combo_sockets, line, "a socket").set_cable : sim::set_panel_cable;
    line.finish();
    sim::cable_findings[port.unit].erase(port.chip_port);
    set_cable(port, move.plugged);
}

// The factory's loopback plug.
void plug(Line& line)
{
    const sim::ChipPort port = parse_port(line.word("a port"));
    const bool plugged = parse_choice(plug_moves, line, "the plug's state").plugged;
    line.finish();
    sim::set_loopback_plug(port.unit, port.port, plugged);
}

void sfp(Line& line)
{
    const std::string name = line.word("a port with a cage");
    const sim::PanelPort& port = panel_port(name);
    if (port.connector == sim::Connector::Copper)
        reject("a port with a cage", name);
    const std::vector<CageContent> contents = cage_contents();
    const sim::TransceiverKind* const kind = parse_choice(contents, line, "a kind of module").kind;
    line.finish();
    sim::set_transceiver(port, kind ? std::optional(kind->make()) : std::nullopt);
}

void show_ports()
{
    say("port      chip   state  carrier  mode             connector");
    for (const net_device* dev = first_net_device(); dev; dev = next_net_device(dev)) {
        const sim::PanelPort* const port = dev->ifflags & IFF_KIND_LOCAL ? sim::find_panel_port(dev->name) : nullptr;
        if (!port)
            continue;
        const bool enabled = sim::port_setup(port->unit, port->chip_port).enabled;
        const bool linked = sim::has_link(port->unit, port->chip_port);
        say(sim::format("%-9s %d/%-4d %-6s %-8s %-16s %s", dev->name, port->unit, port->chip_port,
                        linked    ? "up"
                        : enabled ? "down"
                                  : "shut",
                        netif_carrier_ok(dev) ? "on" : "off", linked ? describe_mode(*port).c_str() : "-",
                        describe_connector(*port).c_str()));
    }
}

} // namespace daxsim
