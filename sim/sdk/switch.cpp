#include "sim/sdk/switch.h"

#include "sim/sdk/l3.h"

using namespace sim;

static int set_on_unit(int unit, int control, int value)
{
    if (control == bcmSwitchUrpfEnable && value != switch_control(unit, control))
        l3_state[unit].routes.clear();
    switch_state[unit].controls.set(control, value);
    for (int port = 0; port < ports_per_unit; ++port) {
        if (port_exists(unit, port))
            switch_state[unit].port_controls.set({port, control}, value);
    }
    return BCM_E_NONE;
}

int bcm_switch_control_set(int unit, int control, int value)
{
    SDK_CALL(unit, control, value);
    return set_on_unit(unit, control, value);
}

int bcm_switch_control_get(int unit, int control, int* value)
{
    SDK_CALL(unit, control);
    *value = switch_control(unit, control);
    return BCM_E_NONE;
}

int bcm_switch_control_port_set(int unit, int port, int control, int value)
{
    SDK_PORT_CALL(unit, port, control, value);
    if (control == bcmSwitchUrpfEnable)
        return set_on_unit(unit, control, value);
    switch_state[unit].port_controls.set({port, control}, value);
    return BCM_E_NONE;
}

int bcm_switch_control_port_get(int unit, int port, int control, int* value)
{
    SDK_PORT_CALL(unit, port, control);
    *value = switch_control(unit, port, control);
    return BCM_E_NONE;
}

int bcmx_switch_control_set(int control, int value)
{
    SDK_CALL_ALL(control, value);
    return on_all_units_until_failure([&](int unit) { return set_on_unit(unit, control, value); });
}

int bcmx_switch_control_get(int control, int* value)
{
    SDK_CALL_ALL(control);
    *value = switch_control(0, control);
    return BCM_E_NONE;
}
