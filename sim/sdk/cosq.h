// The egress queues of the simulated chips. Their settings read back, and the CPU port's queues count their frames.
#pragma once

#include "sdk/cosq.h"
#include "sim/sdk/port.h"

namespace sim {

inline constexpr int cpu_queue_limit = 48; // on every chip

// A port and one of its queues, or a scheduler node and one of its inputs. A port's own shaper is its
// BCM_COSQ_WHOLE_PORT; what is set for BCM_COSQ_ALL is set for each queue.
using Queue = std::pair<int, int>;

struct Share {
    bcm_cosq_mode_t mode = BCM_COSQ_NONE;
    int weight = 0;
    bool operator==(const Share&) const = default;
};

struct Bandwidth {
    u32 min_kbps = 0;
    u32 max_kbps = 0;
    u32 flags = 0;
    bool operator==(const Bandwidth&) const = default;
};

struct Discard {
    int start = 100;
    int slope = 90;
    bool operator==(const Discard&) const = default;
};

struct SchedulerNode {
    int port = 0;
    int inputs = 0;
    u32 flags = 0;
    std::optional<Queue> parent{};
    bool operator==(const SchedulerNode&) const = default;
};

struct QueueCounter {
    u64 total = 0;
    s64 second = 0; // of virtual time, in which it last counted
    u64 in_that_second = 0;
    u64 in_the_second_before = 0;
};

// Enough for a tree on every port and one on the CPU port, but not for two of those.
inline constexpr size_t scheduler_pool_size = 29 * 25 + 55;

struct CosqState {
    Settings<int, int> queue_of_priority{"priority queue"};
    Settings<Queue, Share> shares{"queue share"};
    Settings<Queue, Bandwidth> bandwidths{"queue bandwidth"};
    Settings<std::pair<Queue, int>, int> controls{"queue control"};
    Settings<std::pair<Queue, u32>, Discard> discards{"queue discard"}; // by colour
    Table<bcm_gport_t, SchedulerNode> nodes{"scheduler node", scheduler_pool_size};
    Setting<bool> discard_enabled{"queue discard enabled"};
    std::map<std::pair<Queue, bcm_cosq_stat_t>, QueueCounter> counters;
};
inline PerUnit<CosqState> cosq_state;

void count_queued_frame(int unit, int port, int queue, size_t bytes);

} // namespace sim
