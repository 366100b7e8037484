#include "sim/sdk/vlan.h"
#include "tests/support/stacked_switch.h"
#include "tests/support/vlans.h"

namespace dax::test {
namespace {

constexpr auto flush_spacing = 80ms; // 20 jiffies

Frame flood_in(u16 vlan)
{
    return ethernet(broadcast).tag(vlan).type(0x88b5);
}

// "tagged", "untagged" or "none".
std::string membership(std::string_view name, u32 vlan)
{
    const auto [unit, port] = chip_port(name);
    const sim::VlanEntry* const entry = sim::find_vlan(unit, vlan);
    if (!entry || !entry->members[port])
        return "none";
    return entry->untagged[port] ? "untagged" : "tagged";
}

// The VLANs whose MAC entries were flushed since the record of calls was started.
std::vector<int64_t> flushed_vlans()
{
    std::vector<int64_t> vlans;
    for (const sim::Call& call : sim::recorded_calls("bcmx_l2_addr_delete_by_vlan"))
        vlans.push_back(call.arguments.at(0));
    return vlans;
}

TEST_F(TwoChipSwitch, FramesFloodWithinTheirVlanOnBothChips)
{
    bring_up({"eth1101", "eth1102", "eth1103", "eth1125", "eth1126"});
    create_vlan(10, {"eth1101", "eth1102"}, {"eth1125"});
    create_vlan(20, {"eth1103", "eth1126"});

    const auto [unit, port] = chip_port("eth1101");
    const std::vector<sim::Exit> exits = {{chip_port("eth1102"), flood_in(10)},
                                          {chip_port("eth1125"), ethernet(broadcast).type(0x88b5)}};
    EXPECT_EQ(sim::receive(unit, port, flood_in(10)).exits, exits);
    EXPECT_THAT(receive("eth1126", flood_in(20)).out, ElementsAre("eth1103"));
    EXPECT_EQ(receive("eth1103", flood_in(10)), dropped()) << "not a member";
    EXPECT_EQ(receive("eth1101", flood_in(30)), dropped()) << "no such VLAN";

    remove_from_vlan(10, {"eth1102"});
    EXPECT_THAT(receive("eth1101", flood_in(10)).out, ElementsAre("eth1125"));
    delete_vlan(10);
    EXPECT_EQ(receive("eth1101", flood_in(10)), dropped());
}

TEST_F(TwoChipSwitch, ANewVlanHasTheChipsOwnPortsAndIsItsOwnIngressInterface)
{
    create_vlan(300);
    for (const int unit : units()) {
        const sim::VlanEntry& entry = *sim::find_vlan(unit, 300);
        for (int port = 0; port < sim::ports_per_unit; ++port) {
            EXPECT_EQ(entry.members[port], port == sim::cpu_port || sim::is_stacking_port(unit, port)) << port;
            EXPECT_EQ(entry.untagged[port], sim::is_stacking_port(unit, port)) << port;
        }
        EXPECT_EQ(entry.control, (bcm_vlan_control_vlan_t{.forwarding_vlan = 300, .ingress_if = 300}));
    }
}

TEST_F(TwoChipSwitch, AllVlansCanBeCreatedFilledAndDeleted)
{
    Interfaces ports;
    for (const net_device& dev : all_devices()) {
        if (is_panel_port(dev))
            ports.emplace_back(dev);
    }
    const VlanList all = vlan_range(1, 4094);
    const sim::HeapCensus memory = sim::live_blocks();
    bring_up({"eth1101", "eth1148"});
    ASSERT_EQ(set(Command::Vlans, no_interface, all), 0);
    ASSERT_EQ(send_vlan_members(Entry::Set, all, ports), 0);
    EXPECT_THAT(receive("eth1101", flood_in(4094)).out, ElementsAre("eth1148"));

    sim::record_calls();
    ASSERT_EQ(del(Command::Vlans, no_interface, all), 0);
    EXPECT_TRUE(vlanbmp.empty());
    EXPECT_TRUE(sim::vlan_state[1].vlans.empty());
    sim::advance(4092 * flush_spacing);
    ASSERT_EQ(flushed_vlans().size(), 4093U);
    sim::advance(flush_spacing);
    EXPECT_EQ(flushed_vlans().back(), 4094);
    EXPECT_EQ(sim::live_blocks(), memory);
}

TEST_F(OneChipSwitch, FlushesQueueUpBehindAFullBatchOnly)
{
    ASSERT_EQ(set(Command::Vlans, no_interface, vlan_range(2, 600)), 0);
    ASSERT_EQ(del(Command::Vlans, no_interface, vlan_range(101, 600)), 0);
    sim::advance(500 * flush_spacing);

    sim::record_calls();
    ASSERT_EQ(del(Command::Vlans, no_interface, vlan_list({2})), 0);
    ASSERT_EQ(del(Command::Vlans, no_interface, vlan_list({3, 4})), 0);
    EXPECT_THAT(flushed_vlans(), ElementsAre(3));
    create_vlan(2);
    sim::advance(499 * flush_spacing);
    EXPECT_THAT(flushed_vlans(), ElementsAre(3, 4));
    sim::advance(flush_spacing);
    EXPECT_THAT(flushed_vlans(), ElementsAre(3, 4, 2));

    // Learning is switched on the only chip there is.
    ASSERT_EQ(set(Command::VlanLearn, no_interface, VlanLearnRequest{2, kel_disabled}), 0);
    EXPECT_TRUE(sim::find_vlan(0, 2)->control.flags & BCM_VLAN_LEARN_DISABLE);
}

TEST_F(TwoChipSwitch, AListStopsAtTheFirstVlanThatIsRefused)
{
    create_vlan(20);
    EXPECT_EQ(set(Command::Vlans, no_interface, vlan_list({10, 20, 30})), -1);
    EXPECT_TRUE(vlanbmp.has(10));
    EXPECT_FALSE(vlanbmp.has(30));
    EXPECT_EQ(del(Command::Vlans, no_interface, vlan_list({10, 15, 20})), -1);
    EXPECT_FALSE(vlanbmp.has(10));
    EXPECT_TRUE(vlanbmp.has(20));

    sim::fail_call("bcmx_vlan_control_vlan_get", {.times = 1});
    EXPECT_EQ(set(Command::Vlans, no_interface, vlan_list({40})), -1) << "its control record cannot be read";
    EXPECT_FALSE(vlanbmp.has(40));
}

TEST_F(TwoChipSwitch, OnlyTheListDeleteTakesASubinterfaceVlan)
{
    ASSERT_EQ(bcm_dax_vlan_create(routed_port_vlan), 0);
    create_vlan(10);
    subvlan_bmp.add(10);

    sim::record_calls();
    EXPECT_EQ(bcm_dax_vlan_delete(10), 0);
    EXPECT_EQ(bcm_dax_vlan_delete(routed_port_vlan), 0);
    EXPECT_EQ(bcm_dax_vlan_delete(routed_port_vlan), -1);
    EXPECT_THAT(flushed_vlans(), ElementsAre(routed_port_vlan));
    EXPECT_FALSE(vlanbmp.has(routed_port_vlan));
    delete_vlan(10);
    EXPECT_EQ(sim::find_vlan(0, 10), nullptr);
}

TEST_F(StackedSwitch, TheUntaggedListChangesTaggingAndOtherDevicesAreSkipped)
{
    const VlanList vlans = vlan_list({10});
    create_vlan(10, {"eth2103", "cpu0"}, {"eth1102"});
    EXPECT_EQ(membership("eth1103", 10), "none");
    EXPECT_EQ(send_vlan_members(Entry::Set, vlans, {}, {"eth1101"}), 0);
    EXPECT_EQ(membership("eth1101", 10), "untagged");
    EXPECT_EQ(send_vlan_members(Entry::Del, vlans, {"eth1102"}, {"eth1101", "eth1102"}), 0);
    EXPECT_EQ(membership("eth1101", 10), "tagged");
    EXPECT_EQ(membership("eth1102", 10), "none");

    EXPECT_EQ(send_vlan_members(Entry::Set, vlans, {"eth1104", 0x7777U, "eth1105"}), -1);
    EXPECT_THAT(sim::take_console(), HasSubstr("bcm_dax_vlan_port_add, net dev is NULL!"));
    EXPECT_EQ(membership("eth1104", 10), "tagged");
    EXPECT_EQ(membership("eth1105", 10), "none");
    EXPECT_EQ(send_vlan_members(Entry::Set, vlan_list({11}), {"eth1101"}), -1);
}

TEST_F(TwoChipSwitch, APortJoinsAllVlansOnItsOwnChipOnly)
{
    create_vlan(10);
    ASSERT_EQ(bcm_dax_vlan_create(routed_port_vlan), 0);
    ASSERT_EQ(bcm_dax_all_vlan_port_add(device("eth1125"), Tagging::Tagged), 0);
    for (const u32 vlan : {1U, 10U, routed_port_vlan})
        EXPECT_EQ(membership("eth1125", vlan), "tagged");
    EXPECT_FALSE(sim::find_vlan(0, 10)->members[chip_port("eth1125").port]);
}

TEST_F(StackedSwitch, AnEgressExclusionLetsFramesInButNotOut)
{
    create_vlan(10, {"eth1101", "eth1102"});
    remove_from_vlan(10, {stack_port});
    EXPECT_EQ(set(Command::VlanEgressExclude, "eth2101", 10), 0);
    ASSERT_EQ(set(Command::VlanEgressExclude, "eth1102", 10), 0);
    EXPECT_THAT(receive("eth1101", flood_in(10)).out, IsEmpty());
    EXPECT_THAT(receive("eth1102", flood_in(10)).out, ElementsAre("eth1101"));
    ASSERT_EQ(del(Command::VlanEgressExclude, "eth1102", 10), 0);
    EXPECT_THAT(receive("eth1101", flood_in(10)).out, ElementsAre("eth1102"));

    EXPECT_EQ(set(Command::VlanEgressExclude, "eth1102", 11), BCM_E_NOT_FOUND);
    EXPECT_EQ(set(Command::VlanEgressExclude, no_interface, 10), -1);
}

TEST_F(TwoChipSwitch, SwitchingLearningOffFlushesTheVlan)
{
    const auto learn = [](u32 mode) { return set(Command::VlanLearn, no_interface, VlanLearnRequest{10, mode}); };
    const auto reply_to_host = [] {
        receive("eth1101", flood_in(10));
        return receive("eth1102", ethernet(host_mac, peer_mac).tag(10).type(0x88b5)).out;
    };
    bring_up({"eth1101", "eth1102", "eth1103"});
    create_vlan(10, {"eth1101", "eth1102", "eth1103"});
    EXPECT_THAT(reply_to_host(), ElementsAre("eth1101"));

    sim::record_calls();
    ASSERT_EQ(learn(kel_disabled), 0);
    EXPECT_THAT(reply_to_host(), ElementsAre("eth1101", "eth1103"));
    EXPECT_EQ(sim::find_vlan(1, 10)->control.flags, BCM_VLAN_LEARN_DISABLE);
    ASSERT_EQ(learn(kel_enabled), 0);
    sim::fail_call("bcm_vlan_control_vlan_get");
    EXPECT_EQ(learn(kel_disabled), -1);

    EXPECT_EQ(sim::find_vlan(1, 10)->control, (bcm_vlan_control_vlan_t{.forwarding_vlan = 10, .ingress_if = 10}));
    EXPECT_THAT(flushed_vlans(), ElementsAre(10));
}

TEST_F(StackedSwitch, TheMadVlanLeavesOutTheLocalStackingPorts)
{
    const auto detect = [](u32 mode) { return set(Command::MadVlan, no_interface, MadVlanRequest{10, mode}); };
    device("eth2101").ifflags |= IFF_KIND_STACK;
    device("eth2102").ifflags |= IFF_KIND_STACK;
    create_vlan(10, {}, {"eth1101"});

    sim::fail_call("bcm_vlan_port_remove", {.times = 1});
    EXPECT_EQ(detect(kel_enabled), 0) << "KEL is not told of a failure";
    EXPECT_EQ(detect(kel_enabled), 0);
    EXPECT_EQ(membership(stack_port, 10), "none");
    EXPECT_EQ(detect(kel_disabled), 0);
    EXPECT_EQ(membership(stack_port, 10), "tagged");
    EXPECT_EQ(detect(kel_disabled), 0);
    EXPECT_EQ(membership(stack_port, 10), "tagged") << "a member stays one";
    EXPECT_EQ(membership("eth1101", 10), "untagged");
    EXPECT_EQ(membership("eth1102", 10), "none");
}

TEST_F(Switch, VlanStartUpEndsAtThePortThatFails)
{
    sim::fail_call("bcm_port_vlan_member_set", {.skip = 1, .times = 1});
    sim::start_box(family1_board);
    EXPECT_THAT(sim::take_console(), testing::ContainsRegex("bcm_dax_vlan_init[^\n]*FAIL"));

    const auto translates = [](std::string_view name, int direction) {
        const auto [unit, port] = chip_port(name);
        return sim::vlan_state[unit].port_controls.get({port, direction}) == 1;
    };
    EXPECT_TRUE(translates("eth1101", BCM_VLAN_PORT_TRANSLATE_INGRESS));
    EXPECT_TRUE(translates("eth1102", BCM_VLAN_PORT_TRANSLATE_EGRESS));
    EXPECT_FALSE(translates("eth1103", BCM_VLAN_PORT_TRANSLATE_INGRESS));
}

TEST_F(TwoChipSwitch, RequestsWithoutARecordChangeNothing)
{
    const Baseline before;
    // A private VLAN port without a record is left as it is.
    const std::tuple<Entry, Command, const char*, int> rows[] = {
        {Entry::Set, Command::MacVlan, "", -1},
        {Entry::Del, Command::MacVlan, "", -1},
        {Entry::Set, Command::SubnetVlan, "", -1},
        {Entry::Del, Command::SubnetVlan, "", -1},
        {Entry::Set, Command::ProtocolVlan, "", -1},
        {Entry::Del, Command::ProtocolVlan, "", -1},
        {Entry::Set, Command::PrivateVlanPort, "eth1101", 0},
        {Entry::Del, Command::PrivateVlanPort, "eth1101", 0},
        {Entry::Set, Command::VlanProtectedPorts, "", -1},
        {Entry::Del, Command::VlanProtectedPorts, "", -1},
        {Entry::Set, Command::Qinq, "eth1101", -1},
        {Entry::Del, Command::Qinq, "eth1101", -1},
        {Entry::Set, Command::QinqCos, "eth1101", -1},
        {Entry::Del, Command::QinqCos, "eth1101", -1},
        {Entry::Set, Command::VlanMappingIngress, "eth1101", -1},
        {Entry::Set, Command::VlanMappingCos, "eth1101", -1},
        {Entry::Set, Command::QinqBothIngress, "eth1101", -1},
        {Entry::Set, Command::VlanMappingBothEgress, "eth1101", -1},
        {Entry::Set, Command::Nto1Vlan, "eth1101", -1},
        {Entry::Set, Command::Nto1VlanAcl, "", -1},
        {Entry::Set, Command::QinqEthertype, "", -1},
        {Entry::Del, Command::VlanMappingIngress, "eth1101", -1},
        {Entry::Del, Command::VlanMappingCos, "eth1101", -1},
        {Entry::Del, Command::QinqBothEgress, "eth1101", -1},
        {Entry::Del, Command::VlanMappingBothIngress, "eth1101", -1},
        {Entry::Del, Command::Nto1Vlan, "eth1101", -1},
        {Entry::Del, Command::Nto1VlanAcl, "", -1},
        {Entry::Del, Command::QinqEthertype, "", -1},
    };
    for (const auto& [entry, command, name, answer] : rows) {
        const Interface interface = *name != 0 ? Interface(name) : no_interface;
        EXPECT_EQ(send_command(entry, command, interface, {}), answer) << std::hex << number_of(command);
    }
    before.expect_restored();
}

TEST_F(TwoChipSwitch, VlanCommandsLeaveNothingBehind)
{
    const VlanList vlans = vlan_list({10, 20});
    const auto delete_vlans = [&] {
        for (const u32 vlan : vlans)
            del(Command::Vlans, no_interface, vlan_list({vlan}));
        sim::advance(2 * flush_spacing);
    };
    sweep(
        [&] {
            return set(Command::Vlans, no_interface, vlans) ||
                   send_vlan_members(Entry::Set, vlans, {"eth1101", "eth1125"}, {"eth1125"}) ||
                   set(Command::VlanLearn, no_interface, VlanLearnRequest{10, kel_disabled}) ||
                   send_vlan_members(Entry::Del, vlans, {"eth1101"}, {"eth1125"}) ||
                   del(Command::Vlans, no_interface, vlans);
        },
        delete_vlans);
}

} // namespace
} // namespace dax::test
