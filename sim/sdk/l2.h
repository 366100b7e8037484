// The address tables and L2 caches of the simulated chips.
#pragma once

#include "sdk/l2.h"
#include "sim/sdk/chip.h"

#include <chrono>

namespace sim {

inline constexpr size_t address_table_size = 16384;
inline constexpr size_t l2_cache_size = 256;
inline constexpr std::chrono::milliseconds l2_batch_interval{100};

using StationKey = std::pair<u16, bcm_mac_t>;
using AddressTable = std::map<StationKey, bcm_l2_addr_t>;

template<typename Function>
struct Registration {
    Function function = nullptr;
    void* user_data = nullptr;

    bool operator==(const Registration&) const = default;
};

struct L2State {
    L2State();

    // A snapshot compares only the static entries, as "L2 address": the others come and go with the traffic.
    AddressTable addresses;
    size_t capacity = address_table_size;
    int freezes = 0;

    Table<int, bcm_l2_cache_addr_t> cache{"L2 cache", l2_cache_size};
    Settings<int, bcm_l2_learn_limit_t> port_limits{"port learn limit"};
    Settings<int, bcm_l2_learn_limit_t> vlan_limits{"VLAN learn limit"};

    // A unit has room for one of each.
    Registration<bcm_l2_addr_callback_t> callback;
    Registration<bcm_l2_invoke_hook_t> batch_hook;
};
inline PerUnit<L2State> l2_state;

// An entry goes when a whole period has passed without a hit; 0: never.
int aging_seconds();

// Every port of a chip starts out learning and forwarding.
void reset_learning(int unit);

bcm_l2_addr_t* find_address(int unit, const bcm_mac_t& mac, u16 vid);
bool same_destination(const bcm_l2_addr_t& a, const bcm_l2_addr_t& b);

// Adds or replaces an entry, and reports it if it is new or has moved.
int store_address(int unit, const bcm_l2_addr_t& entry);

// Tells the driver's callback of an entry that came or went, when the scheduler next runs.
void report_address(int unit, const bcm_l2_addr_t& entry, bool inserted);

} // namespace sim
