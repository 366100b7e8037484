// The numbered switch controls of the simulated chips. All start at 0.
#pragma once

#include "sdk/switch.h"
#include "sim/sdk/port.h"

namespace sim {

struct SwitchState {
    Settings<int, int> controls{"switch control"};
    Settings<PortControl, int> port_controls{"port switch control"};
};
inline PerUnit<SwitchState> switch_state;

inline int switch_control(int unit, int control)
{
    return switch_state.at(unit).controls.get(control);
}

inline int switch_control(int unit, int port, int control)
{
    return switch_state.at(unit).port_controls.get({port, control});
}

} // namespace sim
