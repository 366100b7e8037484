// Stacking in the simulated chips.
#pragma once

#include "sdk/stack.h"
#include "sim/sdk/chip.h"

namespace sim {

struct StackState {
    Settings<int, bcm_port_encap_t> encapsulations{"port encapsulation"};
    Settings<int, u32> port_flags{"stack port flags"};
    Table<int, bcm_gport_t> module_routes{"module route", 128};
};
inline PerUnit<StackState> stack_state;

} // namespace sim
