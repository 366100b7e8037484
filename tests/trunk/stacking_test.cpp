/*
 * Exercises the links over which chips and stack members reach each other: the trunk that joins
 * two chips at load, and the stacking ports, stack trunks and routes set up by command. The setup
 * turns ports into stacking ports first, then a trunk gathers them and a route names the port
 * through which a member is reached. Cases compare chip tables, the exits of frames and the
 * driver's own records, and some undo the setup and compare with a baseline. Trunk numbers and
 * routes differ between one chip and two, so both are run.
 */
#include "bcm_dax/protocol/protocol.h"
#include "sim/kel/cage.h"
#include "sim/sdk/port_mode.h"
#include "sim/sdk/stack.h"
#include "sim/sdk/trunk.h"
#include "tests/support/groups.h"
#include "tests/support/macs.h"
#include "tests/support/stacked_switch.h"

namespace dax::test {
namespace {

using testing::AllOf;
using testing::AnyOf;

int set_encap(Interface port, PortEncap mode)
{
    return set(Command::PortEncapsulation, port, mode);
}

// The list replaces the members instead of adding to them, and an empty one takes the trunk off
// the chip.
int set_stack_trunk(u32 tgid, Interface trunk, const Interfaces& members)
{
    return set(Command::StackTrunk, no_interface, trunk_request(tgid, trunk, members));
}

int set_stack_share_mode(u32 tgid, Interface trunk, u32 mode)
{
    return set(Command::StackTrunkMode, no_interface, TrunkModeRequest{tgid, trunk.ifindex, mode});
}

int set_route(Interface port, u32 member)
{
    return set(Command::StackTopology, no_interface, StackTopologyRequest{port.ifindex, member});
}

// eth1149 and eth1150 are stacking ports on unit 1, and "is1-1" is a stack trunk without members.
class Stacking : public TwoChipSwitch {
protected:
    void SetUp() override
    {
        TwoChipSwitch::SetUp();
        ASSERT_EQ(set(Command::PortDevice, no_interface, RemoteMemberRequest{.member = 2}), 0);
        ASSERT_EQ(request_group("is1-1"), 0);
        for (const char* port : {"eth1149", "eth1150"})
            ASSERT_EQ(set_encap(port, PortEncap::Stacking), 0);
    }
};

TEST_F(TwoChipSwitch, TheChipsAreJoinedByOneTrunkAtLoad)
{
    // Each row is a unit, its port on the link and the module at the other end: unit 0 reaches
    // module 11 through port 27, and unit 1 reaches module 1 through port 29.
    for (const auto& [unit, port, other_module] : {std::tuple(0, 27, 11), {1, 29, 1}}) {
        EXPECT_EQ(sim::find_trunk(unit, 128)->members.size(), 2U);
        EXPECT_EQ(sim::stack_state[unit].encapsulations.get(port), BCM_ENCAP_HIGIG2);
        EXPECT_EQ(sim::stack_state[unit].port_flags.get(port), 10U);
        EXPECT_EQ(sim::port_mode(unit, port).speed, 13000);
        EXPECT_EQ(*sim::stack_state[unit].module_routes.find(other_module), port);
    }
    EXPECT_EQ(encap_mode_set(hg_code_higig), 0);
    EXPECT_EQ(sim::stack_state[1].encapsulations.get(29), BCM_ENCAP_HIGIG);
}

TEST_F(Switch, AChipLinkThatCannotBeSetUpFailsItsStepOnly)
{
    // The failure must be armed before the box starts, since the link is set up during load. The
    // -4 in the console is BCM_E_PARAM.
    sim::fail_call("bcm_port_autoneg_set", {.status = BCM_E_PARAM, .times = 1});
    sim::start_box(family1_board);
    EXPECT_THAT(sim::take_console(), HasSubstr("bcm_esw_port_autoneg_set error, rv = -4"));
    EXPECT_FALSE(sim::trunk_exists(0, 128));
    EXPECT_EQ(set(Command::Shutdown, "eth1101", 0), 0);
}

TEST_F(Stacking, AnotherMembersStationsAreReachedFromBothChips)
{
    bring_up({"eth1101", "eth1125", "eth1149", "eth1150"});
    ASSERT_EQ(set_stack_trunk(128, "is1-1", {"eth1149", "eth1150"}), 0);
    // Both ports are in the trunk, but the route names eth1150 alone, so frames to known stations
    // leave by that port from either chip.
    ASSERT_EQ(set_route("eth1150", 2), 0);
    EXPECT_EQ(sys_info.stack_port_ifindex[2], ifindex_of("eth1150"));

    for (const char* remote : {"eth2101", "eth2130"}) {
        ASSERT_EQ(add_mac(station(1), 1, remote), 0);
        for (const char* local : {"eth1101", "eth1125"}) {
            const auto [unit, port] = chip_port(local);
            const sim::Fate fate = sim::receive(unit, port, ethernet(station(1)).type(0x88b5));
            ASSERT_THAT(fate.exit_ports(), ElementsAre(chip_port("eth1150"))) << local << " to " << remote;
            EXPECT_EQ(fate.exits[0].header->destination.module, static_cast<int>(record_of(remote).swi_modid));
        }
    }
    // A broadcast takes one trunk member, not both. Which one is left to the chip, so either name
    // is accepted.
    EXPECT_THAT(announce("eth1101", station(2)).out, ElementsAre("eth1125", AnyOf("eth1149", "eth1150")));
}

TEST_F(Stacking, AStackTrunkNeverTouchesTheLinkBetweenTheChips)
{
    const Baseline before;
    const sim::TrunkEntry chip_link = *sim::find_trunk(1, 128);
    // No trunk exists yet, so the mode is only remembered: the chip stays as it was, and the 5
    // shows up once the members are set.
    ASSERT_EQ(set_stack_share_mode(128, "is1-1", 5), 0);
    before.expect_restored();

    ASSERT_EQ(set_stack_trunk(128, "is1-1", {"eth1150", "eth1149"}), 0);
    // Commands call this trunk 128, and the port record keeps that number. On unit 1, however, 128
    // is the link between the chips, so the chip entry is 129.
    EXPECT_EQ(sim::find_trunk(1, 129)->info.psc, 5);
    EXPECT_EQ(record_of("eth1149").trunk_id, 128U);
    u32 first = 0;
    EXPECT_EQ(bcm_dax_get_apindex_by_agindex(ifindex_of("is1-1"), &first), 0);
    EXPECT_EQ(first, ifindex_of("eth1150"));

    EXPECT_EQ(set_stack_share_mode(128, "is1-1", 6), 0);
    EXPECT_EQ(set_stack_share_mode(128, "is1-1", 0), 0);
    EXPECT_EQ(set_stack_share_mode(128, "is1-1", 7), -1);
    EXPECT_EQ(set_stack_share_mode(127, "is1-1", 1), -1);
    EXPECT_EQ(sim::find_trunk(1, 129)->info.psc, 0);
    // Setting the members writes the mode anew: after mode 0 it comes out as 3, whereas the mode
    // command itself wrote 0.
    ASSERT_EQ(set_stack_trunk(128, "is1-1", {"eth1149"}), 0);
    EXPECT_EQ(sim::find_trunk(1, 129)->info.psc, 3);
    EXPECT_EQ(*sim::find_trunk(1, 128), chip_link);

    ASSERT_EQ(set_stack_trunk(128, "is1-1", {}), 0);
    EXPECT_EQ(bcm_dax_get_apindex_by_agindex(ifindex_of("is1-1"), &first), -1);
    before.expect_restored();
}

TEST_F(Stacking, AStackTrunkKeepsToOneChip)
{
    const auto may_join = [](const char* port) {
        // The last field starts at 7, so an answer of 0 or 1 cannot be a leftover of the query.
        const StackMemberQuery query{ifindex_of(port), ifindex_of("is1-1"), 7};
        return answer_to(Command::StackMemberValid, no_interface, query).valid;
    };
    EXPECT_EQ(may_join("eth1151"), 1U);
    ASSERT_EQ(send_group_member("is1-1", "eth1149", true), 0);
    // eth1149 fixes the chip of the trunk. eth1150 shares it, but eth1151 does not and is now
    // refused, although it was welcome while the trunk was empty.
    EXPECT_EQ(std::pair(may_join("eth1150"), may_join("eth1151")), std::pair(1U, 0U));

    ASSERT_EQ(set_encap("eth1151", PortEncap::Stacking), 0);
    ASSERT_EQ(set_stack_trunk(129, "is1-1", {"eth1149"}), 0);
    EXPECT_EQ(set_stack_trunk(129, "is1-1", {"eth1149", "eth1151"}), -1);
    EXPECT_THAT(sim::take_console(), HasSubstr("ERROR: stack port not in the same unit chip"));
    // The old member is gone too: a list refused for its chips leaves the trunk without members,
    // not with those it had.
    EXPECT_THAT(sim::find_trunk(1, 129)->members, IsEmpty());
}

TEST_F(Stacking, BadRequestsChangeNothing)
{
    const Baseline before;
    const SysInfo info_before = sys_info;
    for (const u32 tgid : {127, 130})
        EXPECT_EQ(set_stack_trunk(tgid, "is1-1", {"eth1149"}), -1);
    EXPECT_EQ(set_stack_trunk(128, 0x7777U, {"eth1149"}), -1);
    EXPECT_EQ(set_stack_trunk(128, "is1-1", {"swi_up0"}), -1);
    // -1U wraps to the largest u32, so the range check must hold for huge values as well as for
    // 20.
    for (const u32 member : {20U, -1U})
        EXPECT_EQ(set_route("eth1149", member), -1);
    log_everything();
    sim::take_console();
    EXPECT_EQ(set_route(no_interface, 2), -1);
    EXPECT_THAT(sim::take_console(), AllOf(HasSubstr("param error"), Not(HasSubstr("KEL UNIT"))))
        << "refused before the stacking port is looked for";
    EXPECT_EQ(set_route("swi_up0", 2), -1);
    EXPECT_EQ(set_encap(no_interface, PortEncap::Stacking), -1);
    // A link between the chips stays one, and a stack trunk may be told what it is.
    EXPECT_EQ(set_encap("higig1", PortEncap::Ethernet), -1);
    EXPECT_TRUE(is_stacking(device("higig1")));
    EXPECT_EQ(set_encap("is1-1", PortEncap::Stacking), 0);
    EXPECT_EQ(memcmp(&sys_info, &info_before, sizeof(SysInfo)), 0);
    before.expect_restored();
}

TEST_F(Stacking, FailedCommandsCanBeTakenBack)
{
    sweep(
        [] {
            return set_stack_trunk(128, "is1-1", {"eth1149", "eth1150"});
        },
        [] { set_stack_trunk(128, "is1-1", {}); });
    // No command here takes a route back, so the undo is empty and the route table is named to the
    // sweep.
    sweep([] { return set_route("eth1149", 2); }, [] {}, {.tables = {"module route"}});
    sweep([] { return set_encap("eth1101", PortEncap::Stacking); }, [] { set_encap("eth1101", PortEncap::Ethernet); },
          {.tables = {"port control"}});
}

TEST_F(OneChipSwitch, OneChipHasBothStackTrunksAndOneRouteForAMember)
{
    for (const auto& [tgid, name, port] : {std::tuple(128, "is1-1", "eth1125"), {129, "is1-2", "eth1126"}}) {
        ASSERT_EQ(request_group(name), 0);
        ASSERT_EQ(set_encap(port, PortEncap::Stacking), 0);
        // A single chip has no link that occupies 128, so both numbers are used on the chip
        // unchanged.
        ASSERT_EQ(set_stack_trunk(tgid, name, {port}), 0);
        EXPECT_EQ(sim::find_trunk(0, tgid)->members.size(), 1U);
    }
    ASSERT_EQ(set_route("eth1126", 3), 0);
    ASSERT_EQ(sim::stack_state[0].module_routes.size(), 1U);
    // The shift binds tighter than the bitwise or, so the value is 67108864 + 27 = 67108891.
    EXPECT_EQ(*sim::stack_state[0].module_routes.find(3), 1 << 26 | 27);

    // Even an empty query is answered with 1: members of a trunk cannot lie on different chips
    // here.
    EXPECT_EQ(answer_to(Command::StackMemberValid, no_interface, StackMemberQuery{}).valid, 1U);
    EXPECT_EQ(answer_to(Command::PortStackSupport, "eth1127"), 1U);
    EXPECT_EQ(answer_to(Command::PortStackSupport, "eth1101", 7U), 0U);
    EXPECT_EQ(encap_mode_set(hg_code_higig), 0);
    EXPECT_THAT(sim::take_console(), HasSubstr("This device have no HG port!"));
}

TEST_F(OneChipSwitch, AStackingPortCarriesEveryVlanAndNoPortRules)
{
    bring_up({"eth1101", "eth1102"});
    create_vlan(10, {"eth1102"});
    // The lowest bit of the first address byte marks a group address, which is not valid as a
    // source. The rule enabled on both ports drops such frames.
    const Frame from_a_group = ethernet(broadcast, "01:00:00:00:00:01").type(0x88b5);
    ASSERT_EQ(bcm_lom_protocol_enable_set(Protocol::GroupSource, ifindex_of("eth1101"), true), 0);
    ASSERT_EQ(bcm_lom_protocol_enable_set(Protocol::GroupSource, ifindex_of("eth1102"), true), 0);
    ASSERT_EQ(receive("eth1101", from_a_group), dropped());

    const auto [unit, chip_number] = chip_port("eth1101");
    ASSERT_EQ(set_encap("eth1101", PortEncap::Stacking), 0);
    EXPECT_EQ(port_control("eth1101", 18), 0);
    EXPECT_EQ(sim::stack_state[unit].port_flags.get(chip_number), BCM_STK_STACKING_PORT);
    // eth1101 was not added to VLAN 10, so its copy of the frame shows that a stacking port
    // carries VLANs without being made a member.
    EXPECT_THAT(announce("eth1102", station(1), 10).out, ElementsAre("eth1101"));
    EXPECT_THAT(receive("eth1101", from_a_group).out, ElementsAre("eth1102"));

    // Changes made while the port is stacking do not outlast it: the frame limit of 1518 set here
    // is 12288 after the return to Ethernet.
    ASSERT_EQ(user_ioctl(Command::PortStpState, "eth1101", kel_disabled), 0);
    ASSERT_EQ(set(Command::FrameMax, "eth1101", 1518U), 0);
    ASSERT_EQ(set_encap("eth1101", PortEncap::Ethernet), 0);
    EXPECT_EQ(device("eth1101").ifflags, 0x449U);
    EXPECT_EQ(sim::stack_state[unit].port_flags.get(chip_number), 0U);
    EXPECT_EQ(sim::port_mode(unit, chip_number).frame_max, 12288) << "a gigabit port gets the default back";
    EXPECT_EQ(port_control("eth1101", 18), 1);
    EXPECT_EQ(receive("eth1101", from_a_group), dropped());
    const Frame flooded = ethernet(broadcast).type(0x88b5);
    EXPECT_THAT(sim::receive(0, chip_port("eth1102").port, flooded).exits,
                ElementsAre(sim::Exit{chip_port("eth1101"), flooded}));
}

TEST_F(Stacking, OtherModesAndOtherMembersPortsLeaveTheChipAlone)
{
    bring_up({"eth1151"});
    sim::record_calls();
    // A port of another member changes in its record alone. The call list checked below must hold
    // no encapsulation call for it, nor for the local port set to mode 2.
    ASSERT_EQ(set_encap("eth2101", PortEncap::Stacking), 0);
    EXPECT_TRUE(is_stacking(device("eth2101")));
    ASSERT_EQ(set_encap("eth2101", PortEncap{2}), 0);
    EXPECT_FALSE(is_stacking(device("eth2101")));

    ASSERT_EQ(set_encap("eth1151", PortEncap{2}), 0);
    EXPECT_THAT(sim::recorded_calls("bcm_port_encap_set"), IsEmpty());
    EXPECT_EQ(sim::events(KEL_HW_EVENT_PORT_MEDIA).size(), 1U) << "the module is looked at again";
    sim::clear_events();
    ASSERT_EQ(set_encap("eth1152", PortEncap{2}), 0);
    EXPECT_THAT(sim::events(KEL_HW_EVENT_PORT_MEDIA), IsEmpty()) << "an empty cage has none";
}

TEST_F(OneChipSwitch, RegisteredHandlersHearOfEachChangeOnce)
{
    // Static storage lets the lambdas use the string without capturing it.
    static std::string heard;
    const EncapChangeHandler first = [](net_device& dev, PortEncap) { heard += dev.name; };
    const EncapChangeHandler second = [](net_device&, PortEncap mode) {
        heard += mode == PortEncap::Stacking ? "+" : "-";
    };
    for (const EncapChangeHandler handler : {first, second, first})
        ASSERT_EQ(bcm_dax_port_encap_change_register(handler), 0);
    set_encap("eth1125", PortEncap::Stacking);
    EXPECT_EQ(bcm_dax_port_encap_change_unregister(first), 0);
    EXPECT_EQ(bcm_dax_port_encap_change_unregister(first), 0);
    set_encap("eth1125", PortEncap::Ethernet);
    // Stacking adds "eth1125" from the first handler and "+" from the second. With the first
    // removed, Ethernet adds only "-". Had the double registration counted, the name would appear
    // again after the "+".
    EXPECT_EQ(heard, "eth1125+-");

    sim::fail_call("KEL_Malloc");
    EXPECT_EQ(bcm_dax_port_encap_change_register(first), -1);
}

} // namespace
} // namespace dax::test
