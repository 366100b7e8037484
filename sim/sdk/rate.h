// The rate limits of the simulated chips, which read back but hold no frame up, and the map of the CPU's queues.
#pragma once

#include "sdk/rate.h"
#include "sim/sdk/cosq.h"

namespace sim {

struct Limit {
    u32 rate = 0;
    u32 burst = 0;
    bool operator==(const Limit&) const = default;
};

struct PacketStorm {
    u32 pps = 0;
    bool in_force = false;
    bool operator==(const PacketStorm&) const = default;
};

struct CpuQueueEntry {
    bcm_rx_reasons_t reasons{};
    bcm_rx_reasons_t reasons_mask{};
    u8 priority = 0;
    u8 priority_mask = 0;
    int queue = 0;
    bool operator==(const CpuQueueEntry&) const = default;
};

inline constexpr int cpu_queue_map_size = 128;

struct RateState {
    Settings<int, Limit> ingress{"ingress rate"};
    Settings<int, Limit> egress{"egress rate"};
    Settings<std::pair<int, u32>, PacketStorm> packet_storms{"storm packet rate"}; // by port and kind
    Settings<std::pair<int, u32>, Limit> bit_storms{"storm bit rate"};
    Settings<int, Limit> cpu{"CPU rate"}; // by queue; BCM_COSQ_ALL is the whole port
    Table<int, CpuQueueEntry> cpu_queue_map{"CPU queue map", cpu_queue_map_size};
};
inline PerUnit<RateState> rate_state;

} // namespace sim
