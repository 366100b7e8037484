// The spanning-tree groups: stg_map.cpp decides which VLANs are in them, stg_state.cpp keeps the states.
//
// Only hwapi commands, which come one at a time, reach these tables; so there is no lock.
#pragma once

#include "bcm_dax/vlan/vlan.h"
#include "common/list.h"

namespace dax {

// Id 0 is never used. The default group holds the VLANs that are in no mapped list.
inline constexpr u32 stg_max = 256;
inline constexpr u32 default_stg = 1;

using StgSet = BitSet<stg_max>;

// A mapped list. Its STGs hold all of its VLANs and no others, and the default one is never among them.
struct StgVlanListRecord {
    ListLink<StgVlanListRecord> link;
    VlanList vlans;
    StgSet stgs;
};

inline List<StgVlanListRecord> stgmaplist; // in the order of mapping; a list may be in it twice
inline StgSet stg_used;                    // the STGs that exist in the chips

// For any VLAN of 1..4094, whether it exists or not.
u32 stg_of_vlan(u32 vlan);

// Records the VLAN's STG, if one is given, and moves the VLAN to the recorded one if it exists in the chips.
int stgSetStgVlan(u32 vlan, std::optional<u32> stg = {});

void stg_states_init();
// Does nothing but for a local port.
int dax_port_stg_set(u32 stg, StpState state, const net_device& dev);
// Gives every port and group the state in `to` that it has in `from`.
void stgCpyPortState(u32 from, u32 to);

} // namespace dax
