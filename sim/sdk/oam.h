// The simulated OAM engine. It keeps groups and endpoints, but neither sends nor judges CCMs: a test says what it
// finds.
#pragma once

#include "sdk/oam.h"
#include "sim/sdk/chip.h"

namespace sim {

struct OamState {
    Table<int, bcm_oam_group_info_t> groups{"OAM group", 512};
    Table<int, bcm_oam_endpoint_info_t> endpoints{"OAM endpoint", 2048};

    // By id.
    std::map<int, u32> group_faults;
    std::map<int, u32> endpoint_faults;

    Setting<bool> initialised{"OAM initialised"};
    bcm_oam_event_cb callback = nullptr;
    void* user_data = nullptr;
};
inline PerUnit<OamState> oam_state;

// These replace a fault word, and the driver hears of it when the scheduler next runs. A group's latched faults stay
// until the driver clears them. Both stop the simulator for an id that names nothing.
void set_group_faults(int unit, int group, u32 faults);
void set_endpoint_faults(int unit, int endpoint, u32 faults);

} // namespace sim
