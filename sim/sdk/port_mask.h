// The masks between the ports of a simulated chip.
#pragma once

#include "sdk/port_mask.h"
#include "sim/sdk/transit.h"

namespace sim {

struct PortMaskState {
    Settings<std::pair<int, int>, u32> flood_blocks{"flood block"}; // by ingress and egress port
    Settings<ModulePort, PortSet> masked{"egress mask"}; // by source: the ports that its egress mask leaves out
};
inline PerUnit<PortMaskState> port_mask_state;

inline u32 flood_block(int unit, int ingress_port, int egress_port)
{
    return port_mask_state.at(unit).flood_blocks.get({ingress_port, egress_port});
}

// From what a mask leaves out to the mask, and back.
bcm_pbmp_t all_ports_but(int unit, const PortSet& masked);
PortSet ports_missing_from(int unit, const bcm_pbmp_t& mask);

} // namespace sim
