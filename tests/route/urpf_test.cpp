/*
 * Checks the reverse-path check of source addresses, which is set per interface but also needs a
 * switch on each chip. Requests go in through Command::Urpf, and the results are read from port
 * controls 262 and 263 and chip control 260. The chip switch must stay on while an interface uses
 * the check, so the tests turn several interfaces on and off in turn. Turning it on or off makes
 * the driver add routes again, so the later tests compare the route tables, the host table and the
 * tree before and after.
 */
#include "sim/kel/interface.h"
#include "sim/sdk/switch.h"
#include "tests/support/groups.h"
#include "tests/support/routes.h"
#include "tests/support/stacked_switch.h"

namespace dax::test {
namespace {

class Urpf : public StackedSwitch {
protected:
    // A port's mode, and whether it checks for the default route.
    using Mode = std::pair<int, int>;

    static int set_urpf(Interface interface, u32 mode, u32 default_route = 0)
    {
        return set(Command::Urpf, interface, UrpfModeRequest{interface.ifindex, mode, default_route});
    }

    static Mode mode_of(std::string_view name)
    {
        // The second control is the opposite of the request's default_route: 0 in the request
        // reads as 1 here, and 1 reads as 0.
        const auto [unit, port] = chip_port(name);
        return {sim::switch_control(unit, port, 262), sim::switch_control(unit, port, 263)};
    }

    // Gives 0 when both chips are off and 2 when both are on, so a 1 would show that the chips
    // disagree.
    static int chips_switched_on() { return sim::switch_control(0, 260) + sim::switch_control(1, 260); }
};

TEST_F(Urpf, TheChipsStayOnUntilTheLastInterfaceIsOff)
{
    const net_device& subinterface = sim::create_subinterface(device("eth1125"), 10, 10);
    const net_device& group = create_group(1);
    const net_device& of_group = sim::create_subinterface(create_group(2), 20, 20);
    // The calls succeed, so that a stack-wide setting is not an error here, but they must not
    // count as users of the local chips.
    EXPECT_EQ(set_urpf("eth2101", 1) | set_urpf(sim::create_subinterface(device("eth2102"), 10, 10), 1), 0);
    EXPECT_EQ(chips_switched_on(), 0) << "another member's ports";
    EXPECT_EQ(set_urpf(no_interface, 1), -1);
    sim::fail_call("bcm_switch_control_port_set", {.times = 1});
    EXPECT_EQ(set_urpf("eth1101", 1), -1);
    EXPECT_EQ(mode_of("eth1101"), Mode(0, 0)) << "nothing after the failed default-route check";
    // The failed interface must not count as a user, or the chips would never go off again.
    EXPECT_EQ(chips_switched_on(), 0);
    ASSERT_EQ(set_urpf(of_group, 1), 0);
    EXPECT_EQ(chips_switched_on(), 2) << "a sub-interface of a group switches the chips alone";
    ASSERT_EQ(set_urpf(of_group, 0), 0);

    // eth1101 is set twice and later switched off once, so a change of mode must not count it a
    // second time. The sub-interface's mode shows on its port, eth1125.
    ASSERT_EQ(set_urpf("eth1101", 1) | set_urpf("eth1101", 2) | set_urpf(subinterface, 1, 1) | set_urpf(group, 1), 0);
    EXPECT_EQ(mode_of("eth1101"), Mode(2, 1));
    EXPECT_EQ(mode_of("eth1125"), Mode(1, 0));
    for (const Interface interface : Interfaces{"eth1101", subinterface, group}) {
        // Checked before each switch-off, so the chips are seen to be on with three, two and one
        // interfaces left.
        EXPECT_EQ(chips_switched_on(), 2);
        ASSERT_EQ(set_urpf(interface, 0), 0);
    }
    EXPECT_EQ(chips_switched_on(), 0);
    EXPECT_EQ(mode_of("eth1101").first, 0);
}

TEST_F(Urpf, NoRouteIsLostOnEitherChipAndKelsGroupsStayValid)
{
    create_vlan(10, {"eth1101", "eth1125"});
    const u32 interface = create_l3_interface(sim::create_vlan_interface(10), 10).id;
    // One next hop leaves by each chip, so the routes over both of them use an ECMP group whose
    // members are on different chips.
    const std::vector<s32> hops = {create_next_hop("eth1101", interface), create_next_hop("eth1125", interface)};
    const Baseline without_routes;
    // One route with a single next hop, one ECMP route of each family, and one without a next hop,
    // which never reaches the chips.
    RouteInfo routes[] = {route_to("10.1.0.0/16", {hops[0]}), route_to("10.2.0.0/16", hops),
                          route_to("2001:db8::/32", hops), route_to("10.3.0.0/16", {})};
    for (RouteInfo& route : routes)
        ASSERT_EQ(set(Command::Route, no_interface, route), 0);

    const auto installed = contents(sim::l3_state[0].routes);
    // Each step holds a port, its mode and the expected number of route adds. The first interface
    // on adds the three routes that have next hops again. The second on and the first off change
    // nothing on the chips, so they add none. The last off gives 6, which is twice three.
    const std::tuple<const char*, u32, size_t> steps[] = {
        {"eth1101", 1, 3}, {"eth1125", 1, 0}, {"eth1101", 0, 0}, {"eth1125", 0, 6}};
    for (const auto& [port, mode, adds] : steps) {
        sim::record_calls();
        ASSERT_EQ(set_urpf(port, mode, 1), 0);
        EXPECT_EQ(sim::recorded_calls("bcmx_l3_route_add").size(), adds);
        EXPECT_TRUE(contents(sim::l3_state[0].routes) == installed && contents(sim::l3_state[1].routes) == installed);
    }
    // A failure while the routes are put back is reported, and it must not lose track of them:
    // switching off and deleting each route still has to succeed afterwards.
    sim::fail_call("bcmx_l3_route_add", {.times = 1});
    EXPECT_EQ(set_urpf("eth1101", 1), -1);
    EXPECT_EQ(set_urpf("eth1101", 0, 1), 0);

    for (RouteInfo& route : routes)
        EXPECT_EQ(del(Command::Route, no_interface, route), 0);
    without_routes.expect_restored();
}

TEST_F(Urpf, AHostThatOnceSpiltKeepsItsNewNextHopAndCanBeDeleted)
{
    const s32 old_hop = create_next_hop("eth1101");
    const s32 new_hop = create_next_hop("eth1102");
    const Baseline without_routes;
    RouteInfo host = route_to("10.1.0.1", {old_hop});
    // The host table claims to be full just once, so the first set puts the host in the route
    // table and the second set, with the new next hop, finds room in the host table.
    sim::fail_call("bcmx_l3_host_add", {.status = BCM_E_FULL, .times = 1});
    ASSERT_EQ(set(Command::Route, no_interface, host), 0);
    host.next_hops[0] = new_hop;
    ASSERT_EQ(set(Command::Route, no_interface, host), 0);

    // On and off again makes the driver go through its routes twice. The copy from the first set
    // must not bring the old next hop back.
    ASSERT_EQ(set_urpf("eth1101", 1, 1) | set_urpf("eth1101", 0, 1), 0);
    ASSERT_EQ(sim::l3_state[0].hosts.size(), 1U);
    EXPECT_EQ(sim::l3_state[0].hosts.begin()->second.egress, new_hop);
    EXPECT_EQ(del(Command::Route, no_interface, host), 0);
    // The delete has to clear the tree as well, where the spilt copy was recorded.
    EXPECT_EQ(dax_avl_count(route_avl), 0);
    without_routes.expect_restored();
}

TEST_F(Urpf, ALongPrefixFromBeforeTheLimitIsNotAddedASecondTime)
{
    RouteInfo route = route_to("2001:db8::/96", {create_next_hop("eth1101")});
    ASSERT_EQ(set(Command::Route, no_interface, route), 0);
    const auto installed = contents(sim::l3_state[0].routes);
    // The limit is set only after the /96 is installed. If the /96 were cut when the routes are
    // added again, a /64 would appear beside it and the tree would count 2.
    bcm_route_debug_ipv6_prefix_flag_set(1);
    ASSERT_EQ(set_urpf("eth1101", 1), 0);
    EXPECT_EQ(dax_avl_count(route_avl), 1);
    EXPECT_TRUE(contents(sim::l3_state[0].routes) == installed);
}

TEST_F(Urpf, AVlansPortsHaveItsModeWhileTheyAreMembers)
{
    create_vlan(10, {"eth1101", "eth1125"});
    const net_device& vlan = sim::create_vlan_interface(10);
    // Each row is a default_route value and the mode it should give. The last row repeats the one
    // before, to see that setting the same again changes nothing.
    for (const auto& [default_route, mode] : {std::pair(1U, Mode(2, 0)), {0U, Mode(2, 1)}, {0U, Mode(2, 1)}}) {
        ASSERT_EQ(set_urpf(vlan, 2, default_route), 0);
        // The port joins after the mode was set, so it can only have got it from the VLAN, and it
        // must lose it on leaving.
        add_to_vlan(10, {"eth1102"});
        for (const char* port : {"eth1101", "eth1125", "eth1102"})
            EXPECT_EQ(mode_of(port), mode) << port;
        remove_from_vlan(10, {"eth1102"});
        EXPECT_EQ(mode_of("eth1102"), Mode(0, 0));
    }
    sim::fail_call("bcm_switch_control_port_set", {.times = 1});
    // The refused mode 3 must not be remembered: the port that joins next gets mode 2.
    EXPECT_EQ(set_urpf(vlan, 3), -1);
    add_to_vlan(10, {"eth1102"});
    EXPECT_EQ(mode_of("eth1102"), Mode(2, 1)) << "the VLAN keeps its settings";
    remove_from_vlan(10, {"eth1102"});
    sim::fail_call("bcm_switch_control_port_set", {.times = 1});
    EXPECT_EQ(send_vlan_members(Entry::Set, vlan_list({10}), {"eth1103"}), -1);
    EXPECT_EQ(mode_of("eth1103"), Mode(0, 0)) << "nothing after the failed default-route check";

    // Once the VLAN is off, a new member is left untouched, so both of its controls stay 0.
    ASSERT_EQ(set_urpf(vlan, 0), 0);
    add_to_vlan(10, {"eth1102"});
    EXPECT_EQ(mode_of("eth1102"), Mode(0, 0));
}

TEST_F(Urpf, MembersThatCannotBeReadAreReportedAndTheRestIsDone)
{
    create_vlan(10, {"eth1101", "eth1125"});
    const net_device& vlan = sim::create_vlan_interface(10);
    // The undo passes 1 for default_route, which gives the second port control the 0 it had at the
    // start.
    sweep([&] { return set_urpf(vlan, 1, 1); }, [&] { set_urpf(vlan, 0, 1); });

    // Only the first chip's member list cannot be read. The error is returned, but the port on the
    // second chip still gets its mode: eth1101 reads 0 and eth1125 reads 1.
    sim::fail_call("bcm_vlan_port_get", {.unit = 0, .status = BCM_E_BUSY, .times = 1});
    EXPECT_EQ(set_urpf(vlan, 1), BCM_E_BUSY);
    EXPECT_EQ(std::pair(mode_of("eth1101").first, mode_of("eth1125").first), std::pair(0, 1));
    delete_vlan(10);
    // The VLAN is gone, so its members cannot be found and the error says so, yet its use of the
    // chips must still end.
    EXPECT_EQ(set_urpf(vlan, 0), BCM_E_NOT_FOUND);
    EXPECT_EQ(chips_switched_on(), 0);
}

} // namespace
} // namespace dax::test
