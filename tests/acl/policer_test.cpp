/*
 * Checks ACL policers against a simulated switch: a policer is configured under an id, rules then
 * name that id, and frames or the state of the simulated SDK show what came of it. The helpers in
 * the fixture class build the frames, the policers and the one-rule ACLs that the tests vary. A
 * rule refers to its policer by number alone, so the tests configure first and set the ACL
 * afterwards. Some tests also take a Baseline and expect the switch to return to it once the last
 * entry has gone.
 */
#include "tests/acl/acl_fixture.h"
#include "tests/support/groups.h"

namespace dax::test {
namespace {

class Policers : public AclSwitch {
protected:
    // 8 kbit/s and a burst of one kbyte: one frame of 1000 bytes a second.
    static AclPolicerCfg config(u32 id, AclPolicerType type = AclPolicerType::Shared)
    {
        AclPolicerCfg made{.id = id, .type = type, .mode = AclPolicerMode::Flow, .cir = 8, .cbs = 1};
        // Only red is given an action here; a test that wants more of green or yellow sets them on
        // the copy it gets back.
        made.red.flags = AclColourActions::drop;
        return made;
    }

    // Padding stops at 996 because the four bytes of the Ethernet checksum count as well: one
    // dropped frame shows up as 1000 bytes in the counters. A single frame thus uses up the burst,
    // and the next one finds too little left.
    static Frame big_frame(u16 port) { return ethernet().ipv4().udp(1000, port).pad_to(996); }
    // Takes the policer by value, so an id that the command writes back is lost. Tests that need
    // the new id call set() on a variable of their own.
    static int configure(AclPolicerCfg policer) { return set(Command::AclPolicer, no_interface, policer); }

    // The count() lets a test read afterwards what was dropped, and the port number keeps the
    // entries of several such ACLs apart.
    static HostAcl policed(u16 port, u32 policer)
    {
        return {"eth1101", {rule().match_l4_dst_port(port).police(policer).count()}};
    }
};

TEST_F(Policers, ASharedPolicerLimitsTwoRulesTogetherAndActsByColour)
{
    // The frames run through the colours in turn: the first empties the committed burst and is
    // green, the second uses the excess burst and is yellow, the third finds both empty and is
    // red. Ports 1 and 2 alternate, so the sequence only works out if both rules draw on one
    // policer.
    AclPolicerCfg two_rates = config(1);
    two_rates.mode = AclPolicerMode::ExcessRate;
    two_rates.ebs = 1;
    two_rates.yellow = {.flags = AclColourActions::set_dscp, .dscp = 10};
    ASSERT_EQ(configure(two_rates), 0);
    HostAcl first = policed(1, 1);
    HostAcl second = policed(2, 1);
    // Makes yellow visible from outside: such a frame gets DSCP 10, which this egress rule drops
    // on eth1102, so it comes out of eth1125 alone.
    HostAcl yellow_stays_in("eth1102", {rule()}, AclDirection::Egress);
    AclRuleRec& remarked = yellow_stays_in.rules[0];
    remarked.matching(AclMatchBit::Dscp, remarked.match.ulIpPri, 10).drop();
    for (HostAcl* acl : {&first, &second, &yellow_stays_in})
        ASSERT_EQ(acl->set(), 0);

    EXPECT_THAT(receive("eth1101", big_frame(1)).out, ElementsAre("eth1102", "eth1125"));
    EXPECT_THAT(receive("eth1101", big_frame(2)).out, ElementsAre("eth1125"));
    EXPECT_EQ(receive("eth1101", big_frame(1)), dropped());
    EXPECT_EQ(acl_counters(first.desc.acl_id).dropped_bytes.value(), 1000U);
    // One second at 8 kbit/s brings back 1000 bytes, enough for one more green frame.
    sim::advance(1s);
    EXPECT_THAT(receive("eth1101", big_frame(2)).out, ElementsAre("eth1102", "eth1125"));

    // Without set_colour in the flags the entry still carries a drop precedence for each colour.
    // The next test replaces 1, 2 and 3 with 3, 1 and 2.
    const sim::Rule entry = new_rules().at(0);
    EXPECT_EQ(entry.parameter(Action::GpDropPrecedence), 1U);
    EXPECT_EQ(entry.parameter(Action::YpDropPrecedence), 2U);
    EXPECT_EQ(entry.parameter(Action::RpDropPrecedence), 3U);
}

TEST_F(Policers, EachColourHasActionsOfItsOwn)
{
    constexpr u32 all = AclColourActions::drop | AclColourActions::set_dscp | AclColourActions::set_local_priority |
                        AclColourActions::set_cos | AclColourActions::set_colour;
    AclPolicerCfg policer = config(1);
    // After the flags come packet priority, DSCP, local priority and colour: green's 1, 2, 3, 3
    // end up in GpPrioPktNew, GpDscpNew, GpPrioIntNew and GpDropPrecedence. In each position the
    // three colours have different numbers, so a mix-up between them would be noticed.
    policer.green = {all, 1, 2, 3, 3};
    policer.yellow = {all, 4, 5, 6, 1};
    policer.red = {all, 7, 8, 9, 2};
    ASSERT_EQ(configure(policer), 0);
    ASSERT_EQ(policed(1, 1).set(), 0);
    const sim::Rule entry = new_rules().at(0);
    const std::pair<Action, u64> expected[] = {
        {Action::GpDrop, 0},           {Action::GpPrioPktNew, 1},     {Action::GpDscpNew, 2},
        {Action::GpPrioIntNew, 3},     {Action::GpDropPrecedence, 3}, {Action::YpDrop, 0},
        {Action::YpPrioPktNew, 4},     {Action::YpDscpNew, 5},        {Action::YpPrioIntNew, 6},
        {Action::YpDropPrecedence, 1}, {Action::RpDrop, 0},           {Action::RpPrioPktNew, 7},
        {Action::RpDscpNew, 8},        {Action::RpPrioIntNew, 9},     {Action::RpDropPrecedence, 2},
    };
    for (const auto& [action, parameter] : expected)
        EXPECT_EQ(entry.parameter(action), parameter) << static_cast<int>(action);
}

TEST_F(Policers, EachEntryHoldsItsPolicerOnceWhateverHappensToIt)
{
    for (const AclPolicerType type : {AclPolicerType::Shared, AclPolicerType::PerFlow}) {
        ASSERT_EQ(configure(config(1, type)), 0);
        // Taken after the configuration, so the state to return to has the policer but no entry
        // that uses it.
        const Baseline before;
        HostAcl first = policed(1, 1);
        HostAcl second = policed(2, 1);
        HostAcl third = policed(3, 1);
        // Setting an ACL a second time must not take the policer a second time, or the deletes
        // below would leave a use behind and the baseline would not come back.
        for (HostAcl* acl : {&first, &first, &second, &second})
            ASSERT_EQ(acl->set(), 0);
        // The third ACL fails on its way into the hardware and has to give back what it had taken
        // by then.
        sim::fail_call("bcm_field_entry_install", {.times = 1});
        EXPECT_EQ(third.set(), -1);
        ASSERT_EQ(first.del(), 0);
        ASSERT_EQ(third.set(), 0);
        // Only second and third are installed now. Shared, their entries hold the same policer;
        // per flow, each holds one of its own.
        EXPECT_EQ(new_rules().at(0).policers == new_rules().at(1).policers, type == AclPolicerType::Shared);
        ASSERT_EQ(second.del(), 0);
        ASSERT_EQ(third.del(), 0);
        before.expect_restored();
    }

    // A per-flow entry's policer stays its own, also once the policer is shared.
    ASSERT_EQ(configure(config(1, AclPolicerType::PerFlow)), 0);
    ASSERT_EQ(policed(1, 1).set(), 0);
    ASSERT_EQ(configure(config(1)), 0);
    ASSERT_EQ(policed(2, 1).set(), 0);
    ASSERT_EQ(configure(config(1, AclPolicerType::PerFlow)), 0);
    ASSERT_EQ(policed(3, 1).set(), 0);
    const std::vector<sim::Rule> entries = new_rules();
    EXPECT_NE(entries.at(0).policers, entries.at(1).policers);
    EXPECT_NE(entries.at(1).policers, entries.at(2).policers) << "and a shared one is not a per-flow entry's";
}

TEST_F(Policers, APolicerOutlivesItsConfigurationUntilItsLastEntryGoes)
{
    const Baseline before;
    ASSERT_EQ(configure(config(1)), 0);
    HostAcl first = policed(1, 1);
    HostAcl second = policed(2, 1);
    ASSERT_EQ(first.set(), 0);
    ASSERT_EQ(second.set(), 0);
    // Deleting the configuration succeeds while two entries still use the policer. The one in the
    // hardware has to keep its 8 kbit/s for as long as second is there.
    ASSERT_EQ(del(Command::AclPolicer, no_interface, config(1)), 0);
    ASSERT_EQ(first.del(), 0);
    EXPECT_EQ(sim::policer_config(1, new_rules(1).at(0).policers[0]).committed_kbps, 8U);
    ASSERT_EQ(second.del(), 0);
    before.expect_restored();
}

TEST_F(Policers, ASecondLevelPolicerBoundsTheSumOfItsFlows)
{
    // Each flow has a burst of its own, and both feed policer 2, whose burst is one frame as well.
    // The frame to port 1 uses that up, so the frame to port 2 is dropped although its own first
    // level is still full.
    ASSERT_EQ(configure(config(1, AclPolicerType::PerFlow)), 0);
    AclPolicerCfg second_level = config(2, AclPolicerType::SecondLevel);
    second_level.red = {AclColourActions::drop | AclColourActions::set_dscp, 0, 10};
    ASSERT_EQ(configure(second_level), 0);
    // The HostAcl ends with the lambda, but its entry stays in the switch; the frames below rely
    // on that.
    const auto set_flow = [](u16 port) {
        HostAcl acl = policed(port, 1);
        acl.rules[0].with(acl_action::CAR_HIERARCHY).action.hierarchical_policer_id = 2;
        return acl.set();
    };
    ASSERT_EQ(set_flow(1), 0);
    ASSERT_EQ(set_flow(2), 0);
    EXPECT_TRUE(passes(big_frame(1)));
    EXPECT_FALSE(passes(big_frame(2)));
    EXPECT_EQ(new_rules().at(0).parameter(Action::RpDscpNew), 10U) << "the colours are the second level's";
    HostAcl second_level_only = policed(4, 1);
    // Assigned, not added: this replaces the flags that policed() had set and leaves the second
    // level as the only action.
    second_level_only.rules[0].action.flags = acl_action::CAR_HIERARCHY;
    second_level_only.rules[0].action.hierarchical_policer_id = 2;
    ASSERT_EQ(second_level_only.set(), 0);
    EXPECT_FALSE(new_rules().back().has(Action::RpDscpNew)) << "colours come with the first level only";

    // The new setting itself is accepted; the refusal comes with the next rule that combines this
    // policer with the second level.
    ASSERT_EQ(configure({1, AclPolicerType::PerFlow, AclPolicerMode::PeakRate}), 0);
    EXPECT_EQ(set_flow(3), -1);
}

TEST_F(Policers, ModesBecomeTheSdksAndRatesStayWithinThePort)
{
    constexpr u32 port_limit = 1048576;
    // One row for each mode from 1 to 5. Bursts turn from kbytes into kbits: ebs 4 gives 32, pbs 6
    // gives 48, and cbs 2 gives the 16 expected below.
    const std::array<u32, 3> sdk_mode_rate_burst[] = {
        {1, 0, 0}, {0, 0, 32}, {3, port_limit, 48}, {4, port_limit, 32}, {8, port_limit, 32}};
    // All three rates lie above port_limit, so wherever a rate is expected, the limit comes out.
    AclPolicerCfg policer{
        .id = 1, .blind = 1, .cir = 2000000, .cbs = 2, .eir = 3000000, .ebs = 4, .pir = 4000000, .pbs = 6};
    HostAcl acl = policed(1, 1);
    acl.rules[0].action.policer_kind = 2;
    for (u32 mode = 1; mode <= 5; ++mode) {
        policer.mode = AclPolicerMode{mode};
        ASSERT_EQ(configure(policer), 0);
        ASSERT_EQ(acl.set(), 0);
        const auto [sdk_mode, rate, burst] = sdk_mode_rate_burst[mode - 1];
        EXPECT_EQ(sim::policer_config(1, new_rules(1).at(0).policers[0]),
                  (bcm_policer_config_t{0x14, bcm_policer_mode_t{sdk_mode}, port_limit, 0, 16, rate, 0, burst}));
        ASSERT_EQ(acl.del(), 0);
    }
    // An unknown mode is stored without complaint and fails only when a rule wants to use it.
    policer.mode = AclPolicerMode{6};
    ASSERT_EQ(configure(policer), 0);
    EXPECT_EQ(acl.set(), -1);

    // Only a port has a speed to keep within.
    ASSERT_EQ(configure({.id = 2, .mode = AclPolicerMode::Flow, .cir = 2000000}), 0);
    ASSERT_EQ(HostAcl(create_group(3, {"eth1101"}), {rule().police(2)}).set(), 0);
    EXPECT_EQ(sim::policer_config(1, new_rules(1).at(0).policers[0]).committed_kbps, 2000000U);
}

TEST_F(Policers, SelfDefinedIdsAreTheLowestFreeAndOnlyASuccessfulSetTakesOne)
{
    AclPolicerCfg policer = config(0);
    // Both lambdas share one record, so the delete names the id that the set wrote into it.
    sweep([&] { return set(Command::AclPolicer, no_interface, policer); },
          [&] { EXPECT_EQ(del(Command::AclPolicer, no_interface, policer), 0); });
    // A result of 0 stands for a failed set; the ids handed out start at 129.
    const auto new_id = [] {
        AclPolicerCfg fresh = config(0);
        return set(Command::AclPolicer, no_interface, fresh) == 0 ? fresh.id : 0;
    };
    EXPECT_EQ(del(Command::AclPolicer, no_interface, config(0)), 0);
    // These are the 64 ids that the switch hands out itself. Starting at 129 also shows that the
    // sets and deletes above left none of them taken.
    for (u32 id = 129; id <= 192; ++id)
        ASSERT_EQ(new_id(), id);
    EXPECT_EQ(new_id(), 0U);
    // With all the others in use, 130 is the only free id, so the next set must get it.
    ASSERT_EQ(del(Command::AclPolicer, no_interface, config(130)), 0);
    EXPECT_EQ(new_id(), 130U);
    EXPECT_EQ(configure(config(193)), -1);
    EXPECT_EQ(configure(config(192)), 0) << "the highest id takes a new setting";

    // The highest id polices and lets its entry go like any other.
    HostAcl highest = policed(1, 192);
    ASSERT_EQ(highest.set(), 0);
    EXPECT_EQ(highest.del(), 0);
}

} // namespace
} // namespace dax::test
