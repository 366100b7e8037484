// Routes in the chips. A host goes into the host table while there is room, and everything else into the route table.
#include "bcm_dax/acl/acl.h"
#include "bcm_dax/route/internal.h"
#include "common/undo.h"
#include "sdk/soc.h"

#include <optional>

namespace dax {
namespace {

constexpr u32 add_flags = BCM_L3_REPLACE | BCM_L3_ADDED_BY_HOST | BCM_L3_DESTINATION_HIT;
constexpr u32 hit_flags = BCM_L3_SOURCE_HIT | BCM_L3_DESTINATION_HIT;
constexpr u32 short_ipv6_prefix_bits = 64;
constexpr bcm_if_t no_group = 0;

bool is_ipv6(const RouteInfo& route)
{
    return route.family == AddressFamily::Ipv6;
}

bool is_multipath(const RouteInfo& route)
{
    return route.ecmp_count > 1;
}

void limit_prefix_length(RouteInfo& route)
{
    if (ip6_mask_flag && is_ipv6(route))
        route.ipv6_prefix_length = std::min(route.ipv6_prefix_length, short_ipv6_prefix_bits);
}

Ipv6Address ipv6_mask(u32 length)
{
    Ipv6Address mask{};
    for (u8& byte : mask) {
        const u32 bits = std::min(length, 8U);
        byte = static_cast<u8>(0xff00 >> bits);
        length -= bits;
    }
    return mask;
}

bcm_l3_host_t host_entry(const RouteInfo& route, u32 flags)
{
    if (is_ipv6(route))
        return {.l3a_flags = flags | BCM_L3_IP6, .l3a_ip6_addr = route.ipv6};
    return {.l3a_flags = flags, .l3a_ip_addr = route.ip};
}

bcm_l3_route_t prefix_entry(const RouteInfo& route, u32 flags)
{
    if (is_ipv6(route)) {
        return {.l3a_flags = flags | BCM_L3_IP6,
                .l3a_ip6_net = route.ipv6,
                .l3a_ip6_mask = ipv6_mask(route.ipv6_prefix_length)};
    }
    return {.l3a_flags = flags, .l3a_subnet = route.ip, .l3a_ip_mask = route.mask};
}

std::optional<RouteInfo> stored_route(RouteInfo key)
{
    limit_prefix_length(key);
    if (route_avl && dax_avl_lookup(route_avl, bcm_route_avl_compare_key, &key) == 1)
        return key;
    return std::nullopt;
}

// Packets for one of the switch's own addresses have a CPU queue of their own.
int prioritise_own_address(bcm_l3_host_t& host)
{
    for (const int unit : units()) {
        bcm_l3_egress_t egress{};
        TRY_L3(bcm_l3_egress_get(unit, host.l3a_intf, &egress));
        if (egress.port != soc_cpu_port(unit))
            continue;
        u32 queue = 0;
        TRY_L3(bcm_pkt2cpuq_get(CpuPacket::Ip2Me, queue));
        host.l3a_flags |= BCM_L3_SET_PRIORITY;
        host.l3a_pri = static_cast<int>(queue);
        break;
    }
    return 0;
}

// `group` is the multipath group of a route that has several next hops.
int write_prefix(const RouteInfo& route, bcm_if_t group)
{
    bcm_l3_route_t entry = prefix_entry(route, add_flags | (is_multipath(route) ? BCM_L3_MULTIPATH : 0));
    entry.l3a_intf = is_multipath(route) ? group : route.next_hops[0];
    if (route.flags & route_flag::sdk_option)
        entry.l3a_flags |= BCM_L3_ROUTE_OPTION;
    TRY_L3(bcmx_l3_route_add(&entry));
    return 0;
}

// The old group goes only when the route has left it, so no packet finds the route without a way out.
int program_prefix(RouteInfo& route)
{
    bcm_if_t group = no_group;
    if (is_multipath(route)) {
        group = -1;
        TRY_L3(bcmx_l3_egress_multipath_create(BCM_L3_REPLACE, static_cast<int>(route.ecmp_count),
                                               route.next_hops.data(), &group));
    }
    Undo destroy_group([&] {
        if (group != no_group)
            bcmx_l3_egress_multipath_destroy(group);
    });
    TRY(write_prefix(route, group));
    destroy_group.cancel();

    if (route.ecmp_index != no_group)
        TRY_L3(bcmx_l3_egress_multipath_destroy(route.ecmp_index));
    route.ecmp_index = group;
    return 0;
}

int add_prefix(RouteInfo& route)
{
    FAIL_IF(route.ecmp_count > max_ecmp_paths, Route, "too many next hops: %lu", route.ecmp_count);
    limit_prefix_length(route);
    if (route.ecmp_count > 0)
        TRY(program_prefix(route));

    const RouteInfo copy = route; // `route` may be the very record that is replaced
    TRY_L3(bcm_route_add(route_avl, bcm_route_avl_compare_key, &copy, 1));
    return 0;
}

int add_host(RouteInfo& route)
{
    bcm_l3_host_t host = host_entry(route, add_flags);
    host.l3a_intf = route.next_hops[0];
    TRY(prioritise_own_address(host));

    const int status = bcmx_l3_host_add(&host);
    if (status == BCM_E_FULL) {
        DAX_WARN(Route, L3_CALL_ERROR, bcm_errmsg(status));
        return add_prefix(route);
    }
    TRY_L3(status);
    return 0;
}

// Such a route is in the tree only.
bool is_stored_without_next_hop(const RouteInfo& route)
{
    const std::optional<RouteInfo> stored = stored_route(route);
    return stored && stored->ecmp_count == 0;
}

int delete_prefix(RouteInfo& route)
{
    limit_prefix_length(route);
    const bcm_l3_route_t entry = prefix_entry(route, is_multipath(route) ? BCM_L3_MULTIPATH : 0);
    const int status = bcmx_l3_route_delete(&entry);
    if (status != BCM_E_NOT_FOUND || !is_stored_without_next_hop(route)) {
        TRY_L3(status);
        if (is_multipath(route))
            TRY_L3(bcmx_l3_egress_multipath_destroy(route.ecmp_index));
    }
    route.ecmp_index = no_group;
    if (route_avl)
        dax_avl_delete(route_avl, bcm_route_avl_compare_key, &route);
    return 0;
}

int delete_host(RouteInfo& route)
{
    const bcm_l3_host_t host = host_entry(route, 0);
    const int status = bcmx_l3_host_delete(&host);
    if (status == BCM_E_NOT_FOUND) {
        DAX_WARN(Route, L3_CALL_ERROR, bcm_errmsg(status));
        return delete_prefix(route);
    }
    TRY_L3(status);

    // A host that once found the host table full, and later found room, is in both tables.
    std::optional<RouteInfo> spilt = stored_route(route);
    if (spilt && spilt->type == RouteType::Host) {
        TRY(delete_prefix(*spilt));
        route.ecmp_index = no_group;
    }
    return 0;
}

} // namespace

int bcm_dax_route_dest_set(RouteInfo& route)
{
    DAX_NOTICE(Route, "Entry, ip=%#lx, flags=%#lx, ecmp index=%ld, ecmp count=%lu, next hops=%ld %ld %ld %ld", route.ip,
               route.flags, route.ecmp_index, route.ecmp_count, route.next_hops[0], route.next_hops[1],
               route.next_hops[2], route.next_hops[3]);
    switch (route.type) {
    case RouteType::Host: return add_host(route);
    case RouteType::Prefix: return add_prefix(route);
    default: return 0;
    }
}

// Not an add: that would put a host's old next hop over a newer one in the host table, and, once ip6_mask_flag is set,
// insert a shortened prefix into the tree that is being walked.
int route_reinstall(const RouteInfo& stored)
{
    return stored.ecmp_count != 0 ? write_prefix(stored, stored.ecmp_index) : 0;
}

int bcm_dax_route_dest_del(RouteInfo& route)
{
    if (route.type == RouteType::Host)
        TRY(delete_host(route));
    else if (route.type == RouteType::Prefix)
        TRY(delete_prefix(route));
    DAX_NOTICE(Route, "route dest infomation del success! ");
    return 0;
}

int bcm_dax_route_hit_get(RouteInfo& route)
{
    u32 found_flags = 0;
    if (route.type == RouteType::Host) {
        bcm_l3_host_t host = host_entry(route, BCM_L3_HIT_CLEAR);
        TRY_L3(bcmx_l3_host_find(&host));
        found_flags = host.l3a_flags;
    } else if (route.type == RouteType::Prefix) {
        bcm_l3_route_t entry = prefix_entry(route, BCM_L3_HIT_CLEAR);
        TRY_L3(bcmx_l3_route_get(&entry));
        found_flags = entry.l3a_flags;
    }
    if (found_flags & hit_flags)
        route.flags |= route_flag::hit;
    return 0;
}

int bcm_dax_route_clear()
{
    const bcm_l3_host_t any_host{};
    const bcm_l3_route_t any_route{};
    TRY_L3(bcmx_l3_host_delete_all(&any_host));
    TRY_L3(bcmx_l3_route_delete_all(&any_route));
    if (route_avl)
        dax_avl_delete_all(route_avl);
    return 0;
}

} // namespace dax
