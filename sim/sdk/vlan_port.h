// The VLAN ports of the simulated chips.
#pragma once

#include "sdk/vlan_port.h"
#include "sim/sdk/chip.h"

namespace sim {

struct VlanPortState {
    Table<bcm_gport_t, bcm_vlan_port_t> ports{"VLAN port", 8192};
};
inline PerUnit<VlanPortState> vlan_port_state;

} // namespace sim
