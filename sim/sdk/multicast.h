// The multicast groups and tables of the simulated chips. No frame runs through the tables.
#pragma once

#include "sdk/ipmc.h"
#include "sdk/multicast.h"
#include "sim/sdk/l2.h"

namespace sim {

inline constexpr int multicast_group_ids = 4096;
inline constexpr size_t ipmc_table_size = 4096;
inline constexpr size_t static_multicast_table_size = 1024;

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

struct IpmcKey {
    u32 vid;
    u32 source;
    u32 destination;
    std::array<u8, 16> source6;
    std::array<u8, 16> destination6;

    auto operator<=>(const IpmcKey&) const = default;
};

struct MulticastState {
    Table<bcm_multicast_t, MulticastGroup> groups{"multicast group", multicast_group_ids};
    Table<StationKey, bcm_mcast_addr_t> addresses{"static multicast", static_multicast_table_size};
    Table<IpmcKey, bcm_ipmc_addr_t> ipmc{"IP multicast", ipmc_table_size};
    Settings<int, u32> modify_flags{"IP multicast port flags"}; // by port
    Setting<bool> ipmc_enabled{"IPMC enabled"};
    std::set<IpmcKey> hits; // for a test to set
};
inline PerUnit<MulticastState> multicast_state;

} // namespace sim
