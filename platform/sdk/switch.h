// The SDK's switch controls. They go by number; each feature names the ones that it uses.
#pragma once

// Of the CPU port. The port and route start-ups each set bits of it; its meaning is not known.
inline constexpr int bcmSwitchCpuPortStartUp = 136;

// A control of the whole unit, whichever port it is set on. Changing it empties the unit's route table.
inline constexpr int bcmSwitchUrpfEnable = 260;

extern "C" {

// Setting a control of the unit also sets it on every port.
int bcm_switch_control_set(int unit, int control, int value);
int bcm_switch_control_get(int unit, int control, int* value);
int bcm_switch_control_port_set(int unit, int port, int control, int value);
int bcm_switch_control_port_get(int unit, int port, int control, int* value);

// The multi-unit layer sets a control on every unit and reads it from the first.
int bcmx_switch_control_set(int control, int value);
int bcmx_switch_control_get(int control, int* value);
}
