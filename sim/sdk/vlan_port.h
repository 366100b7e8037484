// The VLAN ports of the simulated chips.
#pragma once

#include "sdk/vlan_port.h"
#include "sim/sdk/chip.h"

namespace sim {

struct VlanPortState {
    Table<bcm_gport_t, bcm_vlan_port_t> ports{"VLAN port", 8192};
    Table<std::pair<u32, bcm_gport_t>, u32> memberships{"virtual port membership", 16384}; // by VLAN or VPN: the flags
};
inline PerUnit<VlanPortState> vlan_port_state;

} // namespace sim
