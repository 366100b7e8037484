// The remote-CPU settings of the simulated chips. They are kept and read back; no frame is wrapped.
#pragma once

#include "sdk/remote_cpu.h"
#include "sim/sdk/chip.h"

namespace sim {

struct RemoteCpuState {
    Settings<std::pair<u32, int>, int> priorities{"remote CPU priority", -1}; // by map and queue
    Settings<int, std::set<u32>> redirected_reasons{"redirected reasons"};
};
inline PerUnit<RemoteCpuState> remote_cpu_state;

} // namespace sim
