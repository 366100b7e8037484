// Who is told when a simulated port's link changes: the chip's interrupt, the linkscan thread, or an external PHY's.
#pragma once

#include "sdk/link.h"
#include "sim/sdk/port_mode.h"

namespace sim {

struct LinkState {
    Settings<int, bcm_linkscan_mode_t> scan_modes{"linkscan mode"};
    Settings<int, bool> phy_interrupt_enabled{"PHY interrupt"};
    Settings<int, bool> forced_in_port{"forced link"};
    Settings<int, bool> forced_in_linkscan{"linkscan's forced link"};
    Setting<int> scan_interval_us{"linkscan interval"};
    void (*scan_handler)(int unit, int port, const bcm_port_info_t* info) = nullptr;
    void (*interrupt_handler)(int unit) = nullptr;

    // Sets of ports, which follow the links.
    std::set<int> phy_interrupt_pending;
    std::set<int> forwarding;
    std::set<int> leds_lit;
    std::map<int, bcm_medium_t> announced; // the ports that were up when last announced
};
inline PerUnit<LinkState> link_state;

bool link_is_forced(int unit, int port);

// To be called after anything that may have changed the port's link or its medium.
void announce_link(int unit, int port);

} // namespace sim
