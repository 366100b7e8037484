// The driver's copy of the chips' route table: its order and its dump.
#include "bcm_dax/route/internal.h"
#include "common/wire.h"

#include <tuple>

namespace dax {
namespace {

template<typename Key>
int three_way(const Key& a, const Key& b)
{
    return a < b ? -1 : b < a;
}

std::array<u8, 4> octets_of(u32 address)
{
    std::array<u8, 4> octets{};
    store_be32(octets.data(), address);
    return octets;
}

int bcm_route_avl_traverse(void*, void* record, void*)
{
    const RouteInfo& route = *static_cast<const RouteInfo*>(record);
    if (route.family == AddressFamily::Ipv6) {
        const Ipv6Address& a = route.ipv6;
        printk("<6>routeinfo:Ipv6 addr:%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x,"
               "Ipv6PrefixLen:%lu\r\n",
               a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13], a[14], a[15],
               route.ipv6_prefix_length);
    } else {
        const auto ip = octets_of(route.ip);
        const auto mask = octets_of(route.mask);
        printk("<6>routeinfo:ip addr=%lu.%lu.%lu.%lu,ip mask:%lu.%lu.%lu.%lu\n", ip[0], ip[1], ip[2], ip[3], mask[0],
               mask[1], mask[2], mask[3]);
    }
    printk("<6>IsEcmp:%u,ecmp index:%ld,ecmp count:%ld,next hop index:%ld, %ld, %ld, %ld\n\n", route.IsEcmp,
           route.ecmp_index, route.ecmp_count, route.next_hops[0], route.next_hops[1], route.next_hops[2],
           route.next_hops[3]);
    return 0;
}

} // namespace

int bcm_route_avl_compare_key(void*, const void* key, const void* stored)
{
    const RouteInfo& a = *static_cast<const RouteInfo*>(key);
    const RouteInfo& b = *static_cast<const RouteInfo*>(stored);
    if (a.ip != b.ip)
        return three_way(a.ip, b.ip);

    // The family is part of the key, or the two default routes would be one.
    const bool is_ipv4 = a.family == AddressFamily::Ipv4;
    if (is_ipv4 != (b.family == AddressFamily::Ipv4))
        return is_ipv4 ? -1 : 1;
    if (is_ipv4)
        return three_way(a.mask, b.mask);
    return three_way(std::tie(a.ipv6, a.ipv6_prefix_length), std::tie(b.ipv6, b.ipv6_prefix_length));
}

int bcm_route_add(AvlTree* tree, AvlCompare compare, const RouteInfo* records, int count)
{
    for (int i = 0; records && i < count; ++i)
        TRY(tree ? dax_avl_insert(tree, compare, &records[i]) : -1);
    return 0;
}

int bcm_dax_route_dest_show()
{
    kel_printf("\r\n route count = %d.\n", dax_avl_count(route_avl));
    TRY_SDK(dax_avl_traverse(route_avl, bcm_route_avl_traverse, nullptr), Route, "show avl route failed rv=%d", rv);
    return 0;
}

} // namespace dax
