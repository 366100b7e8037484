// The host table and the route table.
#include "sim/sdk/l3.h"

#include <arpa/inet.h>
#include <bit>
#include <optional>

namespace sim {

std::string to_string(const Prefix& prefix)
{
    char text[INET6_ADDRSTRLEN] = "";
    inet_ntop(prefix.is_ipv6 ? AF_INET6 : AF_INET, prefix.address.data(), text, sizeof(text));
    return text + ("/" + std::to_string(prefix.length));
}

} // namespace sim

using namespace sim;

namespace {

constexpr u32 hit_flags = BCM_L3_SOURCE_HIT | BCM_L3_DESTINATION_HIT;

using Which = ForwardingTable L3State::*;
// None for a mask with holes.
using Key = std::optional<Prefix>;

bcm_ip6_t bytes_of(bcm_ip_t address)
{
    return {u8(address >> 24), u8(address >> 16), u8(address >> 8), u8(address)};
}

Key key_of(const bcm_l3_host_t& host)
{
    return host.l3a_flags & BCM_L3_IP6 ? Prefix{true, host.l3a_ip6_addr, 128}
                                       : Prefix{false, bytes_of(host.l3a_ip_addr), 32};
}

Key key_of(const bcm_l3_route_t& route)
{
    const bool is_ipv6 = route.l3a_flags & BCM_L3_IP6;
    const bcm_ip6_t mask = is_ipv6 ? route.l3a_ip6_mask : bytes_of(route.l3a_ip_mask);
    Prefix prefix{is_ipv6, is_ipv6 ? route.l3a_ip6_net : bytes_of(route.l3a_subnet), 0};
    for (int i = 0; i < std::ssize(mask); ++i) {
        if (mask[i] != 0 && (prefix.length != 8 * i || std::countl_one(mask[i]) != std::popcount(mask[i])))
            return std::nullopt;
        prefix.length += std::popcount(mask[i]);
        prefix.address[i] &= mask[i];
    }
    return prefix;
}

int check_add(L3State& state, Which which, const Prefix& key, const Forwarding& entry)
{
    const ForwardingTable& table = state.*which;
    if (!(entry.flags & BCM_L3_MULTIPATH ? state.multipaths.contains(entry.egress)
                                         : state.egresses.contains(entry.egress)))
        return BCM_E_NOT_FOUND;
    if (table.contains(key))
        return entry.flags & BCM_L3_REPLACE ? BCM_E_NONE : BCM_E_EXISTS;
    return table.size() < table.capacity ? BCM_E_NONE : BCM_E_FULL;
}

// On all units or on none.
int add(Which which, const Key& key, Forwarding entry)
{
    if (!key)
        return BCM_E_PARAM;
    if (const int status =
            on_all_units_until_failure([&](int unit) { return check_add(l3_state[unit], which, *key, entry); }))
        return status;
    const u32 hits = entry.flags & hit_flags;
    entry.flags &= ~(hit_flags | BCM_L3_REPLACE);
    return on_all_units_until_failure([&](int unit) {
        (l3_state[unit].*which).hit_bits[*key] = hits;
        return (l3_state[unit].*which).replace(*key, entry);
    });
}

// An entry counts as hit if it was on any unit.
int look_up(Which which, const Key& key, u32& flags, bcm_if_t& egress)
{
    const Forwarding* const found = key ? (l3_state[0].*which).find(*key) : nullptr;
    if (!found)
        return key ? BCM_E_NOT_FOUND : BCM_E_PARAM;
    const bool clear = flags & BCM_L3_HIT_CLEAR;
    flags = found->flags;
    egress = found->egress;
    return on_all_units_until_failure([&](int unit) {
        u32& hits = (l3_state[unit].*which).hit_bits[*key];
        flags |= hits;
        if (clear)
            hits = 0;
        return BCM_E_NONE;
    });
}

int remove_entry(Which which, const Key& key)
{
    if (!key)
        return BCM_E_PARAM;
    return on_all_units_until_failure([&](int unit) {
        (l3_state[unit].*which).hit_bits.erase(*key);
        return (l3_state[unit].*which).remove(*key);
    });
}

int remove_all(Which which)
{
    for (L3State& state : l3_state) {
        (state.*which).clear();
        (state.*which).hit_bits.clear();
    }
    return BCM_E_NONE;
}

} // namespace

int bcmx_l3_host_add(const bcm_l3_host_t* host)
{
    SDK_CALL_ALL(host->l3a_flags, host->l3a_intf);
    return add(&L3State::hosts, key_of(*host), {host->l3a_flags, host->l3a_intf, host->l3a_pri});
}

int bcmx_l3_host_find(bcm_l3_host_t* host)
{
    SDK_CALL_ALL(host->l3a_flags);
    return look_up(&L3State::hosts, key_of(*host), host->l3a_flags, host->l3a_intf);
}

int bcmx_l3_host_delete(const bcm_l3_host_t* host)
{
    SDK_CALL_ALL(host->l3a_flags);
    return remove_entry(&L3State::hosts, key_of(*host));
}

int bcmx_l3_host_delete_all(const bcm_l3_host_t*)
{
    SDK_CALL_ALL();
    return remove_all(&L3State::hosts);
}

int bcmx_l3_route_add(const bcm_l3_route_t* route)
{
    SDK_CALL_ALL(route->l3a_flags, route->l3a_intf);
    return add(&L3State::routes, key_of(*route), {route->l3a_flags, route->l3a_intf});
}

int bcmx_l3_route_get(bcm_l3_route_t* route)
{
    SDK_CALL_ALL(route->l3a_flags);
    return look_up(&L3State::routes, key_of(*route), route->l3a_flags, route->l3a_intf);
}

int bcmx_l3_route_delete(const bcm_l3_route_t* route)
{
    SDK_CALL_ALL(route->l3a_flags);
    return remove_entry(&L3State::routes, key_of(*route));
}

int bcmx_l3_route_delete_all(const bcm_l3_route_t*)
{
    SDK_CALL_ALL();
    return remove_all(&L3State::routes);
}
