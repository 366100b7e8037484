#include "tests/support/routes.h"

#include <arpa/inet.h>

namespace dax::test {

L3IntfInfo create_l3_interface(Interface interface, u32 vlan)
{
    L3IntfInfo info{.vlan = vlan, .mac = router_mac, .ifindex = interface.ifindex};
    EXPECT_EQ(call(&RouteSlots::intf_set, info), 0);
    return info;
}

s32 create_next_hop(Interface egress, u32 l3_interface)
{
    NextHopInfo hop{.mac = neighbour_mac, .ifindex = egress.ifindex, .l3_interface = l3_interface};
    EXPECT_EQ(call(&RouteSlots::nhp_set, hop), 0);
    return hop.id;
}

RouteInfo route_to(const std::string& destination, const std::vector<s32>& next_hops)
{
    const size_t slash = destination.find('/');
    const bool is_host = slash == destination.npos;
    const std::string address = destination.substr(0, slash);
    const auto length_or = [&](u32 full) { return is_host ? full : std::stoul(destination.substr(slash + 1)); };

    RouteInfo route{.type = is_host ? RouteType::Host : RouteType::Prefix,
                    .IsEcmp = next_hops.size() > 1,
                    .ecmp_count = static_cast<u32>(next_hops.size())};
    std::copy(next_hops.begin(), next_hops.end(), route.next_hops.begin());
    if (inet_pton(AF_INET, address.c_str(), &route.ip) == 1) {
        route.family = AddressFamily::Ipv4;
        route.ip = ntohl(route.ip);
        route.mask = static_cast<u32>(~0ULL << (32 - length_or(32)));
    } else {
        EXPECT_EQ(inet_pton(AF_INET6, address.c_str(), route.ipv6.data()), 1) << destination;
        route.family = AddressFamily::Ipv6;
        route.ipv6_prefix_length = static_cast<u32>(length_or(128));
    }
    return route;
}

} // namespace dax::test
