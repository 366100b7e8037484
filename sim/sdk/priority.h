// The priority maps of the simulated ports. They read back; no frame runs through them.
#pragma once

#include "sdk/priority.h"
#include "sim/sdk/port.h"

namespace sim {

// Every map is from a port and two numbers to two numbers. At first the first number maps to itself and the second
// result is 0.
class PriorityMap {
public:
    using Pair = std::pair<int, int>;

    explicit PriorityMap(const char* name) : m_entries(name) {}

    Pair get(int port, Pair from) const { return m_entries.get({port, from}).value_or(Pair{from.first, 0}); }

    void set(int port, Pair from, Pair to)
    {
        m_entries.set({port, from}, to == Pair{from.first, 0} ? std::nullopt : std::optional(to));
    }

private:
    Settings<std::pair<int, Pair>, std::optional<Pair>> m_entries;
};

struct PriorityState {
    Settings<int, bcm_dscp_map_mode_t> dscp_modes{"DSCP map mode"};
    PriorityMap dscp{"DSCP map"};         // {DSCP, 0} to {DSCP, priority word}
    PriorityMap ingress{"priority map"};  // {COS, CFI} to {priority, colour}
    PriorityMap egress{"priority unmap"}; // {priority, colour} to {COS, CFI}
};
inline PerUnit<PriorityState> priority_state;

} // namespace sim
