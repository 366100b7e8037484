// The VLAN table and the spanning-tree groups of the simulated chips.
#pragma once

#include "sdk/stg.h"
#include "sdk/vlan.h"
#include "sim/sdk/transit.h"

namespace sim {

inline constexpr u32 default_vlan = 1;
inline constexpr u32 highest_vlan = 4095;
inline constexpr int highest_stg = 255;

constexpr bool is_vlan_id(u32 vlan)
{
    return vlan >= default_vlan && vlan <= highest_vlan;
}

struct VlanEntry {
    PortSet members{};
    PortSet untagged{};
    PortSet egress_members{};
    int stg = BCM_STG_DEFAULT;
    bcm_vlan_control_vlan_t control{};
    int mcast_flood_mode = BCM_VLAN_MCAST_FLOOD_UNKNOWN;
    bcm_vlan_block_t block{};

    bool operator==(const VlanEntry&) const = default;
};

// By port.
using StgEntry = std::array<bcm_stp_state_t, ports_per_unit>;

struct VlanState {
    Table<u32, VlanEntry> vlans{"VLAN", highest_vlan};
    Table<int, StgEntry> stgs{"STG", highest_stg};
    Settings<PortControl, int> port_controls{"VLAN port control"};
    Settings<int, u32> member_checks{"VLAN membership check"}; // by port
    Settings<int, int> discard_modes{"port discard mode"};
};
inline PerUnit<VlanState> vlan_state;

// What a chip has when it comes up.
void create_default_vlan(int unit);
void create_default_stg(int unit);

// Null if the unit has no such VLAN.
inline VlanEntry* find_vlan(int unit, u32 vlan)
{
    return vlan_state.at(unit).vlans.find(vlan);
}

// The state of a port in the group of a VLAN; disabled if there is no such VLAN.
bcm_stp_state_t stp_state_of(int unit, u32 vlan, int port);

} // namespace sim
