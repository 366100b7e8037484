// The layer-3 tables and IP tunnel ends of the simulated chips. No frame runs through them.
#pragma once

#include "sdk/l3.h"
#include "sdk/tunnel.h"
#include "sim/sdk/chip.h"

#include <tuple>

namespace sim {

inline constexpr bcm_if_t first_egress_id = 100000;
inline constexpr bcm_if_t first_multipath_id = 200000;

// A test may move it, to meet the ids that the driver treats specially.
inline bcm_if_t first_l3_interface_id = 1;

// A network, or with the full length a host. An IPv4 address is in the first four bytes.
struct Prefix {
    bool is_ipv6;
    bcm_ip6_t address;
    int length;

    auto operator<=>(const Prefix&) const = default;
};

// "10.1.0.0/16", "2001:db8::1/128"
std::string to_string(const Prefix& prefix);

struct Forwarding {
    u32 flags; // without the hit bits and the flags of the call
    bcm_if_t egress;
    int priority = 0;

    bool operator==(const Forwarding&) const = default;
};

struct ForwardingTable : Table<Prefix, Forwarding> {
    using Table::Table;

    std::map<Prefix, u32> hit_bits;
};

using TerminatorKey = std::tuple<int, bcm_ip_t, bcm_ip_t, bcm_ip_t, bcm_ip_t>;

struct L3State {
    Setting<bool> enabled{"L3 enabled"};
    Setting<int> max_ecmp{"ECMP paths", 32};
    Table<bcm_if_t, bcm_l3_intf_t> interfaces{"L3 interface", 8192};
    Table<bcm_if_t, bcm_l3_egress_t> egresses{"egress object", 16384};
    Table<bcm_if_t, std::vector<bcm_if_t>> multipaths{"multipath group", 1024};
    ForwardingTable hosts{"host", 8192};
    ForwardingTable routes{"route", 32768};
    Table<bcm_if_t, bcm_tunnel_initiator_t> initiators{"tunnel initiator", 512}; // by layer-3 interface
    Table<TerminatorKey, bcm_tunnel_terminator_t> terminators{"tunnel terminator", 512};
};
inline PerUnit<L3State> l3_state;

} // namespace sim
