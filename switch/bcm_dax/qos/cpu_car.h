// What the files of CPU protection share.
#pragma once

#include "bcm_dax/qos/internal.h"
#include "sdk/soc.h"

#include <optional>

namespace dax {

// A CPU queue's default limit, in packets.
struct CosqLimit {
    u32 queue;
    u32 rate;
    u32 burst;
    std::array<u32, 2> unused;
};

extern const std::array<CosqLimit, few_cpu_queues> cosq_limit_8;
extern const std::array<CosqLimit, many_cpu_queues> cosq_limit_48;
inline constexpr u32 g_cosq_limit_48_len = sizeof(cosq_limit_48);
static_assert(g_cosq_limit_48_len == 960);

// By CPU CAR type; -1 for a type without a queue.
extern std::array<s32, cpu_car_types> g_iCpcarPktType2Queue;

// The types that stand for a protocol.
inline constexpr Range<u32> protocol_car_types{static_cast<u32>(CpuCarType::Arp), cpu_car_types};

// The queue, or whole_cpu_port, that a request means. None, after saying so, if there is no such queue.
std::optional<u32> requested_queue(CpuCarType type, u32 queue_id);

} // namespace dax

// The arguments of a format that prints the four counters, each as its high and its low word.
#define COUNTER_WORDS(counters)                                                                                        \
    (counters).passed_packets.high, (counters).passed_packets.low, (counters).dropped_packets.high,                    \
        (counters).dropped_packets.low, (counters).passed_bytes.high, (counters).passed_bytes.low,                     \
        (counters).dropped_bytes.high, (counters).dropped_bytes.low
