// The VPNs, virtual ports and VXLAN tunnel ends of the simulated chips.
#pragma once

#include "sdk/vxlan.h"
#include "sim/sdk/chip.h"

namespace sim {

inline constexpr bcm_vpn_t first_vpn = 0x7000;
inline constexpr u32 gport_kind_tunnel = 19;
inline constexpr u32 gport_kind_vxlan_port = 20;

struct VxlanPort {
    bcm_vpn_t vpn;
    bcm_vxlan_port_t config;
    std::map<int, int> controls{};
    u32 member_checks = 0;

    bool operator==(const VxlanPort&) const = default;
};

struct VxlanState {
    Table<bcm_vpn_t, bcm_vxlan_vpn_config_t> vpns{"VPN", 4096};
    Table<bcm_gport_t, VxlanPort> ports{"VXLAN port", 4096};
    Table<bcm_gport_t, bcm_tunnel_initiator_t> initiators{"VXLAN initiator", 512};
    Table<bcm_gport_t, bcm_tunnel_terminator_t> terminators{"VXLAN terminator", 512};
};
inline PerUnit<VxlanState> vxlan_state;

// For the port calls that also take a virtual port: null for any other port or unit.
inline VxlanPort* find_vxlan_port(int unit, bcm_gport_t port)
{
    return is_unit(unit) ? vxlan_state[unit].ports.find(port) : nullptr;
}

} // namespace sim
