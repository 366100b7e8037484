// What is plugged into the front panel: cables, and modules in the cages.
//
// `sim::fail_call` knows the board layer's calls that read a cage's lines or reach its module.
#pragma once

#include "kel/cage.h"
#include "sim/kel/board.h"
#include "sim/kel/transceiver.h"

namespace sim {

struct Cage {
    std::optional<Transceiver> transceiver;
    bool cabled = false;
    bool transmitter_disabled = false;
    bool in_reset = false;
    bool signal_lost = true;
    bool los_interrupt_pending = false;
    u32 combo_led = 0;
    bool poe_led = false;
};

// A port without a cage has only the LEDs.
Cage& cage_of(const PanelPort& port);

// Nothing empties the cage.
void set_transceiver(const PanelPort& port, std::optional<Transceiver> transceiver);

// The cable of the port's cage, which carries a link only through a module, and that of its copper jack.
void set_cage_cable(const PanelPort& port, bool plugged);
void set_jack_cable(const PanelPort& port, bool plugged);

// The cable of the port's only connector; on a combo port that of the jack.
void set_panel_cable(const PanelPort& port, bool plugged);

// A fibre module of the port's own speed.
Transceiver fitting_transceiver(const PanelPort& port);

} // namespace sim
