// The registers of the simulated chips. They have no bit layout here: a register holds its fields by number.
#pragma once

#include "sdk/registers.h"
#include "sim/sdk/port.h"

namespace sim {

using RegisterFields = std::map<int, u32>;

struct RegisterState {
    Settings<std::array<int, 3>, RegisterFields> values{"register"}; // by register, port and index
};
inline PerUnit<RegisterState> register_state;

} // namespace sim
