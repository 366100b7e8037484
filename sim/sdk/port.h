// The ports of the simulated chips.
#pragma once

#include "sdk/port.h"
#include "sim/sdk/chip.h"
#include "sim/sdk/soc.h"

#include <set>
#include <utility>

// Opens an SDK function about one port, as SDK_CALL does; it also refuses a port that the unit lacks.
#define SDK_PORT_CALL(unit, port, ...)                                                                                 \
    do {                                                                                                               \
        SDK_CALL(unit, port __VA_OPT__(, ) __VA_ARGS__);                                                               \
        if (!::sim::port_exists(unit, port))                                                                           \
            return BCM_E_PARAM;                                                                                        \
    } while (false)

// The same in the multi-unit layer. From here on `at` is the logical port's unit and port.
#define SDK_LPORT_CALL(at, lport, ...)                                                                                 \
    const ::sim::ChipPort at = ::sim::port_of_lport(lport);                                                            \
    SDK_PORT_CALL(at.unit, at.port __VA_OPT__(, ) __VA_ARGS__)

namespace sim {

// Of unit -1 if no chip of the board has the port.
ChipPort port_of_lport(bcm_gport_t lport);
// The multi-unit layer's name of a port.
bcm_gport_t lport_of(int unit, int port);

inline constexpr u16 default_tpid = 0x8100;

enum class Loopback { None, Mac, Phy };

struct PortSetup {
    bool enabled = true;
    Loopback loopback = Loopback::None;
    u16 pvid = 1;
    u8 default_priority = 0;
    u16 tpid = default_tpid;
    int pfm = 0;

    bool operator==(const PortSetup&) const = default;
};

// A port and the number of one of its controls.
using PortControl = std::pair<int, int>;

struct PortState {
    Settings<int, PortSetup> setup{"port"};
    Settings<PortControl, int> controls{"port control"};
    Settings<PortControl, u32> phy_controls{"PHY control"};
    std::set<int> cabled; // the ports with a signal on copper
    std::set<int> lit;    // and those with one from their cage
    std::set<int> with_loopback_plug;
    std::map<int, u32> frames_to_lose; // by port
};
inline PerUnit<PortState> port_state;

inline const PortSetup& port_setup(int unit, int port)
{
    return port_state.at(unit).setup.get(port);
}

inline void set_member(std::set<int>& ports, int port, bool member)
{
    if (member)
        ports.insert(port);
    else
        ports.erase(port);
}

// What the port sends comes back in, and nothing from outside does.
bool in_loopback(int unit, int port);
// The port is enabled and is forced up, or has a cable, an enabled port of the other chip or itself at the other end.
bool has_link(int unit, int port);

} // namespace sim
