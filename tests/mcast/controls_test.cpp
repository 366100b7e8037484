/*
 * Sends multicast control requests to a simulated two-chip switch, then checks where frames come
 * out or what the chips' controls and VLAN records hold. The UnknownMulticast fixture gives two
 * VLANs the same three ports, so an effect on one VLAN can be told from an effect on the other.
 * Its tests send frames in with receive() and compare the exits with flooded(), an empty list or
 * dropped(). Drop mode, CPU copies and the routing engine depend on earlier requests, so the order
 * and number of requests within a test matter.
 */
#include "sim/sdk/switch.h"
#include "tests/mcast/mcast_test.h"

#include <cstring>

namespace dax::test {
namespace {

Frame unknown_ipv4(u16 vlan)
{
    return ethernet("01:00:5e:01:01:01").tag(vlan).ipv4("10.0.0.1", "239.1.1.1").udp(5000, 5000);
}

// The destination MAC is the same for whatever group is passed, so when two groups are treated
// differently, the IPv6 destination address must have made the difference.
Frame to_ipv6_group(u16 vlan, std::string_view group)
{
    return ethernet("33:33:00:00:00:01").tag(vlan).ipv6("2001:db8::1", group).udp(5000, 5000);
}

class UnknownMulticast : public TwoChipSwitch {
protected:
    void SetUp() override
    {
        TwoChipSwitch::SetUp();
        bring_up({"eth1101", "eth1102", "eth1125"});
        create_vlan(10, {"eth1101", "eth1102", "eth1125"});
        create_vlan(20, {"eth1101", "eth1102", "eth1125"});
    }

    static int set_mode(u16 vlan, UnknownMcastMode mode)
    {
        return set(Command::McastVlanFlood, no_interface, VlanFloodRequest{vlan, mode});
    }
    static auto exits_of(const Frame& frame) { return receive("eth1101", frame).out; }
    // Leaves out eth1101 because exits_of() sends the frame in there; the list does not fit a
    // frame that enters by another port.
    static auto flooded() { return ElementsAre("eth1102", "eth1125"); }
};

TEST_F(UnknownMulticast, RequestsWithoutARecordChangeNothing)
{
    const Baseline before;
    const std::tuple<Entry, Command, Interface> rows[] = {
        {Entry::Set, Command::IgmpQueryReport, "eth1101"},      {Entry::Set, Command::StaticMcast, no_interface},
        {Entry::Get, Command::StaticMcast, no_interface},       {Entry::Del, Command::StaticMcast, no_interface},
        {Entry::Set, Command::McastVlanFlood, no_interface},    {Entry::Set, Command::MrouteInput, no_interface},
        {Entry::Set, Command::MrouteInputUpdate, no_interface},
    };
    // The braces send an empty record. A handler that read fields without checking the record's
    // size would act on data that was never sent, so -1 is required and the baseline must still
    // match.
    for (const auto& [entry, command, interface] : rows)
        EXPECT_EQ(send_command(entry, command, interface, {}), -1) << std::hex << number_of(command);
    before.expect_restored();
}

TEST_F(UnknownMulticast, DropModeSparesOtherVlansAndLinkLocalGroups)
{
    ASSERT_EQ(set_mode(10, UnknownMcastMode::Drop), 0);
    EXPECT_EQ(receive("eth1101", unknown_ipv4(10)), dropped());
    EXPECT_EQ(receive("eth1125", to_ipv6_group(10, "ff3e::1")), dropped());
    // Drop mode is not limited to IP: this multicast MAC carries a non-IP type and is dropped as
    // well.
    EXPECT_EQ(receive("eth1101", ethernet("01:02:03:04:05:06").tag(10).type(0x88b5)), dropped());
    for (const char* group : {"ff02::1", "ff02::2", "ff02::5", "ff02::6", "ff02::9", "ff02::1:2", "ff02::1:ff12:3456"})
        EXPECT_THAT(exits_of(to_ipv6_group(10, group)), flooded()) << group;
    // Each of these sits just beside a group that passes: ff02::3 follows ff02::2, ff02::1:3
    // follows ff02::1:2, and fe12:3456 misses the ff prefix of the solicited-node groups. A rule
    // that let all of ff02::/16 through would fail here.
    for (const char* group : {"ff02::3", "ff02::1:3", "ff02::1:fe12:3456"})
        EXPECT_THAT(exits_of(to_ipv6_group(10, group)), IsEmpty()) << group;
    EXPECT_THAT(exits_of(ethernet(broadcast).tag(10).ipv4()), flooded());
    EXPECT_THAT(exits_of(unknown_ipv4(20)), flooded());

    // The count is now 2, one for each VLAN. The Forward for VLAN 10 brings it to 1, so VLAN 20
    // still drops; the second Forward brings it to 0 and VLAN 20 floods, although its own last
    // request was Drop.
    ASSERT_EQ(set_mode(20, UnknownMcastMode::Drop), 0);
    ASSERT_EQ(set_mode(10, UnknownMcastMode::Forward), 0);
    EXPECT_THAT(exits_of(unknown_ipv4(10)), flooded());
    EXPECT_THAT(exits_of(unknown_ipv4(20)), IsEmpty());
    // Requests are counted, not VLANs: this one takes the rules away from under VLAN 20.
    ASSERT_EQ(set_mode(10, UnknownMcastMode::Forward), 0);
    EXPECT_THAT(exits_of(unknown_ipv4(20)), flooded());
    // Control 127 is the chip's default flood mode, which requests for a single VLAN must leave at
    // 1.
    EXPECT_EQ(sim::switch_control(1, 127), 1);

    // Three ways to be refused: a mode outside the enumeration, the VLAN number 4095, and a VLAN
    // that the fixture has not created.
    EXPECT_EQ(set_mode(10, UnknownMcastMode{3}), -1);
    EXPECT_EQ(set_mode(4095, UnknownMcastMode::Drop), -1);
    EXPECT_EQ(set_mode(30, UnknownMcastMode::Drop), -1);

    // The drop rules fail after the pass rules of the link-local groups were set: those go again, and the request
    // is not counted.
    const Baseline before;
    // The fault fires once, so the same request can be repeated below without clearing it, and
    // must then succeed.
    sim::fail_call("bcm_field_qualify_InterfaceClassL2", {.times = 1});
    EXPECT_EQ(set_mode(10, UnknownMcastMode::Drop), -1);
    before.expect_restored({{"VLAN"}});
    ASSERT_EQ(set_mode(10, UnknownMcastMode::Drop), 0);
    EXPECT_EQ(receive("eth1101", unknown_ipv4(10)), dropped());
}

TEST_F(UnknownMulticast, TheDropRequestsAreCountedUpTo4096)
{
    // One request more than the counter takes: it stops at 4096 and the last Drop is still
    // answered with 0.
    for (int request = 0; request < 4097; ++request)
        ASSERT_EQ(set_mode(20, UnknownMcastMode::Drop), 0);
    // Counting down from 4096 leaves 1, so the rules must still stand; the next Forward reaches 0.
    // Had the counter gone to 4097, VLAN 20 would still drop at the end. VLAN 10 was never in drop
    // mode, yet its Forward requests count.
    for (int request = 0; request < 4095; ++request)
        ASSERT_EQ(set_mode(10, UnknownMcastMode::Forward), 0);
    EXPECT_THAT(exits_of(unknown_ipv4(20)), IsEmpty());
    ASSERT_EQ(set_mode(10, UnknownMcastMode::Forward), 0);
    EXPECT_THAT(exits_of(unknown_ipv4(20)), flooded());
}

TEST_F(UnknownMulticast, ReservedGroupsCanBeDroppedToo)
{
    ASSERT_EQ(set(Command::ReservedMcast, no_interface, ReservedMcastMode::Drop), 0);
    ASSERT_EQ(set_mode(10, UnknownMcastMode::Drop), 0);
    EXPECT_THAT(exits_of(to_ipv6_group(10, "ff02::1")), IsEmpty());
    EXPECT_EQ(sim::switch_control(1, 100) + sim::switch_control(1, 103), 0);
    EXPECT_EQ(set(Command::ReservedMcast, no_interface, 3), -1);
    // VLAN 10 is still in drop mode here, so the change of the reserved mode has to reach a VLAN
    // whose drop rules are already in place.
    ASSERT_EQ(set(Command::ReservedMcast, no_interface, ReservedMcastMode::Flood), 0);
    EXPECT_THAT(exits_of(to_ipv6_group(10, "ff02::1")), flooded());
    EXPECT_EQ(sim::switch_control(1, 100) + sim::switch_control(1, 103), 2);
}

TEST_F(UnknownMulticast, WhileAVlanHasRoutesItReachesOnlyTheirInputPorts)
{
    const auto route = [](Interface port, u32 vlan = 10) { return UnknownMrouteRequest{port.ifindex, vlan}; };
    // Deleting a route that was never set succeeds and must not block the VLAN, which the flood
    // that follows shows.
    EXPECT_EQ(del(Command::UnknownMroute, no_interface, route("eth1102")), 0);
    EXPECT_THAT(exits_of(unknown_ipv4(10)), flooded());
    ASSERT_EQ(set(Command::UnknownMroute, no_interface, route("eth1102")), 0);
    EXPECT_THAT(exits_of(unknown_ipv4(10)), ElementsAre("eth1102"));
    ASSERT_EQ(set(Command::UnknownMroute, no_interface, route("eth1125")), 0);
    ASSERT_EQ(del(Command::UnknownMroute, no_interface, route("eth1102")), 0);
    EXPECT_THAT(exits_of(unknown_ipv4(10)), ElementsAre("eth1125"));

    // Removing the last route does not bring flooding back: the VLAN stays blocked until a Forward
    // request lifts that.
    ASSERT_EQ(del(Command::UnknownMroute, no_interface, route("eth1125")), 0);
    EXPECT_EQ(receive("eth1101", unknown_ipv4(10)), dropped());
    ASSERT_EQ(set_mode(10, UnknownMcastMode::Forward), 0);
    EXPECT_THAT(exits_of(unknown_ipv4(10)), flooded());
    // 0x1000a is 10 in its low 16 bits, so a handler that cut the number down to u16 before
    // checking it would change VLAN 10.
    for (const u32 vlan : {0U, 4095U, 0x1000aU}) {
        EXPECT_EQ(set(Command::UnknownMroute, no_interface, route("eth1102", vlan)), -1);
        EXPECT_EQ(del(Command::UnknownMroute, no_interface, route("eth1102", vlan)), -1);
    }
    ASSERT_EQ(set(Command::UnknownMroute, no_interface, route("eth1102")), 0);
    sim::fail_call("bcm_vlan_block_set", {.times = 1});
    EXPECT_EQ(del(Command::UnknownMroute, no_interface, route("eth1102")), -1) << "the block cannot be lifted";
    sim::fail_call("bcm_vlan_block_set", {.times = 1});
    EXPECT_EQ(set(Command::UnknownMroute, no_interface, route("eth1125", 20)), -1) << "the VLAN cannot be blocked";
}

TEST_F(UnknownMulticast, CopiesToTheCpuAreCountedByVlanAndFamily)
{
    const auto to_cpu = [](Interface interface, u32 state, Command command = Command::UnknownIpv4McastToCpu) {
        return set(command, no_interface, UnknownToCpuRequest{interface.ifindex, state});
    };
    const auto flags = [](u32 vlan) { return sim::find_vlan(1, vlan)->control.flags; };
    create_vlan(11);
    const net_device& vlan10 = sim::create_vlan_interface(10);
    const net_device& subinterface = sim::create_subinterface(device("eth1103"), 10, 11);
    net_device& loopback = sim::create_vlan_interface(20);
    // The interface keeps VLAN 20 but now has a loopback name. Its request is accepted, yet the
    // flags of VLAN 20 must stay 0.
    std::strcpy(loopback.name, "loopback1");

    // If this took the IPv4 count of VLAN 10 to -1, the two enables below would make it 1, and the
    // subinterface's disable would then clear the flag while vlan10 still needs it.
    ASSERT_EQ(to_cpu(vlan10, kel_disabled), 0) << "counts no lower than 0";
    ASSERT_EQ(to_cpu(vlan10, kel_enabled) | to_cpu(subinterface, kel_enabled) | to_cpu(loopback, kel_enabled), 0);
    ASSERT_EQ(to_cpu(vlan10, kel_enabled, Command::UnknownIpv6McastToCpu), 0);
    // In the flags 4 stands for IPv4 copies and 2 for IPv6 copies. VLAN 10 has both, 4 + 2 = 6;
    // VLAN 11 has only the subinterface's IPv4 request.
    EXPECT_THAT((std::array{flags(10), flags(11), flags(20)}), ElementsAre(6, 4, 0));
    ASSERT_EQ(to_cpu(subinterface, kel_disabled), 0);
    EXPECT_THAT((std::array{flags(10), flags(11)}), ElementsAre(6, 0));
    ASSERT_EQ(to_cpu(vlan10, kel_disabled), 0);
    EXPECT_EQ(flags(10), 2U);
    ASSERT_EQ(set_mode(10, UnknownMcastMode::Drop), 0);
    EXPECT_EQ(flags(10), 2U | BCM_VLAN_WITH_MCAST_CLASS) << "a flood mode keeps the VLAN's other settings";
    EXPECT_EQ(to_cpu(vlan10, 3), -1);
    EXPECT_EQ(to_cpu(no_such_interface, kel_enabled), -1);
}

TEST_F(UnknownMulticast, TheGlobalSwitchSetsEveryVlan)
{
    ASSERT_EQ(bcm_lom_mcast_flood_enable(kel_disabled), 0);
    EXPECT_EQ(sim::find_vlan(1, 20)->mcast_flood_mode, 2);
    EXPECT_EQ(sim::switch_control(1, 127), 2);
    ASSERT_EQ(bcm_lom_mcast_flood_enable(kel_enabled), 0);
    EXPECT_EQ(sim::find_vlan(1, 20)->mcast_flood_mode, 1);
    EXPECT_EQ(sim::switch_control(1, 100), 0);
    // Neither kel_enabled nor kel_disabled is 0, so a plain 0 is refused instead of being taken
    // for "off".
    EXPECT_EQ(bcm_lom_mcast_flood_enable(0), -1);

    // The answer is that of the last chip's default flood mode (switch control 127).
    for (const auto& [unit, answer] : {std::pair{0, 0}, std::pair{1, -1}}) {
        sim::fail_call("bcm_switch_control_set", {.unit = unit, .first_argument = 127});
        EXPECT_EQ(bcm_lom_mcast_flood_enable(kel_enabled), answer) << unit;
        // The fault has no limit on how often it fires, so without this the one on unit 0 would
        // still be active in the round for unit 1.
        sim::clear_faults();
    }
}

TEST_F(TwoChipSwitch, EachSnoopingSwitchSetsItsOwnControls)
{
    const auto controls_on = [] {
        std::set<int> on;
        // These are all the controls named in the table below, so each row also proves that the
        // controls of the other switches stay off. A control counts as on only if both chips have
        // it set.
        for (const int control : {92, 93, 96, 97, 215, 246}) {
            if (sim::switch_control(0, control) && sim::switch_control(1, control))
                on.insert(control);
        }
        return on;
    };
    const std::pair<Command, std::set<int>> switches[] = {{Command::IgmpPortVlanCopy, {246}},
                                                          {Command::Igmp, {92, 215}},
                                                          {Command::IgmpSnooping, {92, 93, 215}},
                                                          {Command::Mld, {96, 97}},
                                                          {Command::MldSnooping, {96, 97}}};
    for (const auto& [command, controls] : switches) {
        EXPECT_EQ(set(command, no_interface, kel_enabled), 0);
        // Sent between the enable and the check, so the check also shows that a refused value
        // leaves the controls as they were.
        EXPECT_EQ(set(command, no_interface, 3), -1);
        EXPECT_EQ(controls_on(), controls);
        EXPECT_EQ(set(command, no_interface, kel_disabled), 0);
        EXPECT_THAT(controls_on(), IsEmpty());
    }
}

TEST_F(TwoChipSwitch, QueryAndReportFiltersAreSetOnTheirPort)
{
    using enum SnoopingProtocol;
    const auto [unit, port] = chip_port("eth1125");
    const std::pair<PortFilterRequest, int> filters[] = {
        {{0, Igmp, 1}, 107}, {{1, Igmp, 2}, 104}, {{0, Mld, 3}, 116}, {{1, Mld, 4}, 113}};
    for (const auto& [request, control] : filters) {
        EXPECT_EQ(set(Command::IgmpQueryReport, "eth1125", request), 0);
        EXPECT_EQ(sim::switch_control(unit, port, control), request.filter);
    }
    const Baseline before;
    // A first field of 2 and the CPU port are both accepted without effect, while a bad protocol
    // or a missing interface gives -1. The filter value 9 was not used above, so a stray write
    // would show against the baseline.
    EXPECT_EQ(set(Command::IgmpQueryReport, "eth1125", PortFilterRequest{2, Igmp, 9}), 0);
    EXPECT_EQ(set(Command::IgmpQueryReport, "cpu0", PortFilterRequest{0, Igmp, 9}), 0);
    EXPECT_EQ(set(Command::IgmpQueryReport, "eth1125", PortFilterRequest{0, SnoopingProtocol{3}, 9}), -1);
    EXPECT_EQ(set(Command::IgmpQueryReport, no_interface, PortFilterRequest{0, Igmp, 9}), -1);
    before.expect_restored();
}

TEST_F(TwoChipSwitch, TheEngineRunsWhileRoutingOrVlanCopyNeedsIt)
{
    const auto runs_after = [](Command command, u32 state) {
        EXPECT_EQ(set(command, no_interface, state), 0);
        return sim::multicast_state[1].ipmc_enabled;
    };
    // Both orders are tried: whichever user came first, its leaving must not stop the engine while
    // the other is still enabled.
    for (const auto& [first, second] : {std::pair{Command::McastRouting, Command::IgmpVlanCopy},
                                        std::pair{Command::IgmpVlanCopy, Command::McastRouting}}) {
        EXPECT_TRUE(runs_after(first, kel_enabled));
        EXPECT_TRUE(runs_after(second, kel_enabled));
        EXPECT_TRUE(runs_after(first, kel_disabled));
        EXPECT_FALSE(runs_after(second, kel_disabled));
    }
    EXPECT_EQ(set(Command::IgmpVlanCopy, no_interface, 3), -1);
    EXPECT_FALSE(sim::multicast_state[1].ipmc_enabled);
    // These faults stay active for both requests. Each request must report the failure on unit 0,
    // and unit 1, which was off just before, must be enabled all the same.
    sim::fail_call("bcmx_ipmc_enable");
    sim::fail_call("bcm_ipmc_enable", {.unit = 0});
    EXPECT_EQ(set(Command::McastRouting, no_interface, kel_enabled), -1);
    EXPECT_EQ(set(Command::IgmpVlanCopy, no_interface, kel_enabled), -1);
    EXPECT_TRUE(sim::multicast_state[1].ipmc_enabled);
}

TEST_F(Switch, MulticastStartUpVisitsEveryChipDespiteAFailure)
{
    // The fault has to be in place before start_box(), because the start-up itself is under test.
    sim::fail_call("bcm_ipmc_enable", {.unit = 0});
    sim::start_box(family1_board);
    EXPECT_THAT(sim::take_console(), testing::ContainsRegex("bcm_lom_mcast_init[^\n]*FAIL"));
    // A sum of 2 means that both chips have the control at 1, including unit 0, whose engine
    // failed to start.
    for (const int control : {100, 103, 246, 364})
        EXPECT_EQ(sim::switch_control(0, control) + sim::switch_control(1, control), 2) << control;
}

} // namespace
} // namespace dax::test
