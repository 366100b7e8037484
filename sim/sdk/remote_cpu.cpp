#include "sim/sdk/remote_cpu.h"

#include "sdk/soc.h"

using namespace sim;

int bcmx_switch_rcpu_encap_priority_map_set(u32 map, int queue, int priority)
{
    SDK_CALL_ALL(map, queue, priority);
    return on_all_units_until_failure([&](int unit) -> int {
        if (queue < 0 || queue >= soc_cpu_queue_count(unit) || priority < 0)
            return BCM_E_PARAM;
        remote_cpu_state[unit].priorities.set({map, queue}, priority);
        return BCM_E_NONE;
    });
}

int bcm_rx_redirect_reasons_set(int unit, int redirection, bcm_rx_reasons_t reasons)
{
    SDK_CALL(unit, redirection);
    std::set<u32> numbers;
    for (u32 reason = 0; reason < BCM_RX_REASON_COUNT; ++reason) {
        if (reasons.contains(reason))
            numbers.insert(reason);
    }
    remote_cpu_state[unit].redirected_reasons.set(redirection, numbers);
    return BCM_E_NONE;
}
