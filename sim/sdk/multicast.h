// The multicast groups of the simulated chips.
#pragma once

#include "sdk/multicast.h"
#include "sim/sdk/chip.h"

namespace sim {

inline constexpr int multicast_group_ids = 4096;

struct MulticastEgress {
    bcm_gport_t port;
    int encapsulation;

    auto operator<=>(const MulticastEgress&) const = default;
};

struct MulticastGroup {
    u32 type; // the flags that it was created with, less BCM_MULTICAST_WITH_ID
    std::set<MulticastEgress> egresses;

    bool operator==(const MulticastGroup&) const = default;
};

struct MulticastState {
    Table<bcm_multicast_t, MulticastGroup> groups{"multicast group", multicast_group_ids};
};
inline PerUnit<MulticastState> multicast_state;

} // namespace sim
