#include "sim/sdk/time.h"

#include "sim/sdk/port.h"

using namespace sim;

int bcm_time_interface_add(int unit, const bcm_time_interface_t* interface)
{
    SDK_CALL(unit, interface->id, interface->flags);
    return time_state[unit].interfaces.add(interface->id, *interface);
}

int bcm_port_timesync_config_set(int unit, int port, int count, const bcm_port_timesync_config_t* configs)
{
    SDK_PORT_CALL(unit, port, count);
    if (count < 0 || (count > 0 && !configs))
        return BCM_E_PARAM;
    time_state[unit].port_configs.set(port, {configs, configs + count});
    return BCM_E_NONE;
}
