// What the multicast tests share: the chips' groups as text, and records that carry interface indexes.
#pragma once

#include "bcm_dax/core/core.h"
#include "bcm_dax/mcast/mcast.h"
#include "bcm_dax/route/route.h"
#include "common/wire_ids.h"
#include "sim/kel/interface.h"
#include "sim/sdk/l3.h"
#include "sim/sdk/multicast.h"
#include "sim/sdk/vlan.h"
#include "tests/support/groups.h"

namespace dax::test {

using testing::UnorderedElementsAre;

inline constexpr u32 no_such_interface = 0x7777;

inline constexpr McastAddress sender = {{ipv4_address(10, 0, 0, 1)}};
inline constexpr McastAddress channel = {{ipv4_address(239, 1, 1, 1)}};
inline constexpr Ipv6Address sender6 = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
inline constexpr Ipv6Address channel6 = {0xff, 0x3e, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9};

constexpr McastAddress block_of(const Ipv6Address& address)
{
    McastAddress block{};
    block.ipv6 = std::bit_cast<McastIpWords>(address);
    return block;
}

constexpr sim::IpmcKey channel_on(u32 ingress_if)
{
    return {ingress_if, sender.ipv4, channel.ipv4};
}

constexpr sim::IpmcKey channel6_on(u32 ingress_if)
{
    return {.vid = ingress_if, .source6 = sender6, .destination6 = channel6};
}

// The group that the entry leads to on every unit; -1 if a unit lacks the entry or they disagree.
inline int group_of(const sim::IpmcKey& key)
{
    std::set<int> groups;
    for (const int unit : units()) {
        const bcm_ipmc_addr_t* const entry = sim::multicast_state[unit].ipmc.find(key);
        groups.insert(entry ? entry->group : -1);
    }
    return groups.size() == 1 ? *groups.begin() : -1;
}

// The members on all units: "eth1101" is switched, "eth1101>20" routed into VLAN 20, and "ag3@1" is a trunk on unit 1.
inline std::vector<std::string> members_of(int group)
{
    std::vector<std::string> names;
    for (const int unit : units()) {
        const sim::MulticastGroup* const found = sim::multicast_state[unit].groups.find(group);
        if (!found)
            return {"no such group"};
        for (const auto [gport, encapsulation] : found->egresses) {
            std::string name = bcm_gport_kind(gport) == BCM_GPORT_TRUNK
                                   ? sim::format("ag%u@%d", bcm_gport_value(gport), unit)
                                   : sim::port_name({unit, static_cast<int>(bcm_gport_port(gport))});
            if (encapsulation != BCM_ENCAP_SWITCHED) {
                const bcm_l3_intf_t* const intf = sim::l3_state[unit].interfaces.find(encapsulation);
                name += '>' + (intf ? std::to_string(intf->l3a_vid) : "no such interface");
            }
            names.push_back(name);
        }
    }
    return names;
}

// The VLANs of the layer-3 interfaces of the last unit.
inline std::vector<int> interface_vlans()
{
    std::vector<int> vlans;
    for (const auto& [id, intf] : sim::l3_state[sim::unit_count - 1].interfaces)
        vlans.push_back(intf.l3a_vid);
    return vlans;
}

// Gives the VLAN a layer-3 interface, as unicast routing does.
inline L3IntfInfo make_l3_interface(u32 vlan)
{
    L3IntfInfo intf{.vlan = vlan, .mac = sys_info.system_mac};
    EXPECT_EQ(set(Command::RouteInterface, no_interface, intf), 0);
    return intf;
}

template<typename Head>
struct WithInterfaces {
    WithInterfaces(const Head& its_head, const Interfaces& interfaces) : head(its_head)
    {
        for (size_t i = 0; i < interfaces.size(); ++i)
            ifindexes.at(i) = interfaces[i].ifindex;
    }

    Head head;
    std::array<u32, 70> ifindexes{};
};

} // namespace dax::test
