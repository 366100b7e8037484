#include "sim/sdk/stat.h"

using namespace sim;

int bcm_stat_get(int unit, int port, int counter, u64* value)
{
    SDK_PORT_CALL(unit, port, counter);
    *value = port_counters[unit][port][counter];
    return BCM_E_NONE;
}

int bcm_stat_sync_get(int unit, int port, int counter, u64* value)
{
    SDK_PORT_CALL(unit, port, counter);
    *value = port_counters[unit][port][counter];
    return BCM_E_NONE;
}

int bcm_stat_clear(int unit, int port)
{
    SDK_PORT_CALL(unit, port);
    port_counters[unit].erase(port);
    return BCM_E_NONE;
}
