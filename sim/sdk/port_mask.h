// The masks between the ports of a simulated chip.
#pragma once

#include "sdk/port_mask.h"
#include "sim/sdk/port.h"

namespace sim {

struct PortMaskState {
    Settings<std::pair<int, int>, u32> flood_blocks{"flood block"}; // by ingress and egress port
};
inline PerUnit<PortMaskState> port_mask_state;

inline u32 flood_block(int unit, int ingress_port, int egress_port)
{
    return port_mask_state.at(unit).flood_blocks.get({ingress_port, egress_port});
}

} // namespace sim
