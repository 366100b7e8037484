#include "sim/sdk/cosq.h"

#include "sim/kel/board.h"
#include "sim/kernel/scheduler.h"

#include <algorithm>

using namespace sim;

namespace {

constexpr u32 scheduler_gport_kind = 0x30;
constexpr int highest_weight = 255;

int queue_count(int port)
{
    return port == cpu_port ? cpu_queue_limit : BCM_COS_COUNT;
}

// BCM_COSQ_ALL names every queue of the port; BCM_COSQ_WHOLE_PORT the port's own shaper, above its queues, which only
// the bandwidth calls know. A read of every queue reads the first.
std::vector<Queue> queues_of(int port, int queue, bool shaper_too = false)
{
    if (queue == BCM_COSQ_WHOLE_PORT && shaper_too)
        return {{port, queue}};
    if (queue < BCM_COSQ_ALL || queue >= queue_count(port))
        return {};
    if (queue != BCM_COSQ_ALL)
        return {{port, queue}};
    std::vector<Queue> every;
    for (int each = 0; each < queue_count(port); ++each)
        every.emplace_back(port, each);
    return every;
}

std::optional<Queue> queue_to_read(int port, int queue, bool shaper_too = false)
{
    const std::vector<Queue> queues = queues_of(port, queue, shaper_too);
    return queues.empty() ? std::nullopt : std::optional(queues.front());
}

std::optional<Queue> input_of(int unit, bcm_gport_t gport, int input)
{
    const SchedulerNode* const node = cosq_state[unit].nodes.find(gport);
    if (!node || input < BCM_COSQ_ALL || input >= node->inputs)
        return std::nullopt;
    return Queue{gport, input};
}

int set_share(int unit, std::optional<Queue> queue, Share share)
{
    if (!queue || share.weight < 0 || share.weight > highest_weight)
        return BCM_E_PARAM;
    cosq_state[unit].shares.set(*queue, share);
    return BCM_E_NONE;
}

int set_bandwidth(int unit, const std::vector<Queue>& queues, Bandwidth bandwidth)
{
    if (queues.empty())
        return BCM_E_PARAM;
    for (const Queue& queue : queues)
        cosq_state[unit].bandwidths.set(queue, bandwidth);
    return BCM_E_NONE;
}

int set_bandwidth(int unit, std::optional<Queue> queue, Bandwidth bandwidth)
{
    return set_bandwidth(unit, queue ? std::vector{*queue} : std::vector<Queue>{}, bandwidth);
}

int get_bandwidth(int unit, std::optional<Queue> queue, u32* min_kbps, u32* max_kbps, u32* flags)
{
    if (!queue)
        return BCM_E_PARAM;
    *min_kbps = cosq_state[unit].bandwidths.get(*queue).min_kbps;
    *max_kbps = cosq_state[unit].bandwidths.get(*queue).max_kbps;
    *flags = cosq_state[unit].bandwidths.get(*queue).flags;
    return BCM_E_NONE;
}

// Visits one queue's counter, or those of all the port's queues.
template<typename Visit>
int with_counters(ChipPort at, int queue, bcm_cosq_stat_t stat, Visit visit)
{
    const std::vector<Queue> queues = queues_of(at.port, queue);
    if (queues.empty())
        return BCM_E_PARAM;
    for (const Queue& each : queues)
        visit(cosq_state[at.unit].counters[{each, stat}]);
    return BCM_E_NONE;
}

int get_count(ChipPort at, int queue, bcm_cosq_stat_t stat, u64* value)
{
    *value = 0;
    return with_counters(at, queue, stat, [&](const QueueCounter& counter) { *value += counter.total; });
}

int set_count(ChipPort at, int queue, bcm_cosq_stat_t stat, u64 value)
{
    return with_counters(at, queue, stat, [&](QueueCounter& counter) { counter.total = value; });
}

bcm_cosq_stat_t stat_of(soc_counter_t counter)
{
    switch (counter) {
    case SOC_COUNTER_QUEUE_PACKETS: return BCM_COSQ_STAT_OUT_PACKETS;
    case SOC_COUNTER_QUEUE_BYTES: return BCM_COSQ_STAT_OUT_BYTES;
    case SOC_COUNTER_QUEUE_DROPPED_PACKETS: return BCM_COSQ_STAT_DROPPED_PACKETS;
    default: return BCM_COSQ_STAT_DROPPED_BYTES;
    }
}

QueueCounter& brought_up_to_date(QueueCounter& counter)
{
    const s64 second = std::chrono::duration_cast<std::chrono::seconds>(now()).count();
    if (second != counter.second)
        counter = {counter.total, second, 0, second == counter.second + 1 ? counter.in_that_second : 0};
    return counter;
}

void count(ChipPort at, int queue, bcm_cosq_stat_t stat, u64 amount)
{
    with_counters(at, queue, stat, [&](QueueCounter& counter) {
        brought_up_to_date(counter).in_that_second += amount;
        counter.total += amount;
    });
}

} // namespace

void sim::count_queued_frame(int unit, int port, int queue, size_t bytes)
{
    count({unit, port}, queue, BCM_COSQ_STAT_OUT_PACKETS, 1);
    count({unit, port}, queue, BCM_COSQ_STAT_OUT_BYTES, bytes);
}

int bcm_cosq_mapping_set(int unit, int priority, int queue)
{
    SDK_CALL(unit, priority, queue);
    if (static_cast<unsigned>(priority | queue) >= BCM_COS_COUNT)
        return BCM_E_PARAM;
    cosq_state[unit].queue_of_priority.set(priority, queue);
    return BCM_E_NONE;
}

int bcm_cosq_port_sched_set(int unit, bcm_pbmp_t ports, bcm_cosq_mode_t mode, const int weights[BCM_COS_COUNT],
                            int delay)
{
    SDK_CALL(unit, ports.pbits[0], mode, delay);
    for (int port = 0; port < ports_per_unit; ++port) {
        for (int queue = 0; in_bitmap(ports, port) && queue < BCM_COS_COUNT; ++queue) {
            if (!port_exists(unit, port) || set_share(unit, Queue{port, queue}, {mode, weights[queue]}) < 0)
                return BCM_E_PARAM;
        }
    }
    return BCM_E_NONE;
}

int bcm_cosq_port_bandwidth_set(int unit, int port, int queue, u32 min_kbps, u32 max_kbps, u32 flags)
{
    SDK_PORT_CALL(unit, port, queue, min_kbps, max_kbps, flags);
    return set_bandwidth(unit, queues_of(port, queue, true), {min_kbps, max_kbps, flags});
}

int bcm_cosq_port_bandwidth_get(int unit, int port, int queue, u32* min_kbps, u32* max_kbps, u32* flags)
{
    SDK_PORT_CALL(unit, port, queue);
    return get_bandwidth(unit, queue_to_read(port, queue, true), min_kbps, max_kbps, flags);
}

int bcmx_cosq_port_bandwidth_set(bcm_gport_t lport, int queue, u32 min_kbps, u32 max_kbps, u32 flags)
{
    SDK_LPORT_CALL(at, lport, queue, min_kbps, max_kbps, flags);
    return set_bandwidth(at.unit, queues_of(at.port, queue, true), {min_kbps, max_kbps, flags});
}

int bcmx_cosq_port_bandwidth_get(bcm_gport_t lport, int queue, u32* min_kbps, u32* max_kbps, u32* flags)
{
    SDK_LPORT_CALL(at, lport, queue);
    return get_bandwidth(at.unit, queue_to_read(at.port, queue, true), min_kbps, max_kbps, flags);
}

int bcmx_cosq_control_set(bcm_gport_t lport, int queue, int control, int value)
{
    SDK_LPORT_CALL(at, lport, queue, control, value);
    const std::vector<Queue> queues = queues_of(at.port, queue);
    if (queues.empty())
        return BCM_E_PARAM;
    for (const Queue& each : queues)
        cosq_state[at.unit].controls.set({each, control}, value);
    return BCM_E_NONE;
}

int bcmx_cosq_control_get(bcm_gport_t lport, int queue, int control, int* value)
{
    SDK_LPORT_CALL(at, lport, queue, control);
    const std::optional<Queue> key = queue_to_read(at.port, queue);
    if (!key)
        return BCM_E_PARAM;
    *value = cosq_state[at.unit].controls.get({*key, control});
    return BCM_E_NONE;
}

int bcm_cosq_gport_add(int unit, int port, int inputs, u32 flags, bcm_gport_t* node)
{
    SDK_PORT_CALL(unit, port, inputs, flags);
    if (!board().model.chips.at(unit).starts_with("BCM56860"))
        return BCM_E_UNAVAIL;
    auto& nodes = cosq_state[unit].nodes;
    const bcm_gport_t id = nodes.free_id(bcm_gport(scheduler_gport_kind, 0));
    if (nodes.add(id, {port, inputs, flags}) < 0)
        return BCM_E_RESOURCE;
    *node = id;
    return BCM_E_NONE;
}

int bcm_cosq_gport_attach(int unit, bcm_gport_t node, bcm_gport_t parent, int input)
{
    SDK_CALL(unit, node, parent, input);
    SchedulerNode* const child = cosq_state[unit].nodes.find(node);
    if (!child)
        return BCM_E_NOT_FOUND;
    const SchedulerNode* const above = cosq_state[unit].nodes.find(parent);
    const bool fits = above ? above->flags == BCM_COSQ_GPORT_SCHEDULER && above->port == child->port && input >= 0 &&
                                  input < above->inputs
                            : port_of_lport(parent) == ChipPort{unit, child->port} && input == 0;
    if (!fits)
        return BCM_E_PARAM;
    if (child->parent)
        return BCM_E_EXISTS;
    child->parent = Queue{parent, input};
    return BCM_E_NONE;
}

int bcm_cosq_gport_sched_set(int unit, bcm_gport_t node, int input, bcm_cosq_mode_t mode, int weight)
{
    SDK_CALL(unit, node, input, mode, weight);
    return set_share(unit, input_of(unit, node, input), {mode, weight});
}

int bcm_cosq_gport_bandwidth_set(int unit, bcm_gport_t node, int input, u32 min_kbps, u32 max_kbps, u32 flags)
{
    SDK_CALL(unit, node, input, min_kbps, max_kbps, flags);
    return set_bandwidth(unit, input_of(unit, node, input), {min_kbps, max_kbps, flags});
}

int bcm_cosq_gport_bandwidth_get(int unit, bcm_gport_t node, int input, u32* min_kbps, u32* max_kbps, u32* flags)
{
    SDK_CALL(unit, node, input);
    return get_bandwidth(unit, input_of(unit, node, input), min_kbps, max_kbps, flags);
}

int bcmx_cosq_discard_set(u32 enable)
{
    SDK_CALL_ALL(enable);
    for (int unit = 0; unit < unit_count; ++unit)
        cosq_state[unit].discard_enabled = enable != 0;
    return BCM_E_NONE;
}

int bcmx_cosq_discard_port_set(bcm_gport_t lport, int queue, u32 colors, int start, int slope, int average_time)
{
    SDK_LPORT_CALL(at, lport, queue, colors, start, slope, average_time);
    const std::vector<Queue> queues = queues_of(at.port, queue);
    if (queues.empty() || start < 0 || start > Discard{}.start || slope < 0)
        return BCM_E_PARAM;
    for (const u32 color : {BCM_COSQ_DISCARD_GREEN, BCM_COSQ_DISCARD_YELLOW, BCM_COSQ_DISCARD_RED}) {
        for (const Queue& each : queues) {
            if (colors & color)
                cosq_state[at.unit].discards.set({each, color}, {start, slope});
        }
    }
    return BCM_E_NONE;
}

int bcm_cosq_stat_get(int unit, int port, int queue, bcm_cosq_stat_t stat, u64* value)
{
    SDK_PORT_CALL(unit, port, queue, stat);
    return get_count({unit, port}, queue, stat, value);
}

int bcm_cosq_stat_set(int unit, int port, int queue, bcm_cosq_stat_t stat, u64 value)
{
    SDK_PORT_CALL(unit, port, queue, stat);
    return set_count({unit, port}, queue, stat, value);
}

int bcmx_cosq_stat_get(bcm_gport_t lport, int queue, bcm_cosq_stat_t stat, u64* value)
{
    SDK_LPORT_CALL(at, lport, queue, stat);
    return get_count(at, queue, stat, value);
}

int bcmx_cosq_stat_set(bcm_gport_t lport, int queue, bcm_cosq_stat_t stat, u64 value)
{
    SDK_LPORT_CALL(at, lport, queue, stat);
    return set_count(at, queue, stat, value);
}

int soc_counter_get(int unit, int port, soc_counter_t counter, int queue, u64* value)
{
    SDK_PORT_CALL(unit, port, counter, queue);
    return get_count({unit, port}, queue, stat_of(counter), value);
}

int soc_counter_set(int unit, int port, soc_counter_t counter, int queue, u64 value)
{
    SDK_PORT_CALL(unit, port, counter, queue);
    return set_count({unit, port}, queue, stat_of(counter), value);
}

// The count of the last whole second.
int soc_counter_get_rate(int unit, int port, soc_counter_t counter, int queue, u64* per_second)
{
    SDK_PORT_CALL(unit, port, counter, queue);
    *per_second = 0;
    return with_counters({unit, port}, queue, stat_of(counter),
                         [&](QueueCounter& each) { *per_second += brought_up_to_date(each).in_the_second_before; });
}
