// How the simulated ports' MACs and PHYs are set to run. The far end of every cable agrees to whatever is asked.
#pragma once

#include "sdk/port_mode.h"
#include "sim/sdk/port.h"

namespace sim {

struct PortMode {
    int speed = 0; // 0: the port's highest
    bool full_duplex = true;
    bool autoneg = false;
    u32 advert = 0;
    u32 interface = 0;
    u32 mdix = BCM_MDIX_AUTO;
    int frame_max = 1518;
    bool pause_transmit = true;
    bool pause_receive = true;
    std::array<u8, 6> pause_address{};
    bcm_medium_t media_in_use = BCM_MEDIUM_BOTH;
    bcm_medium_t preferred_medium = BCM_MEDIUM_FIBRE;

    // What only some PHYs have.
    bool fefi = false;
    bool sgmii = false;
    bool forced_transmit = false;
    u32 preemphasis = 0;
    u32 driver_current = 0;

    bool operator==(const PortMode&) const = default;
};

struct PortModeState {
    Settings<int, PortMode> modes{"port mode"};
};
inline PerUnit<PortModeState> port_mode_state;

inline const PortMode& port_mode(int unit, int port)
{
    return port_mode_state.at(unit).modes.get(port);
}

template<typename Value>
int set_port_mode(int unit, int port, Value PortMode::*field, std::type_identity_t<Value> value)
{
    port_mode_state.at(unit).modes.update(port, [&](PortMode& mode) { mode.*field = value; });
    return BCM_E_NONE;
}

// What the port runs at, forced or negotiated.
struct RunningMode {
    int speed;
    bool full_duplex;
};
RunningMode running_mode(int unit, int port);

// Of the media in use that have a signal, the preferred one.
bcm_medium_t active_medium(int unit, int port);

} // namespace sim
