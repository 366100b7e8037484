// The CPU's queues: which one a frame takes, and their limits.
#include "sim/sdk/rate.h"
#include "sim/sdk/transit.h"

using namespace sim;

namespace {

bool agrees(const CpuQueueEntry& entry, const Transit& transit)
{
    for (size_t i = 0; i < std::size(entry.reasons.words); ++i) {
        if ((transit.reasons.words[i] ^ entry.reasons.words[i]) & entry.reasons_mask.words[i])
            return false;
    }
    return ((transit.tag.priority ^ entry.priority) & entry.priority_mask) == 0;
}

int set_limit(int unit, int queue, u32 Limit::*part, u32 value)
{
    if (queue < BCM_COSQ_ALL || queue >= cpu_queue_limit)
        return BCM_E_PARAM;
    rate_state[unit].cpu.update(queue, [&](Limit& limit) { limit.*part = value; });
    return BCM_E_NONE;
}

int get_limit(int unit, int queue, u32 Limit::*part, u32* value)
{
    if (queue < BCM_COSQ_ALL || queue >= cpu_queue_limit)
        return BCM_E_PARAM;
    *value = rate_state[unit].cpu.get(queue).*part;
    return BCM_E_NONE;
}

} // namespace

// Without an entry for it, a frame's priority is its queue.
int sim::cpu_queue_by_reason(const Transit& transit)
{
    for (const auto& [index, entry] : rate_state[transit.unit].cpu_queue_map) {
        if (agrees(entry, transit))
            return entry.queue;
    }
    return transit.tag.priority;
}

int bcm_rx_cosq_mapping_set(int unit, int index, bcm_rx_reasons_t reasons, bcm_rx_reasons_t reasons_mask, u8 priority,
                            u8 priority_mask, u32 packet_type, u32 packet_type_mask, int queue)
{
    SDK_CALL(unit, index, packet_type, packet_type_mask, queue);
    if (index < 0 || index >= cpu_queue_map_size || queue < 0 || queue >= cpu_queue_limit)
        return BCM_E_PARAM;
    if (packet_type_mask != 0)
        return BCM_E_UNAVAIL;
    return rate_state[unit].cpu_queue_map.replace(index, {reasons, reasons_mask, priority, priority_mask, queue});
}

int bcm_rx_rate_set(int unit, u32 pps)
{
    SDK_CALL(unit, pps);
    return set_limit(unit, BCM_COSQ_ALL, &Limit::rate, pps);
}

int bcm_rx_rate_get(int unit, u32* pps)
{
    SDK_CALL(unit);
    return get_limit(unit, BCM_COSQ_ALL, &Limit::rate, pps);
}

int bcm_rx_burst_set(int unit, u32 packets)
{
    SDK_CALL(unit, packets);
    return set_limit(unit, BCM_COSQ_ALL, &Limit::burst, packets);
}

int bcm_rx_burst_get(int unit, u32* packets)
{
    SDK_CALL(unit);
    return get_limit(unit, BCM_COSQ_ALL, &Limit::burst, packets);
}

int bcm_rx_cos_rate_set(int unit, int queue, u32 pps)
{
    SDK_CALL(unit, queue, pps);
    return queue < 0 ? BCM_E_PARAM : set_limit(unit, queue, &Limit::rate, pps);
}

int bcm_rx_cos_rate_get(int unit, int queue, u32* pps)
{
    SDK_CALL(unit, queue);
    return queue < 0 ? BCM_E_PARAM : get_limit(unit, queue, &Limit::rate, pps);
}

int bcm_rx_cos_burst_set(int unit, int queue, u32 packets)
{
    SDK_CALL(unit, queue, packets);
    return queue < 0 ? BCM_E_PARAM : set_limit(unit, queue, &Limit::burst, packets);
}

int bcm_rx_cos_burst_get(int unit, int queue, u32* packets)
{
    SDK_CALL(unit, queue);
    return queue < 0 ? BCM_E_PARAM : get_limit(unit, queue, &Limit::burst, packets);
}
