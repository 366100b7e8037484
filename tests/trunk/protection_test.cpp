/*
 * Turns port isolation on and off with configuration commands and judges it by where a simulated
 * broadcast goes. A typical case sets protection, compares the front ports reached, then lifts
 * part of it and compares again. Looks into the simulated chip tables cover what a broadcast does
 * not show. Protection works between pairs of protected ports or groups, while the passive
 * commands block one side on its own.
 */
#include "sim/kel/interface.h"
#include "sim/sdk/port_mask.h"
#include "tests/support/groups.h"
#include "tests/support/macs.h"
#include "tests/support/stacked_switch.h"

namespace dax::test {
namespace {

class Isolation : public StackedSwitch {
protected:
    void SetUp() override
    {
        StackedSwitch::SetUp();
        // The reach checks leave eth1103 unprotected: finding it in a result proves that the frame
        // was flooded at all.
        bring_up({"eth1103"});
        sim::create_vlan_interface(10); // the walks must pass a device without a record
    }

    // The front ports that a broadcast reaches.
    static std::multiset<std::string> reach_of(std::string_view port)
    {
        // A multiset keeps repeats, so a port that got the frame twice would fail the comparison.
        // The stacking port is dropped because broadcasts also go to other members.
        auto out = announce(port, station(1)).out;
        out.erase(stack_port);
        return out;
    }

    static int protect(Interface interface, u32 enable = kel_enabled)
    {
        return set(Command::PortProtect, interface, enable);
    }

    // One request has two slots, so a block can move from one group to another in a single
    // command.
    static int set_passive(Interface first, u32 first_flag, Interface second = no_interface, u32 second_flag = 0)
    {
        return set(Command::GroupPassive, no_interface,
                   PassiveRequest{{first.ifindex, first_flag}, {second.ifindex, second_flag}});
    }
};

TEST_F(Isolation, ProtectedPortsReachAllButEachOther)
{
    // A known address on eth1125 lets the case try unicast too, which must be dropped although its
    // exit is known.
    ASSERT_EQ(add_mac(station(2), 1, "eth1125"), 0);
    const Baseline before;
    for (const char* port : {"eth1101", "eth1125", "eth1102"})
        ASSERT_EQ(protect(port), 0);
    for (const char* port : {"eth1101", "eth1125", "eth1102"})
        EXPECT_THAT(reach_of(port), ElementsAre("eth1103")) << port;
    EXPECT_THAT(reach_of("eth1103"), ElementsAre("eth1101", "eth1102", "eth1125"));
    EXPECT_EQ(receive("eth1101", ethernet(station(2)).type(0x88b5)), dropped());

    // Repeating a setting already in force succeeds without touching the chips.
    sim::record_calls();
    EXPECT_EQ(protect("eth1101"), 0);
    EXPECT_THAT(sim::recorded_calls("bcm"), IsEmpty());

    ASSERT_EQ(protect("eth1101", 0), 0);
    EXPECT_THAT(reach_of("eth1101"), ElementsAre("eth1102", "eth1103", "eth1125"));
    EXPECT_THAT(reach_of("eth1125"), ElementsAre("eth1101", "eth1103"));
    // eth1102 is still protected after this, yet the chips must look as they did before the first
    // request: blocks exist between pairs, so a lone protected port needs none.
    ASSERT_EQ(protect("eth1125", kel_disabled), 0);
    before.expect_restored({.tables = {"L2 address"}});
}

TEST_F(Isolation, AnotherMembersProtectedPortDoesNotReachOursWhicheverCameFirst)
{
    const auto reach_of_remote = [] {
        const auto [unit, port] = chip_port(stack_port);
        const sim::StackHeader header{.source = module_port("eth2101")};
        return sim::outcome_of(sim::receive(unit, port, ethernet(broadcast).tag(1).type(0x88b5), header)).out;
    };
    // eth1125 comes before the remote port and eth1101 after it, so both orders are covered.
    for (const char* port : {"eth1125", "eth2101", "eth1101"})
        ASSERT_EQ(protect(port), 0);
    EXPECT_THAT(reach_of_remote(), ElementsAre("eth1102", "eth1103"));
    ASSERT_EQ(protect("eth2101", 0), 0);
    EXPECT_EQ(reach_of_remote().size(), 4U);
}

TEST_F(Isolation, AProtectedGroupIsCutOffFromProtectedPortsAndGroups)
{
    create_group(1, {"eth1101"});
    create_group(2, {"eth1125"});
    for (const char* name : {"eth1102", "ag1", "ag2"})
        ASSERT_EQ(protect(name), 0);
    for (const char* port : {"eth1101", "eth1125", "eth1102"})
        EXPECT_THAT(reach_of(port), ElementsAre("eth1103")) << port;

    ASSERT_EQ(protect("ag2", 0), 0);
    EXPECT_THAT(reach_of("eth1125"), ElementsAre("eth1101", "eth1102", "eth1103"));
    EXPECT_THAT(reach_of("eth1101"), ElementsAre("eth1103", "eth1125"));
    EXPECT_THAT(reach_of("eth1102"), ElementsAre("eth1103", "eth1125"));
}

TEST_F(Isolation, AGroupsFirstMemberIsProtectedAndALaterOneOnRequest)
{
    const net_device& group = create_group(1);
    ASSERT_EQ(protect("eth1102"), 0);
    // The group has no members yet. It keeps the setting, and eth1101 is cut off from eth1102 once
    // it joins.
    ASSERT_EQ(protect(group), 0);
    join_group(group, "eth1101");
    EXPECT_THAT(reach_of("eth1102"), ElementsAre("eth1103", "eth1125"));

    join_group(group, "eth1125");
    ASSERT_EQ(select_members(group, {"eth1125", "eth1104"}), 0);
    ASSERT_EQ(bcm_dax_ag_port_protect_memb_chg_set(group.ifindex, 1, ifindex_of("eth1125"), true), 0);
    const auto is_masked = [] {
        // Masks are kept per source port on the chip of the exit port, hence unit 1 for eth1125
        // and its bit in the mask of eth1102.
        return sim::port_mask_state[1].masked.get(module_port("eth1102"))[chip_port("eth1125").port];
    };
    EXPECT_TRUE(is_masked());
    ASSERT_EQ(bcm_dax_ag_port_protect_memb_chg_set(group.ifindex, 1, ifindex_of("eth1125"), false), 0);
    EXPECT_FALSE(is_masked());
    EXPECT_EQ(bcm_dax_ag_port_protect_memb_chg_set(group.ifindex, 1, 0x7777, true), -1);
}

TEST_F(Isolation, AnyFailedCallLeavesAPortUnprotected)
{
    ASSERT_EQ(protect("eth1102"), 0);
    ASSERT_EQ(protect("eth1125"), 0);
    for (const char* call :
         {"bcmx_port_egress_get", "bcmx_port_egress_set", "bcm_port_egress_get", "bcm_port_egress_set"}) {
        sim::fail_call(call, {.times = 1});
        EXPECT_EQ(protect("eth1101"), -1) << call;
        // The record must go back as well: a repeated setting succeeds without chip calls, so a
        // stale kel_enabled would turn the next round's -1 into 0.
        EXPECT_EQ(record_of("eth1101").protect.protect_en, kel_disabled);
    }
    EXPECT_EQ(protect("vlan10"), -1);
    EXPECT_EQ(bcm_dax_ag_port_protect_set(&device("eth1101"), kel_enabled), -1);

    const net_device& group = create_group(1, {"eth1103"});
    sweep([&] { return protect(group); }, [&] { protect(group, 0); });
}

TEST_F(Isolation, APassiveGroupStaysBlockedWhileAnotherIsReleased)
{
    create_group(1, {"eth1101"});
    create_group(2, {"eth1102"});
    ASSERT_EQ(set_passive("ag2", kel_enabled), 0);
    EXPECT_EQ(announce("eth1102", station(1)), dropped());
    EXPECT_THAT(reach_of("eth1103"), ElementsAre("eth1101", "eth1125"));

    ASSERT_EQ(set_passive("ag2", kel_disabled, "ag1", kel_enabled), 0);
    // ag1 is now blocked in both directions: eth1102 does not reach eth1101, and eth1101 reaches
    // nothing.
    EXPECT_THAT(reach_of("eth1102"), ElementsAre("eth1103", "eth1125"));
    EXPECT_THAT(reach_of("eth1101"), IsEmpty());

    ASSERT_EQ(set_passive(create_group(3), kel_enabled, "ag1", kel_disabled), 0);
    EXPECT_THAT(reach_of("eth1101"), ElementsAre("eth1102", "eth1103", "eth1125"));

    EXPECT_EQ(set_passive(0x7777U, kel_enabled), -1);
    EXPECT_EQ(set_passive(no_interface, 0, "vlan10", kel_enabled), -1);
    EXPECT_EQ(bcm_dax_port_passive(nullptr), -1);
    sweep([] { return set_passive("ag1", kel_enabled); }, [] { set_passive("ag1", kel_disabled); });
}

TEST_F(Isolation, APassivePortFloodsNothingAndKeepsTwoBlocksAfterwards)
{
    ASSERT_EQ(del(Command::PortPassive, "eth1101", 2), 0);
    EXPECT_EQ(announce("eth1101", station(1)), dropped());
    // Unlike a member of a passive group, a passive port still receives what others flood.
    EXPECT_THAT(reach_of("eth1102"), ElementsAre("eth1101", "eth1103", "eth1125"));

    ASSERT_EQ(del(Command::PortPassive, "eth1101", 0), 0);
    EXPECT_THAT(reach_of("eth1101"), ElementsAre("eth1102", "eth1103", "eth1125"));
    const int port = chip_port("eth1101").port;
    // The release leaves the entries towards port 0 and towards the port itself in place, so the
    // next baseline is taken only afterwards.
    EXPECT_EQ(std::pair(sim::flood_block(0, port, 0), sim::flood_block(0, port, port)), std::pair(0x47U, 0x47U));

    const Baseline before;
    EXPECT_EQ(del(Command::PortPassive, "eth2102", 1), 0);
    before.expect_restored();
}

} // namespace
} // namespace dax::test
