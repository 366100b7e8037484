// The life of a host ACL: bindings, stages, refusals and clean-up.
#include "bcm_dax/net/net.h"
#include "bcm_dax/qos/qos.h"
#include "sim/kel/interface.h"
#include "sim/sdk/field_state.h"
#include "tests/acl/acl_fixture.h"
#include "tests/support/groups.h"
#include "tests/support/vlans.h"

namespace dax::test {
namespace {

using namespace acl_action;
using HostAcls = AclSwitch;
// Sets and deletes host ACLs on a simulated switch of two chips and judges them from three sides:
// what the call writes back into the descriptor and rules, which entries each chip then holds, and
// where frames go. A HostAcl keeps the id that its set was given, so setting it again updates the
// same ACL, while a copy taken before the first set makes a new one. Deleting goes by the port
// that the object names at that moment. Baselines taken before an attempt show that a refusal or a
// last delete leaves nothing behind.
constexpr auto egress = AclDirection::Egress;

// What leaves eth1102 when this frame arrives on eth1101.
Frame frame_leaving(const Frame& frame)
{
    const sim::ChipPort in = chip_port("eth1101");
    const sim::Fate fate = sim::receive(in.unit, in.port, frame);
    sim::settle();
    for (const sim::Exit& exit : fate.exits) {
        if (exit.port == chip_port("eth1102"))
            return exit.frame;
    }
    // An empty frame stands for "did not leave there", so a comparison with a built frame fails
    // instead of passing by accident.
    return {};
}

TEST_F(HostAcls, ADenyRuleDropsAndCountsOnItsPortUntilAPermitOutranksIt)
{
    // The permit has the higher priority, 20 against 10, and both rules match UDP to port 53.
    // Their keys, 1 and 7, have no say in which one wins.
    HostAcl acl("eth1101", {rule().match_ip_protocol(17).drop().count(),
                            rule(RuleType::MacIpv4, 7, 20).match_l4_dst_port(53).permit()});
    ASSERT_EQ(acl.set(), 0);
    EXPECT_EQ(acl.rules[1].ace_id, 2U) << "its place, whatever its key";
    // The set itself adds this flag to a dropping rule at ingress; the test never asked for it.
    EXPECT_TRUE(acl.rules[0].action.has_any(DNSW_CPU));

    EXPECT_EQ(receive("eth1101", udp_frame()), dropped());
    EXPECT_TRUE(passes(udp_frame(), "eth1102"));
    EXPECT_TRUE(passes(udp_frame(), "eth1125"));
    EXPECT_TRUE(passes(udp_frame(53)));
    // Of the four frames sent, only the first hit the counting rule: two came in on unbound ports,
    // and the one to port 53 was taken by the permit, which has no counter.
    EXPECT_EQ(acl_counters(acl.desc.acl_id).passed_packets.value(), 1U);
    EXPECT_EQ(acl_counters(acl.desc.acl_id).passed_bytes.value(), 64U);

    ASSERT_EQ(acl.del(), 0);
    EXPECT_EQ(acl.desc.acl_id, 0U);
    EXPECT_TRUE(passes(udp_frame()));
}

TEST_F(HostAcls, PortBindingsGrowAndShrinkOnBothChips)
{
    const Baseline before;
    HostAcl acl("eth1101", {rule().drop()});
    // The same object moves from port to port and keeps its id, so each set adds a port to the one
    // ACL.
    for (const char* port : {"eth1101", "eth1125", "eth1102"})
        ASSERT_EQ(acl.on(port).set(), 0);
    ASSERT_EQ(new_rules().size(), 1U);
    EXPECT_THAT(new_rules(0)[0].in_ports(),
                testing::UnorderedElementsAre(chip_port("eth1101").port, chip_port("eth1102").port));

    ASSERT_EQ(acl.on("eth1101").del(), 0);
    ASSERT_EQ(acl.on("eth1102").del(), 0);
    // The first chip keeps its entry without any port, since the ACL is still bound on the second.
    // An entry removed too early would make at(0) throw.
    EXPECT_THAT(new_rules(0).at(0).in_ports(), IsEmpty());
    EXPECT_THAT(new_rules(1).at(0).in_ports(), ElementsAre(chip_port("eth1125").port));

    // The last port to leave takes the entries off both chips.
    ASSERT_EQ(acl.on("eth1125").del(), 0);
    before.expect_restored();
}

TEST_F(HostAcls, ADisabledRuleStaysDisabledWhenAPortLeaves)
{
    HostAcl acl("eth1101", {rule().drop()});
    acl.rules[0].valid = 0;
    ASSERT_EQ(acl.set(), 0);
    EXPECT_TRUE(passes(udp_frame()));
    // Binds a second port, so that the delete below, which names eth1102, leaves the ACL in place
    // on eth1101.
    ASSERT_EQ(acl.on("eth1102").set(), 0);
    ASSERT_EQ(acl.del(), 0);
    // Taking a port away rewrites the entry on the chip. If that also enabled it, this frame would
    // be dropped.
    EXPECT_TRUE(passes(udp_frame()));

    // Shows that the rule was held back only by its valid flag: with the flag on, the same ACL
    // drops the same frame.
    acl.rules[0].valid = 1;
    ASSERT_EQ(acl.on("eth1101").set(), 0);
    EXPECT_FALSE(passes(udp_frame()));
}

TEST_F(HostAcls, AnEgressRuleLandsOnlyOnTheChipsOfItsPorts)
{
    HostAcl acl("eth1125", {rule().drop()}, egress);
    ASSERT_EQ(acl.set(), 0);
    // Set twice, so that a repeat too must keep off the first chip, which has none of the ACL's
    // ports.
    ASSERT_EQ(acl.set(), 0);
    EXPECT_FALSE(acl.rules[0].action.has_any(DNSW_CPU)) << "only at ingress";
    EXPECT_THAT(new_rules(0), IsEmpty());
    // The frame floods to eth1102 and eth1125 when nothing stops it, so the missing port is the
    // one the rule guards.
    EXPECT_THAT(receive("eth1101", udp_frame()).out, ElementsAre("eth1102"));

    ASSERT_EQ(acl.on("eth1102").set(), 0);
    // Both exits are now closed, hence nothing leaves at all.
    EXPECT_FALSE(passes(udp_frame()));
    // Named with eth1102, the delete opens eth1125 as well: at egress the ACL goes as a whole,
    // whereas the ingress bindings leave port by port.
    ASSERT_EQ(acl.del(), 0);
    EXPECT_THAT(receive("eth1101", udp_frame()).out, ElementsAre("eth1102", "eth1125"));
}

TEST_F(HostAcls, VlanInterfacesSubinterfacesAndRangesBindToTheirVlans)
{
    for (const u32 vlan : {10, 11, 12})
        create_vlan(vlan, {"eth1101", "eth1102"});
    // Takes the ACL by value, so each call sets and deletes a copy of its own and the caller's
    // object can be used again with its id still 0. Answers which of the three VLANs were stopped
    // on that port.
    const auto stopped = [](HostAcl acl, const char* port) {
        EXPECT_EQ(acl.set(), 0);
        std::vector<int> vlans;
        for (const u16 vlan : {10, 11, 12}) {
            if (!passes(ethernet().tag(vlan).ipv4().udp(1, 2), port))
                vlans.push_back(vlan);
        }
        EXPECT_EQ(acl.del(), 0);
        return vlans;
    };
    // The frames come in on eth1102, a member of all three VLANs, so only the interface's own VLAN
    // can explain the single drop.
    EXPECT_THAT(stopped({sim::create_vlan_interface(11), {rule().drop()}}, "eth1102"), ElementsAre(11));

    // A sub-interface binds to a port and a VLAN together: VLAN 12 is stopped on its parent
    // eth1101, and passes on eth1102.
    const HostAcl on_subinterface(sim::create_subinterface(device("eth1101"), 12, 12), {rule().drop()});
    EXPECT_THAT(stopped(on_subinterface, "eth1101"), ElementsAre(12));
    EXPECT_THAT(stopped(on_subinterface, "eth1102"), IsEmpty());

    HostAcl ranged("eth1101", {rule(RuleType::Mac).drop()});
    ranged.desc.ulVlanStart = 10;
    ranged.desc.ulVlanEnd = 11;
    EXPECT_THAT(stopped(ranged, "eth1101"), ElementsAre(10, 11));
    // The start now lies above the end, 12 against 11. Such a pair is taken as no range at all,
    // and the rule stops every VLAN on the port.
    ranged.desc.ulVlanStart = 12;
    EXPECT_THAT(stopped(ranged, "eth1101"), ElementsAre(10, 11, 12));

    // Of the rules that keep their own type, an IPv4 rule's set checks ranges.
    ASSERT_EQ(bcm_acl_debug_template_unify_mode_set(1), 0);
    HostAcl own_type("eth1101", {rule(RuleType::Ipv4).drop()});
    own_type.desc.ulVlanStart = 10;
    own_type.desc.ulVlanEnd = 11;
    EXPECT_THAT(stopped(own_type, "eth1101"), ElementsAre(10, 11));
}

TEST_F(HostAcls, AGroupIsMatchedAsTheSameTrunkOnBothChipsInAGroupOfItsOwn)
{
    const u32 group = create_group(5).ifindex;
    // Index of the current type's port rule; its group rule follows at made + 1. Nothing is
    // deleted between turns, so both chips gain two entries a turn and the indexes run 0, 2, 4, 6.
    size_t made = 0;
    for (const RuleType type : {RuleType::Ipv4, RuleType::Mac, RuleType::Ipv6, RuleType::System}) {
        SCOPED_TRACE(static_cast<int>(type));
        ASSERT_EQ(HostAcl("eth1101", {rule(type).drop()}).set(), 0);
        ASSERT_EQ(HostAcl(group, {rule(type).drop()}).set(), 0);
        for (const int unit : {0, 1}) {
            // The chips must agree on the trunk's number, 5, as members of a group may sit on
            // either.
            EXPECT_EQ(new_rules(unit).at(made + 1).value(Field::SrcTrunk), 5U);
            EXPECT_NE(new_rules(unit).at(made + 1).group, new_rules(unit).at(made).group);
        }
        made += 2;
    }
}

TEST_F(HostAcls, ARemotePortInstallsAndRemovesNothing)
{
    // Makes the ports of member 2 known here, so that their interface indexes resolve to something
    // that is not a port of this box.
    ASSERT_EQ(set(Command::PortDevice, no_interface, RemoteMemberRequest{.member = 2}), 0);
    const u32 remote = sim::port_ifindex(2, 1, 1);
    const Baseline before;
    HostAcl acl(remote, {rule().drop()}, egress);
    EXPECT_EQ(acl.set(), 0);
    // Success without an id: the caller is not troubled with an error, yet there is nothing to
    // delete later.
    EXPECT_EQ(acl.desc.acl_id, 0U);
    before.expect_restored();
    // Before anything asks whether its stage can hold the rule.
    HostAcl unsupported(remote, {rule(RuleType::Sla).drop()}, egress);
    // At egress on a local port this rule type is refused, as the table of refusals below shows.
    // Here the remote port settles the matter first.
    EXPECT_EQ(unsupported.set(), 0);
    EXPECT_EQ(unsupported.desc.acl_id, 0U);
    before.expect_restored();

    // With a real binding in place, setting and deleting the same id for the remote port must
    // leave that binding alone.
    ASSERT_EQ(acl.on("eth1102").set(), 0);
    EXPECT_EQ(acl.on(remote).set(), 0);
    EXPECT_EQ(acl.del(), 0);
    EXPECT_EQ(new_rules().size(), 1U);
    EXPECT_EQ(acl.on("eth1102").del(), 0);
    before.expect_restored();

    // A sub-interface of a remote port binds to none of this box's ports, rather than to all.
    create_vlan(12, {"eth1101", "eth1102"});
    HostAcl on_subinterface(sim::create_subinterface(device("eth2101"), 12, 12), {rule().drop()});
    ASSERT_EQ(on_subinterface.set(), 0);
    // A sub-interface without a local port could easily turn into an entry with no port condition,
    // which would stop this frame on eth1101.
    EXPECT_TRUE(passes(ethernet().tag(12).ipv4().udp(1, 2)));
    EXPECT_EQ(on_subinterface.del(), 0);
}

// The plain IPv6 set checks no ranges: a port or a VLAN range takes the rule to the set that does.
TEST_F(HostAcls, AnIpv6RangeTakesAGroupOfItsOwn)
{
    // The second rule matches source ports 1 to 9 and so leaves the plain set, while the first
    // stays there although both belong to one ACL.
    ASSERT_EQ(HostAcl("eth1101", {rule(RuleType::Ipv6, 1), rule(RuleType::Ipv6, 2).match_l4_src_port(1, 9)}).set(), 0);
    EXPECT_NE(new_rules().at(0).group, new_rules().at(1).group);

    for (const u32 vlan : {10, 11, 12})
        create_vlan(vlan, {"eth1101", "eth1102"});
    HostAcl ranged("eth1102", {rule(RuleType::Ipv6, 3).drop()});
    ranged.desc.ulVlanStart = 10;
    ranged.desc.ulVlanEnd = 11;
    ASSERT_EQ(ranged.set(), 0);
    // The VLAN range lands in the group that the port range opened, so one group serves both kinds
    // of range.
    EXPECT_EQ(new_rules().at(2).group, new_rules().at(1).group);
    EXPECT_FALSE(passes(ethernet().tag(11).ipv6().udp(1, 2), "eth1102"));
    // VLAN 12 lies just outside 10 to 11, so the range is matched and not merely accepted.
    EXPECT_TRUE(passes(ethernet().tag(12).ipv6().udp(1, 2), "eth1102"));
}

TEST_F(HostAcls, AnAclGoesByItsContextElseByItsIdAndAFreedIdIsTheNextOne)
{
    HostAcl first("eth1101", {rule().drop()});
    // Copied before any set, so second and third still have id 0 and ask for ACLs of their own.
    HostAcl second = first;
    second.desc.context.aclnum = 7;
    HostAcl same_as_second = second;
    HostAcl third = first;
    ASSERT_EQ(first.set(), 0);
    ASSERT_EQ(second.set(), 0);
    same_as_second.desc.acl_id = first.desc.acl_id;
    // The object carries the id of first but the context of second. The context wins: second's
    // entry goes and first's stays, which the failing deletes further down would otherwise
    // confuse.
    ASSERT_EQ(same_as_second.del(), 0);
    EXPECT_EQ(new_rules().size(), 1U);

    ASSERT_EQ(third.set(), 0);
    EXPECT_EQ(third.desc.acl_id, second.desc.acl_id);
    // second still holds the id that third has just been given. Its context matches no ACL any
    // more, so the delete answers 0 and must not fall back on the id, which would take third's
    // entry.
    EXPECT_EQ(second.del(), 0);
    EXPECT_EQ(new_rules().size(), 2U);

    // The first of the start-up rules has id 1. Once it is freed, 1 is the next id and none is 0; the one after passes
    // over the ids in use.
    u32 first_id = 1;
    ASSERT_EQ(bcm_dax_acl_rule_delete(first_id), 0);
    ASSERT_EQ(first_id, 0U);
    HostAcl fourth = first;
    // Copied after the set, the object would update first; clearing the id makes it a request for
    // a new ACL.
    fourth.desc.acl_id = 0;
    HostAcl fifth = fourth;
    ASSERT_EQ(fourth.set(), 0);
    EXPECT_EQ(fourth.desc.acl_id, 1U);
    ASSERT_EQ(fifth.set(), 0);
    // The next id in turn is passed over as long as it is in use, so the search ends right after
    // third's.
    EXPECT_EQ(fifth.desc.acl_id, third.desc.acl_id + 1);
}

TEST_F(HostAcls, ARuleWithAKnownKeyUpdatesQualifiersButNotActions)
{
    // Both rules have key 1, so the second one updates the first within a single set.
    HostAcl acl("eth1101", {rule().match_l4_dst_port(1).drop().count(), rule().match_l4_dst_port(2).permit().count()});
    ASSERT_EQ(acl.set(), 0);
    EXPECT_EQ(new_rules().size(), 1U);
    // The entry now matches port 2 as the second rule says, but still drops as the first one said.
    // Port 1 is no longer matched.
    EXPECT_TRUE(passes(udp_frame(1)));
    EXPECT_FALSE(passes(udp_frame(2)));

    // But a counter can still be added.
    HostAcl counted("eth1102", {rule(RuleType::MacIpv4, 5).drop()});
    ASSERT_EQ(counted.set(), 0);
    // The ACL was first set without a counter, so the count of 1 below can only come from one
    // attached by the second set.
    counted.rules[0].count();
    ASSERT_EQ(counted.set(), 0);
    receive("eth1102", udp_frame());
    EXPECT_EQ(acl_counters(counted.desc.acl_id).passed_packets.value(), 1U);
}

// Set again under its key, a rule matches what it now says: what it no longer names is gone, on the chip too, and a
// range follows its bounds. Its priority and its counter stay.
TEST_F(HostAcls, ARuleSetAgainMatchesOnlyWhatItNowSays)
{
    for (const u32 vlan : {10, 11, 12})
        create_vlan(vlan, {"eth1101", "eth1102"});
    const auto tagged = [](u16 vlan) { return ethernet().tag(vlan).ipv4().udp(1, 2).build(); };
    const auto in_vlans = [](u32 first, u32 last) {
        HostAcl acl("eth1101", {rule().drop().count()});
        acl.desc.ulVlanStart = first;
        acl.desc.ulVlanEnd = last;
        return acl;
    };
    // A frame for the updated rule, and whether it must be stopped on that port.
    struct Probe {
        const char* port;
        Frame frame;
        bool stopped;
    };
    const struct {
        const char* name;
        HostAcl first;
        // Changes the ACL between its two sets.
        std::function<void(HostAcl&)> again;
        std::vector<Probe> probes;
        size_t ranges_after = 0; // on each chip, once set again
    } cases[] = {
        {"a field dropped, with another priority",
         {"eth1101", {rule().match_l4_dst_port(1).drop().count()}},
         [](HostAcl& acl) { acl.rules = {rule(RuleType::MacIpv4, 1, 20).drop().count()}; },
         {{"eth1101", udp_frame(2), true}}},
        {"a user field dropped",
         {"eth1101", {rule(RuleType::System).match_ether_type(0x88b5).match_opcode(3).drop().count()}},
         [](HostAcl& acl) { acl.rules = {rule(RuleType::System).match_ether_type(0x88b5).drop().count()}; },
         {{"eth1101", ethernet().type(0x88b5).payload({0, 4}), true}, {"eth1101", udp_frame(), false}}},
        {"a port range dropped",
         {"eth1101", {rule().match_l4_dst_port(1, 9).drop().count()}},
         [](HostAcl& acl) { acl.rules = {rule().match_l4_dst_port(20).drop().count()}; },
         {{"eth1101", udp_frame(20), true}, {"eth1101", udp_frame(5), false}},
         0},
        {"a VLAN range moved",
         in_vlans(10, 11),
         [](HostAcl& acl) {
             // The range moves from 10-11 to 11-12, so VLAN 10 must be let go and VLAN 12 caught.
             // On the chip one range remains, not two.
             acl.desc.ulVlanStart = 11;
             acl.desc.ulVlanEnd = 12;
         },
         {{"eth1101", tagged(10), false}, {"eth1101", tagged(12), true}},
         1},
        {"a VLAN range dropped",
         in_vlans(10, 11),
         [](HostAcl& acl) { acl.desc.ulVlanStart = acl.desc.ulVlanEnd = 0; },
         {{"eth1101", tagged(12), true}, {"eth1101", udp_frame(), true}},
         0},
        {"a second port",
         {"eth1101", {rule().drop().count()}},
         [](HostAcl& acl) { acl.on("eth1102"); },
         {{"eth1101", udp_frame(), true}, {"eth1102", udp_frame(), true}, {"eth1125", udp_frame(), false}}},
    };
    // Bound by value, because set and again change the ACL while the table is constant.
    for (auto [name, acl, again, probes, ranges_after] : cases) {
        SCOPED_TRACE(name);
        const Baseline before;
        ASSERT_EQ(acl.set(), 0);
        again(acl);
        ASSERT_EQ(acl.set(), 0);
        ASSERT_EQ(new_rules().size(), 1U);
        // The first case asks for priority 20 the second time and must still show 10.
        EXPECT_EQ(new_rules()[0].priority, 10) << "an update keeps the entry's priority";
        for (const int unit : {0, 1})
            EXPECT_EQ(sim::field_state[unit].ranges.size(), ranges_after) << "a range that goes is freed at once";
        // No frame is sent between the two sets, so the counter must equal the stopped probes
        // exactly: 2 of 3 in the case with a second port.
        u64 stopped = 0;
        for (const auto& [port, frame, stops] : probes) {
            EXPECT_EQ(passes(frame, port), !stops) << port;
            stopped += stops;
        }
        EXPECT_EQ(acl_counters(acl.desc.acl_id).passed_packets.value(), stopped);
        // Deleting without an interface removes every binding at once, which the case with two
        // ports needs to get back to the baseline.
        ASSERT_EQ(acl.on(no_interface).del(), 0);
        before.expect_restored();
    }

    // A range that stays is not made again, and a rule that names no port is still for all of them.
    HostAcl everywhere(no_interface, {rule().match_l4_dst_port(1, 9).drop()});
    ASSERT_EQ(everywhere.set(), 0);
    const std::set<int> all_ports = new_rules(1).at(0).in_ports();
    // Recording starts after the first set, so that only the calls of the repeat are seen.
    sim::record_calls();
    ASSERT_EQ(everywhere.set(), 0);
    EXPECT_THAT(sim::recorded_calls("bcm_field_range"), IsEmpty());
    EXPECT_EQ(new_rules(1).at(0).in_ports(), all_ports);
    // Without this, two empty port sets would also pass the comparison above.
    EXPECT_THAT(all_ports, Not(IsEmpty()));
}

TEST_F(HostAcls, MacAndIpv4RulesShareAGroupUnlessTypesAreKept)
{
    const HostAcl mixed("eth1101", {rule(RuleType::Mac, 1), rule(RuleType::Ipv4, 2), rule(RuleType::Ipv6, 3)});
    // Works on a copy, as set rewrites the types in the rules it is given; the originals can then
    // be used again in the other mode.
    const auto types_after_set = [](HostAcl acl) {
        EXPECT_EQ(acl.set(), 0);
        return std::array{acl.rules[0].ulAclType, acl.rules[1].ulAclType, acl.rules[2].ulAclType};
    };
    // By default the MAC and the IPv4 rule both become the joint type and can share a group. IPv6
    // rules are left as they are.
    EXPECT_THAT(types_after_set(mixed), ElementsAre(RuleType::MacIpv4, RuleType::MacIpv4, RuleType::Ipv6));
    const HostAcl beside_joint("eth1101",
                               {rule(RuleType::Mac, 1), rule(RuleType::MacIpv4, 2), rule(RuleType::Ipv6, 3)});
    EXPECT_THAT(types_after_set(beside_joint), ElementsAre(RuleType::MacIpv4, RuleType::MacIpv4, RuleType::Ipv6));
    for (const RuleType type : {RuleType::Mac, RuleType::Ipv4}) {
        // Here there is no partner to share with, only IPv6 rules, and the MAC or IPv4 rule is
        // turned into the joint type all the same.
        HostAcl ranged("eth1101", {rule(type, 1), rule(RuleType::Ipv6, 2), rule(RuleType::Ipv6, 3)});
        ranged.desc.ulVlanStart = 10;
        ranged.desc.ulVlanEnd = 11;
        EXPECT_THAT(types_after_set(ranged), ElementsAre(RuleType::MacIpv4, RuleType::Ipv6, RuleType::Ipv6));
    }
    ASSERT_EQ(bcm_acl_debug_template_unify_mode_set(1), 0);
    EXPECT_THAT(types_after_set(mixed), ElementsAre(RuleType::Mac, RuleType::Ipv4, RuleType::Ipv6));
}

// A chip refuses what the key of a rule's group has no room for: the VLAN and egress stages check no ranges, nor do
// the plain MAC sets, and the egress limit set has no source trunk. The refused rule leaves nothing on either chip,
// and the policer that it would have shared keeps the one reference of the ACL that has it.
TEST_F(HostAcls, WhatAGroupCannotMatchIsRefusedAndLeavesNothing)
{
    const u32 group = create_group(5, {"eth1102"}).ifindex;
    const u32 subinterface = sim::create_subinterface(device("eth1101"), 9, 10).ifindex;
    // Taken before the policer exists, unlike the baseline below. It can therefore show, at the
    // very end, whether the policer has gone too.
    const sim::ChipSnapshot before_policer;
    ASSERT_EQ(set(Command::AclPolicer, no_interface, AclPolicerCfg{1, AclPolicerType::Shared, AclPolicerMode::Flow}),
              0);
    // Holds the policer's one lasting reference while other ACLs that name policer 1 are refused.
    HostAcl sharing("eth1102", {rule(RuleType::MacIpv4, 9).police(1)});
    ASSERT_EQ(sharing.set(), 0);

    // Gives the ACL the range 10 to 11 and wraps it as an attempt that can be run once per mode.
    const auto ranged = [](HostAcl acl) {
        acl.desc.ulVlanStart = 10;
        acl.desc.ulVlanEnd = 11;
        return [acl] {
            HostAcl fresh = acl; // the default mode rewrites the rules' types
            const int answer = fresh.set();
            EXPECT_EQ(fresh.desc.acl_id, 0U);
            EXPECT_EQ(fresh.desc.ulErrFlag, AclError::None) << "the chip's refusal, not a stage's";
            return answer;
        };
    };
    const auto limited = [](u32 ifindex, u32 first_vlan, u32 last_vlan) {
        return [=] {
            const RateLimitRequest limit = {ifindex, first_vlan, last_vlan, TrafficDirection::Egress, 8, 16};
            const int answer = set(Command::RateLimit, no_interface, limit);
            // The limit must not be remembered in software either, or it would be reported without
            // being in force.
            EXPECT_EQ(get(Command::RateLimit, no_interface, limit), -1) << "nothing kept";
            return answer;
        };
    };
    const auto policed = [](u32 ifindex, u32 first_vlan, u32 last_vlan) {
        return [=] {
            CarRequest car = {
                ifindex, any_cos, first_vlan, last_vlan, TrafficDirection::Egress, 0, {.Cir = 8, .Cbs = 2}};
            const int answer = set(Command::Car, no_interface, car);
            // The context is how a caller would find the CAR again, so a refused one must not hand
            // any out.
            EXPECT_EQ(car.ulDaxContext, 0U);
            return answer;
        };
    };
    // Of rules that other features set, only those of a host ACL move to a set that checks ranges.
    const auto plain_ipv6_rule = [] {
        fp_rule_param_t record = *new_fp_rule(Tag::TemporaryRule, FpStage::Ingress, RuleType::Ipv6);
        const int answer = bcm_dax_acl_rule_set(record.match_outer_vlans(10, 11));
        EXPECT_EQ(record.acl_id, 0U);
        return answer;
    };
    // Setting a VLAN is what sends the rule to the VLAN stage; the match alone would leave it at
    // ingress.
    const auto vlan_stage = [](RuleType type) { return HostAcl("eth1101", {rule(type).with(SET_VLAN)}); };
    // Uses the shared policer on purpose: each refusal has to give back the reference that it took
    // on the way.
    const auto at_egress = [](RuleType type) { return HostAcl("eth1101", {rule(type).police(1).drop()}, egress); };
    const struct {
        const char* name;
        // The modes in which the case is tried. MAC and IPv4 rules are worth both, since mode 0
        // turns them into the joint type and so leads them to another group; the cases with mode 1
        // alone depend on a rule keeping its own type.
        std::vector<u32> unify_modes;
        std::function<int()> attempt;
    } cases[] = {
        {"VLAN stage, MAC", {0, 1}, ranged(vlan_stage(RuleType::Mac))},
        {"VLAN stage, IPv4", {0, 1}, ranged(vlan_stage(RuleType::Ipv4))},
        {"VLAN stage, MAC and IPv4", {0}, ranged(vlan_stage(RuleType::MacIpv4))},
        {"VLAN stage, IPv6", {0}, ranged(vlan_stage(RuleType::Ipv6))},
        {"VLAN stage, all ports", {0}, ranged(HostAcl(no_interface, {rule(RuleType::Ipv6).with(SET_VLAN)}))},
        {"egress, MAC", {0, 1}, ranged(at_egress(RuleType::Mac))},
        {"egress, IPv4", {0, 1}, ranged(at_egress(RuleType::Ipv4))},
        {"egress, MAC and IPv4", {0}, ranged(at_egress(RuleType::MacIpv4))},
        {"egress, IPv6", {0}, ranged(at_egress(RuleType::Ipv6))},
        {"ingress MAC, its own type", {1}, ranged(HostAcl("eth1101", {rule(RuleType::Mac).police(1).drop()}))},
        {"ingress MAC on a group, its own type", {1}, ranged(HostAcl(group, {rule(RuleType::Mac).drop()}))},
        {"ingress IPv6, a feature's own rule", {0}, plain_ipv6_rule},
        {"egress limit, group", {0}, limited(group, 0, 0)},
        {"egress limit, group and range", {0}, limited(group, 9, 10)},
        {"egress limit, sub-interface range", {0}, limited(subinterface, 9, 10)},
        {"egress CAR, group", {0}, policed(group, 0, 0)},
        {"egress CAR, group and range", {0}, policed(group, 9, 10)},
        {"egress CAR, port range", {0}, policed(ifindex_of("eth1101"), 9, 10)},
        {"egress CAR, sub-interface range", {0}, policed(subinterface, 9, 10)},
    };
    // Taken with the sharing ACL already set, so its entry and its policer belong to the state
    // that each attempt must restore.
    const Baseline before;
    for (const u32 unify_mode : {0U, 1U}) {
        ASSERT_EQ(bcm_acl_debug_template_unify_mode_set(unify_mode), 0);
        for (const auto& [name, modes, attempt] : cases) {
            if (std::find(modes.begin(), modes.end(), unify_mode) == modes.end())
                continue;
            SCOPED_TRACE(testing::Message() << name << ", unify mode " << unify_mode);
            EXPECT_EQ(attempt(), -1);
            // Checked after every attempt, so that a leftover is blamed on the case that made it.
            before.expect_restored();
        }
    }
    // If any refusal had kept a reference, the policer would outlive its last user and show up as
    // a changed table.
    ASSERT_EQ(sharing.del(), 0);
    EXPECT_THAT(before_policer.changed_tables(), IsEmpty()) << "the last reference took the policer with it";
}

TEST_F(HostAcls, VlanActionsWorkInTheVlanStageIfTheChipHasOne)
{
    create_vlan(30, {"eth1101", "eth1102"});
    HostAcl acl("eth1101", {rule().with(SET_VLAN)});
    acl.rules[0].action.outer_vlan = 30;
    ASSERT_EQ(acl.set(), 0);
    EXPECT_EQ(new_rules().at(0).stage, sim::Stage::Vlan);
    // The frame comes in untagged with 100 bytes and leaves with 104: the tag adds 4. Padding it
    // well beyond the shortest Ethernet size keeps minimum-length padding out of the comparison.
    EXPECT_EQ(frame_leaving(ethernet().ipv4().udp(1, 2).pad_to(100)),
              ethernet().tag(30).ipv4().udp(1, 2).pad_to(104).build());

    for (const u32 action : {SET_VLAN, ADD_VLAN, SET_INNER_VLAN, DNL_SMAC, DNC_VLAN}) {
        // Without an interface the rule is for all ports, which is where the link between the
        // chips has to be left out.
        HostAcl alone(no_interface, {rule().with(action)});
        ASSERT_EQ(alone.set(), 0);
        EXPECT_EQ(new_rules().back().stage, sim::Stage::Vlan) << action;
        ASSERT_EQ(alone.set(), 0);
        // A repeat rewrites the qualifiers, and this one does not come from the rule itself. Were
        // it lost, a frame that crosses to the other chip could have the action applied twice.
        EXPECT_EQ(new_rules().back().value(Field::HiGig), 0U) << "set again, it still skips the chip link";
        ASSERT_EQ(alone.del(), 0);
    }

    // Takes the stage away from under an ACL that is already installed.
    sim::field_hardware.has_vlan_stage = false;
    EXPECT_EQ(acl.set(), -1);
    EXPECT_EQ(acl.desc.ulErrFlag, AclError::NotInStage);
    // The refused update does not keep the old version: the entry from the first set has gone as
    // well.
    EXPECT_THAT(new_rules(), IsEmpty());
}

TEST_F(HostAcls, ARefusedAclTellsWhyAndLeavesNothing)
{
    AclPolicerCfg remarking{.id = 1, .mode = AclPolicerMode::Flow};
    // Three policers that differ in what they do to a colour: the first remarks red frames, the
    // second acts on green and yellow, and the third does nothing beyond metering.
    remarking.red.flags = AclColourActions::set_dscp | AclColourActions::set_local_priority;
    AclPolicerCfg colouring{.id = 2, .mode = AclPolicerMode::Flow};
    colouring.green.flags = AclColourActions::set_colour;
    colouring.yellow.flags = AclColourActions::set_cos;
    const AclPolicerCfg plain{.id = 3, .mode = AclPolicerMode::Flow};
    for (const AclPolicerCfg& policer : {remarking, colouring, plain})
        ASSERT_EQ(set(Command::AclPolicer, no_interface, policer), 0);
    const u32 group = create_group(1).ifindex;
    // Adds a match bit by its bare number, which also allows numbers that no matcher knows, such
    // as 9. The fragment type is for the case with bit 23, whose log names ip_frag.
    const auto with_bit = [](u32 bit) {
        AclRuleRec made = rule();
        made.match.bits.add(AclMatchBit{bit});
        made.match.ulFragmentType = 6;
        return made;
    };
    // Pairs a match bit with the port range that belongs to it, so that the source and destination
    // cases share one body. Both use ports 1 to 9.
    const auto ipv6_ports = [](AclMatchBit bit, AclPortRange AclMatch::*ports) {
        AclRuleRec made = rule(RuleType::Ipv6);
        return made.matching(bit, made.match.*ports, {1, 9});
    };
    // The conflict has to be found through the second-level policer too: policer 1 remarks the
    // DSCP of red frames and the rule sets the DSCP itself.
    AclRuleRec second_level_remarks = rule().with(CAR_HIERARCHY | SET_DSCP);
    second_level_remarks.action.hierarchical_policer_id = 1;
    // A group has no chip port to copy frames to.
    ASSERT_EQ(set(Command::MirrorMonitorPort, group, MirrorMtpCfg{1, 0, MonitorMode::Set}), 0);
    AclRuleRec mirrored_to_group = rule().with(COPY_TO_MIRROR);
    mirrored_to_group.action.mirror_group = 1;
    const struct {
        const char* log;
        HostAcl acl;
        // Stays None where only the log tells the reason: the error flag is for stage, colour and
        // resource refusals, not for bad arguments.
        AclError error = AclError::None;
    } cases[] = {
        {"error code: -1.", {"eth1101", {rule().copy_to_cpu()}, egress}, AclError::NotInStage},
        {"error code: -1.", {"eth1101", {rule().with(ADD_VLAN)}, egress}, AclError::NotInStage},
        {"error code: -1.", {"eth1101", {rule().with(SET_LOCALPRIO)}, egress}, AclError::NotInStage},
        {"error code: -1.", {"eth1101", {rule(), rule().match_l4_src_port(1, 9)}, egress}, AclError::NotInStage},
        {"error code: -1.", {"eth1101", {rule().match_l4_dst_port(1, 9)}, egress}, AclError::NotInStage},
        {"error code: -1.",
         {"eth1101", {ipv6_ports(AclMatchBit::Ipv6L4SrcPort, &AclMatch::ulIpv6L4Sport)}, egress},
         AclError::NotInStage},
        {"error code: -1.",
         {"eth1101", {ipv6_ports(AclMatchBit::Ipv6L4DstPort, &AclMatch::ulIpv6L4Dport)}, egress},
         AclError::NotInStage},
        {"error code: -1.", {"eth1101", {with_bit(34)}, egress}, AclError::NotInStage},
        {"error code: -1.", {"eth1101", {rule().police(1)}, egress}, AclError::NotInStage},
        {"error code: -1.", {"eth1101", {rule().police(2)}, egress}, AclError::NotInStage},
        {"error code: -1.", {"eth1101", {rule().with(SET_VLAN | ADD_VLAN)}}, AclError::NotInStage},
        {"error code: -1.", {"eth1101", {rule().do_not_learn().count()}}, AclError::NotInStage},
        {"error code: -1.", {"eth1101", {rule().do_not_learn().with(SET_DSCP)}}, AclError::NotInStage},
        {"error code: -1.", {"eth1101", {rule().do_not_learn().police(2)}}, AclError::NotInStage},
        {"error code: -1.", {"eth1101", {rule().do_not_learn().with(CAR_HIERARCHY)}}, AclError::NotInStage},
        {"error code: -1.", {"eth1101", {rule().police(1).with(SET_DSCP)}}, AclError::ColourConflict},
        {"error code: -1.", {"eth1101", {rule().police(1).with(SET_LOCALPRIO)}}, AclError::ColourConflict},
        {"error code: -1.", {"eth1101", {rule().police(2).with(SET_COS)}}, AclError::ColourConflict},
        {"error code: -1.", {"eth1101", {second_level_remarks}}, AclError::ColourConflict},
        {"Unknown direction:3.", {"eth1101", {rule()}, AclDirection{3}}},
        {"rule num:0", {"eth1101", {}}},
        {"error code: -1.", {"eth1101", {rule(), rule(RuleType{18}, 2)}}},
        {"err: acl set fail.", {"eth1101", {rule(), rule(RuleType::Sla, 2)}, egress}},
        {"net dev is NULL!", {0x7777, {rule()}}},
        {"unrecognized match flag: 9", {"eth1101", {with_bit(9)}}},
        {"sizeof(ip_frag)", {"eth1101", {with_bit(23)}}},
        {"user data len is 0", {"eth1101", {with_bit(7)}}},
        {"user data len is invalid", {"eth1101", {with_bit(46)}}},
        {"unrecognized action flag: 0x00000004.", {"eth1101", {rule(), rule(RuleType::MacIpv4, 2).with(4)}}},
        {"redirect port get null.", {"eth1101", {rule().redirect_to(0x7777)}}},
        {"redirect port get null.", {"eth1101", {rule().redirect_to(group)}}},
        {"monitor port get null.", {"eth1101", {rule().with(COPY_TO_MIRROR)}}},
        {"monitor port get null.", {"eth1101", {mirrored_to_group}}},
        {" policer be null!!!", {"eth1101", {rule().police(500)}}},
    };
    // Has to come before the attempts, because the log text is part of what each case checks.
    log_everything();
    const Baseline before;
    for (auto [log, acl, error] : cases) {
        SCOPED_TRACE(log);
        EXPECT_EQ(acl.set(), -1);
        EXPECT_EQ(acl.desc.ulErrFlag, error);
        // The id must stay 0 even where an earlier rule of the same ACL was fine, as in the cases
        // with two rules.
        EXPECT_EQ(acl.desc.acl_id, 0U);
        EXPECT_THAT(sim::take_console(), HasSubstr(log));
        before.expect_restored();
    }
    // The accepted counterpart of the case with type 18, which the table above expects to be
    // refused.
    EXPECT_EQ(HostAcl("eth1101", {rule(RuleType::Arp)}).set(), 0) << "the last type";
    // Policer 2 alone is refused at egress in the table. Followed by a rule with the plain policer
    // 3, the ACL is accepted.
    EXPECT_EQ(
        HostAcl("eth1102", {rule(RuleType::MacIpv4, 1).police(2), rule(RuleType::MacIpv4, 2).police(3)}, egress).set(),
        0)
        << "the colours of the last policer";
}

TEST_F(HostAcls, AFullGroupRefusesTheWholeAcl)
{
    // Room for two entries, so the third rule is the first that does not fit.
    sim::field_hardware.entries_per_group = 2;
    HostAcl acl("eth1101", {rule(RuleType::Mac, 1), rule(RuleType::Mac, 2), rule(RuleType::Mac, 3)});
    EXPECT_EQ(acl.set(), BCM_E_RESOURCE);
    EXPECT_EQ(acl.desc.ulErrFlag, AclError::NoResources);
    EXPECT_EQ(acl.rules[1].ulErrFlag, AclError::None);
    // The flag sits on the rule that found no room, and on the descriptor, so a caller can tell
    // which rule to blame.
    EXPECT_EQ(acl.rules[2].ulErrFlag, AclError::NoResources);
    // The two rules that did fit are taken back: an ACL is installed whole or not at all.
    EXPECT_THAT(new_rules(), IsEmpty());

    // So is a chip that has no room for the group.
    sim::fail_call("bcm_field_group_create", {.status = BCM_E_RESOURCE, .times = 1});
    HostAcl first_of_its_kind("eth1101", {rule(RuleType::Ipv6)});
    EXPECT_EQ(first_of_its_kind.set(), BCM_E_RESOURCE);
    EXPECT_EQ(first_of_its_kind.desc.ulErrFlag, AclError::NoResources);

    // A group that the chip refuses for another reason is not taken for a full one.
    const Baseline before;
    sim::fail_call("bcm_field_group_create", {.status = BCM_E_INTERNAL, .times = 1});
    HostAcl refused("eth1101", {rule(RuleType::Ipv6)});
    // The chip's own code reaches the caller unchanged, and the flag stays None, so only a real
    // lack of room is reported as NoResources.
    EXPECT_EQ(refused.set(), BCM_E_INTERNAL);
    EXPECT_EQ(refused.desc.ulErrFlag, AclError::None);
    before.expect_restored();
}

TEST_F(HostAcls, ActionsRedirectTrapAndRemark)
{
    // Each rule has its own destination port, so the port of the frame picks the action. The
    // redirect leads to the other chip.
    HostAcl acl("eth1101", {rule(RuleType::MacIpv4, 1).match_l4_dst_port(1).redirect_to(ifindex_of("eth1125")),
                            rule(RuleType::MacIpv4, 2).match_l4_dst_port(2).copy_to_cpu(17).drop(),
                            rule(RuleType::MacIpv4, 3).match_l4_dst_port(3).with(SET_DSCP)});
    acl.rules[2].action.dscp = 46;
    ASSERT_EQ(acl.set(), 0);
    EXPECT_EQ(receive("eth1101", udp_frame(1)), forwarded_to({"eth1125"}));
    EXPECT_EQ(receive("eth1101", udp_frame(2)), trapped_on(17));
    // Copying to the CPU and dropping together make a trap. A plain drop also cancels the way to
    // the CPU, which here would cancel the trap.
    EXPECT_FALSE(new_rules().at(1).has(Action::SwitchToCpuCancel));
    // The DSCP fills the upper six bits of the TOS byte, so 46 is expected as 46 << 2 = 184.
    EXPECT_EQ(frame_leaving(udp_frame(3)),
              ethernet().ipv4("10.0.0.1", "10.0.0.2", {.tos = 46 << 2}).udp(1000, 3).build());
}

TEST_F(HostAcls, EachActionReachesTheChipWithItsOwnValue)
{
    const struct {
        u32 flags;
        Action action;
        // 0 means that the action is there without a value of its own, which is not the same as
        // absent. The last two rows use this: a drop brings the cancel along, unless DNCP_TO_CPU
        // is set with it.
        std::optional<u64> parameter; // none: the entry does not have the action
    } cases[] = {
        {NO_DROP, Action::DropCancel, 0},
        {SET_COS, Action::PrioPktNew, 1},
        {SET_DSCP, Action::DscpNew, 2},
        {SET_LOCALPRIO, Action::PrioIntNew, 3},
        {ADD_VLAN, Action::OuterVlanAdd, 4},
        {SET_VLAN, Action::OuterVlanNew, 5},
        {SET_INNER_VLAN, Action::InnerVlanNew, 6},
        {SET_NEXTHOP, Action::L3Switch, 7},
        {CPU_COSQ, Action::CosQCpuNew, 1},
        {DISABLE_URPF, Action::DoNotCheckUrpf, 0},
        {DNCP_TO_CPU, Action::CopyToCpuCancel, 0},
        {DNL_SMAC, Action::DoNotLearn, 0},
        {DNC_VLAN, Action::DoNotCheckVlan, 0},
        {COPY_TO_CPU, Action::CopyToCpu, 0},
        {DROP, Action::Drop, 0},
        {DROP, Action::SwitchToCpuCancel, 0},
        {DROP | DNCP_TO_CPU, Action::SwitchToCpuCancel, {}},
    };
    for (const auto& [flags, action, parameter] : cases) {
        HostAcl acl(no_interface, {rule()});
        // Every value is filled in, whichever flag is under test, and the values differ from each
        // other. An action that picks up a neighbour's field shows a wrong number.
        acl.rules[0].action = {.flags = flags,
                               .dscp = 2,
                               .cos = 1,
                               .local_priority = 3,
                               .added_vlan = 4,
                               .outer_vlan = 5,
                               .inner_vlan = 6,
                               .next_hop = 7};
        ASSERT_EQ(acl.set(), 0);
        EXPECT_EQ(new_rules().back().parameter(action), parameter) << std::hex << flags;
        ASSERT_EQ(acl.del(), 0);
    }
}

TEST_F(HostAcls, ThePacketPriorityHasItsOwnActionAtEgress)
{
    create_vlan(10, {"eth1101", "eth1102"});
    // Differs only in the priority inside the tag, so the comparison below fails if anything else
    // in the frame is changed.
    const auto tagged = [](u8 cos) { return ethernet().tag(10, cos).ipv4().udp(1, 2).pad_to(100).build(); };
    // The ARP kind's template is the last of the ingress stage.
    const std::pair<AclDirection, RuleType> kinds[] = {{AclDirection::Ingress, RuleType::MacIpv4},
                                                       {AclDirection::Ingress, RuleType::Arp},
                                                       {egress, RuleType::MacIpv4}};
    for (const auto& [direction, type] : kinds) {
        HostAcl acl(no_interface, {rule(type).with(SET_COS)}, direction);
        acl.rules[0].action.cos = 5;
        ASSERT_EQ(acl.set(), 0);
        // Arrives with priority 1 and must leave with 5, by whichever chip action the stage has
        // for it.
        EXPECT_EQ(frame_leaving(tagged(1)), tagged(5));
        ASSERT_EQ(acl.del(), 0);
    }
}

TEST_F(HostAcls, NoFailureLeavesAnythingBehind)
{
    for (const AclPolicerCfg& config : {AclPolicerCfg{1, AclPolicerType::Shared, AclPolicerMode::Flow},
                                        AclPolicerCfg{2, AclPolicerType::SecondLevel, AclPolicerMode::PeakRate}})
        ASSERT_EQ(set(Command::AclPolicer, no_interface, config), 0);
    // Chosen to need as many kinds of resource as one ACL can show here: a port range, policers of
    // both levels, a counter, a user window, and rules of three types. Each is something that a
    // failure halfway could leave behind.
    HostAcl acl("eth1101", {rule(RuleType::MacIpv4, 1).match_l4_dst_port(1, 9).police(1).with(CAR_HIERARCHY).count(),
                            rule(RuleType::UserFields, 2).user_window(10, 2).police(1),
                            rule(RuleType::ArpInspection, 3).match_arp_operation(1)});
    acl.rules[0].action.hierarchical_policer_id = 2;
    // Added by hand, next to the window set above.
    acl.rules[1].match.bits.add(AclMatchBit::UserFields);
    // A disabled rule is installed as well, so its extra handling is part of what may fail.
    acl.rules[2].valid = 0;
    // A group that a failure left empty goes with its next use.
    sweep([&] { return acl.set(); },
          [&] {
              // The same object must still work after a failure, and deleting it clears the ground
              // for the next attempt.
              EXPECT_EQ(acl.set(), 0);
              EXPECT_EQ(acl.del(), 0);
          });

    // Set again with a range moved and a field dropped. A failure takes the whole ACL, which its first set brings back.
    ASSERT_EQ(acl.set(), 0);
    const std::vector<AclRuleRec> first = acl.rules;
    // Moves the range from 1-9 to 2-9, so that a new range has to be made and the old one freed.
    acl.rules[0].match_l4_dst_port(2, 9);
    // Clears what the third rule matches on, which makes the update take a qualifier off the
    // entry.
    acl.rules[2].match.bits = {};
    sweep([&] { return acl.set(); },
          [&] {
              // The rules now hold the changed version. Putting the first ones back makes this set
              // install the original ACL, from which the next attempt can update again.
              acl.rules = first;
              EXPECT_EQ(acl.set(), 0);
          });
}

} // namespace
} // namespace dax::test
