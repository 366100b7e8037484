// Layer-3 interfaces and next hops.
#include "sim/kel/interface.h"
#include "sim/sdk/vlan.h"
#include "tests/support/groups.h"
#include "tests/support/routes.h"
#include "tests/support/stacked_switch.h"

namespace dax::test {
namespace {

using sim::l3_state;
using L3Interfaces = StackedSwitch;
using NextHops = StackedSwitch;

// Port control 67 holds the L3 interface of a routed port, with 0 for none.
int binding_of(std::string_view name)
{
    return port_control(name, 67);
}

bcm_l3_egress_t egress_on(int unit, s32 id)
{
    // A missing id is reported and gives an empty egress, so the test goes on without reading
    // through a null pointer.
    const bcm_l3_egress_t* const egress = l3_state[unit].egresses.find(id);
    EXPECT_NE(egress, nullptr);
    return egress ? *egress : bcm_l3_egress_t{};
}

TEST_F(L3Interfaces, BindTheirVlanUntilDeleted)
{
    create_vlan(100);
    // Interface ids above 4095 wrap when they are bound: 4102 - 4095 = 7 is what the VLAN gets.
    // Deleting the interface puts the VLAN's own number, 100, back.
    sim::first_l3_interface_id = 4095 + 7;
    L3IntfInfo info = create_l3_interface(sim::create_vlan_interface(100), 100);
    EXPECT_EQ(sim::find_vlan(1, 100)->control.ingress_if, 7U);

    L3IntfInfo read{.id = info.id};
    ASSERT_EQ(call(&RouteSlots::intf_get, read), 0);
    EXPECT_EQ(std::pair(read.vlan, read.mac), std::pair(100U, router_mac));

    EXPECT_EQ(call(&RouteSlots::intf_del, info), 0);
    EXPECT_EQ(sim::find_vlan(1, 100)->control.ingress_if, 100U);
    EXPECT_TRUE(l3_state[1].interfaces.empty());
    EXPECT_EQ(call(&RouteSlots::intf_get, read), -1);
}

TEST_F(L3Interfaces, BindNothingForAMissingVlanOrARemotePort)
{
    L3IntfInfo local = create_l3_interface("eth1101", routed_port_vlan);
    const Baseline before;
    // VLAN 200 was never created, and 70000 does not fit the 12 bits of a VLAN id, so neither can
    // be bound.
    create_l3_interface(no_interface, 200);
    create_l3_interface(no_interface, 70000);
    L3IntfInfo remote = create_l3_interface("eth2101", routed_port_vlan);
    EXPECT_EQ(call(&RouteSlots::intf_del, remote), 0);
    before.expect_restored({{"L3 interface"}});
    EXPECT_EQ(binding_of("eth1101"), local.id);

    L3IntfInfo orphan{.vlan = routed_port_vlan, .ifindex = 0x7777};
    // The binding fails once the chip has the interface, and that is not taken back: the command
    // answers -1 and the id stays in use on chip 0.
    EXPECT_EQ(call(&RouteSlots::intf_set, orphan), -1);
    EXPECT_TRUE(l3_state[0].interfaces.contains(orphan.id));
}

TEST_F(L3Interfaces, WithIdZeroBindAPortTo4095)
{
    // In a port's binding 0 means no interface, so id 0 is bound as 4095, and deletion brings back
    // 0.
    sim::first_l3_interface_id = 0;
    L3IntfInfo info = create_l3_interface("eth1125", routed_port_vlan);
    EXPECT_EQ(binding_of("eth1125"), 4095);
    EXPECT_EQ(del(Command::RouteInterface, no_interface, info), 0);
    EXPECT_EQ(binding_of("eth1125"), 0);
}

TEST_F(L3Interfaces, FollowTheMembersOfARoutedGroup)
{
    net_device& group = create_group(1, {"eth1101", "eth1125"});
    L3IntfInfo info = create_l3_interface(group, routed_port_vlan);
    const auto bindings = [] {
        return std::array{binding_of("eth1101"), binding_of("eth1125"), binding_of("eth1102")};
    };
    EXPECT_THAT(bindings(), ElementsAre(info.id, info.id, 0));

    // The group now carries its number as 4095 + id. A port that joins must still get the plain
    // id, as the first members did.
    sim::set_l3_number(group, routed_port_vlan, 4095 + info.id);
    join_group(group, "eth1102");
    leave_group(group, "eth1125");
    // A port of another member changes no binding here and is no error, unlike an unknown index or
    // an interface without a record.
    EXPECT_EQ(bcm_dax_route_intf_ag_port_change_notify(group.ifindex, ifindex_of("eth2101"), false), 0);
    EXPECT_THAT(bindings(), ElementsAre(info.id, 0, info.id));
    EXPECT_EQ(bcm_dax_route_intf_ag_port_change_notify(group.ifindex, 0x7777, true), -1);
    const u32 without_a_record = sim::create_vlan_interface(30).ifindex;
    EXPECT_EQ(bcm_dax_route_intf_ag_port_change_notify(group.ifindex, without_a_record, true), -1);

    L3IntfInfo second{.id = -1, .vlan = routed_port_vlan, .ifindex = group.ifindex};
    EXPECT_EQ(call(&RouteSlots::intf_del, info), 0);
    EXPECT_THAT(bindings(), ElementsAre(0, 0, 0));
    sweep([&] { return call(&RouteSlots::intf_set, second); }, [&] { call(&RouteSlots::intf_del, second); });
}

TEST_F(NextHops, HaveOneIdOnBothChips)
{
    const s32 id = create_next_hop("eth2130", 4095 + 5);
    const auto [module, port] = module_port("eth2130");
    // The egress keeps the interface number 4100 whole, while its VLAN field gets 4100 - 4095 = 5.
    const bcm_l3_egress_t expected{0, 4100, neighbour_mac, 5, module, port, 0, -1};
    EXPECT_EQ(egress_on(0, id), expected);
    EXPECT_EQ(egress_on(1, id), expected);

    // With an id given, the hop is replaced under that id. The new one names trunk 3 instead of a
    // module and port, and having no interface gives VLAN 4095.
    NextHopInfo hop{.id = id, .ifindex = create_group(3).ifindex};
    ASSERT_EQ(call(&RouteSlots::nhp_set, hop), 0);
    EXPECT_EQ(egress_on(1, id), (bcm_l3_egress_t{.flags = 0x200, .vlan = 4095, .trunk = 3, .mpls_label = -1}));

    // The replacement fails on chip 1, and the old hop must still be there: the first delete finds
    // it and the second does not.
    sim::fail_call("bcm_l3_egress_create", {.unit = 1, .times = 1});
    EXPECT_EQ(call(&RouteSlots::nhp_set, hop), -1);
    EXPECT_EQ(call(&RouteSlots::nhp_del, hop), 0) << "a failed replacement destroys nothing";
    EXPECT_EQ(call(&RouteSlots::nhp_del, hop), -1);
    EXPECT_EQ(call(&RouteSlots::nhp_set, NextHopInfo{.ifindex = 0x7777}), -1);
}

TEST_F(NextHops, ThatFailAreOnNoChip)
{
    NextHopInfo hop{.ifindex = ifindex_of("eth1101")};
    for (const auto slot : {&RouteSlots::nhp_set, &RouteSlots::table_nhp_set})
        sweep([&] { return call(slot, hop); }, [&] { call(&RouteSlots::nhp_del, hop); });
}

TEST_F(NextHops, LeadToTheMastersCpuUnlessTheyComeFromTheHostTable)
{
    sys_info.master_member_id = other_member;
    NextHopInfo routed{.ifindex = sys_info.cpu_ifindex, .vlan = 30, .l3_interface = 7};
    NextHopInfo tabled = routed;
    ASSERT_EQ(set(Command::NextHop, no_interface, routed), 0);
    ASSERT_EQ(set(Command::TableNextHop, no_interface, tabled), 0);
    for (const int unit : units()) {
        // Modules are numbered member + 10 * unit: the routed hop goes to 2 and 12, the master's
        // chips, and takes its VLAN from interface 7. The hop for the host table stays on 1 and 11
        // and keeps its own VLAN 30.
        EXPECT_EQ(egress_on(unit, routed.id), (bcm_l3_egress_t{0x0f000000, 7, {}, 7, 2 + 10 * unit, 0, 0, -1}));
        EXPECT_EQ(egress_on(unit, tabled.id), (bcm_l3_egress_t{0x0f000000, 7, {}, 30, 1 + 10 * unit, 0, 0, -1}));
    }
}

TEST_F(NextHops, AreReadBackAndUpdated)
{
    NextHopInfo to_cpu{.mac = broadcast_mac, .ifindex = sys_info.cpu_ifindex};
    ASSERT_EQ(call(&RouteSlots::nhp_set, to_cpu), 0);
    // The command takes the entries right behind the head in memory, and entry_count tells how
    // many there are.
    struct {
        RouteDestRecord head;
        RouteDestEntry entries[2];
    } query{{.entry_count = 2}, {{.next_hop = create_next_hop("eth1125", 10)}, {.next_hop = to_cpu.id}}};
    auto& [first, second] = query.entries;

    ASSERT_EQ(get(Command::Route, no_interface, query), 0);
    EXPECT_EQ(std::tuple(first.mac, first.port, first.vlan),
              std::tuple(neighbour_mac, u16(ifindex_of("eth1125")), 10U));
    // The hop to the CPU reads back with the system's MAC, not with the broadcast MAC it was made
    // with.
    EXPECT_EQ(std::pair(second.mac, second.port), std::pair(sys_info.system_mac, u16(sys_info.cpu_ifindex)));

    query.head.l3_interface = 20;
    first = {.next_hop = first.next_hop, .mac = router_mac, .port = 9, .vlan = 21};
    ASSERT_EQ(set(Command::RouteUpdate, no_interface, query), 0);
    EXPECT_EQ(egress_on(1, first.next_hop), (bcm_l3_egress_t{0, 20, router_mac, 21, 11, 9, 0, -1}));

    // One unknown hop fails the whole request, even though the first entry still names a known
    // one.
    second.next_hop = 12345;
    EXPECT_EQ(get(Command::Route, no_interface, query), -1);
}

TEST_F(OneChipSwitch, NextHopsAreReadBackFromTheOnlyChip)
{
    struct {
        RouteDestRecord head;
        RouteDestEntry entry;
    } query{{.entry_count = 1}, {.next_hop = create_next_hop("eth1101", 10)}};
    ASSERT_EQ(get(Command::Route, no_interface, query), 0);
    EXPECT_EQ(std::tuple(query.entry.mac, query.entry.port, query.entry.vlan),
              std::tuple(neighbour_mac, u16(ifindex_of("eth1101")), 10U));
}

} // namespace
} // namespace dax::test
