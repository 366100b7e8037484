// Counters, resource figures and the debug console's view.
#include "sim/sdk/field_state.h"
#include "tests/acl/acl_fixture.h"

namespace dax::test {
namespace {

using Statistics = AclSwitch;

TEST_F(Statistics, AnAclSumsItsEntriesOnBothChipsAndAnEntryGoesByItsKey)
{
    // Two of the three rules count. The third makes sure that the sum over an ACL copes with an
    // entry that has no counter.
    HostAcl acl("eth1101", {rule(RuleType::Mac, 1).count(), rule(RuleType::Mac, 2).count(), rule(RuleType::Mac, 3)});
    acl.desc.context = {1, 2, 3, 4};
    ASSERT_EQ(acl.set(), 0);
    // Two times 0xc0000000 already needs more than 32 bits, so a sum that is cut short would be
    // noticed. Unit 1 is addressed with the counter ids read from unit 0, so both chips must use
    // the same numbers.
    for (const int unit : {0, 1}) {
        for (const int entry : {0, 1})
            ASSERT_EQ(bcm_field_stat_set(unit, new_rules().at(entry).counter, BCM_FIELD_STAT_PASSED_BYTES, 0xc0000000),
                      0);
    }
    AclStatRequest request{.context = acl.desc.context, .key = {1}};
    // The sum is added to what the request already holds: two entries on two chips make four times
    // 0xc0000000, which is 0x300000000, and the 5 is kept on top.
    request.counters.passed_bytes.low = 5;
    ASSERT_EQ(set(Command::AclStatistics, no_interface, request), 0);
    EXPECT_EQ(request.counters.passed_bytes.value(), 0x300000005U);
    // One entry on two chips gives twice 0xc0000000. The total from before is replaced here, not
    // added to.
    ASSERT_EQ(get(Command::AceStatistics, no_interface, request), 0);
    EXPECT_EQ(request.counters.passed_bytes.value(), 0x180000000U);

    // Clears key 1 on both chips, which leaves the 0x180000000 of key 2 in the ACL's sum.
    ASSERT_EQ(set(Command::AceStatisticsClear, no_interface, request), 0);
    EXPECT_EQ(acl_counters(acl.desc.acl_id).passed_bytes.value(), 0x180000000U);
    ASSERT_EQ(set(Command::AclStatisticsClear, no_interface, request), 0);
    EXPECT_EQ(acl_counters(acl.desc.acl_id).passed_bytes.value(), 0U);

    request.key = {4};
    EXPECT_EQ(get(Command::AceStatistics, no_interface, request), -1);
    // A single zero makes the context incomplete, so it no longer finds the ACL.
    request.context.modid = 0;
    EXPECT_EQ(get(Command::AclStatistics, no_interface, request), -1);
    request.acl_id = acl.desc.acl_id;
    EXPECT_EQ(get(Command::AclStatistics, no_interface, request), 0) << "by its id, the context being incomplete";
}

TEST_F(Statistics, ClearingAnEntryNeedsAContext)
{
    HostAcl acl("eth1101", {rule().count()});
    ASSERT_EQ(acl.set(), 0);
    receive("eth1101", udp_frame());
    // An id is enough to read an ACL's counters but not to clear one entry. The frame received
    // above is still counted afterwards, so the refused command changed nothing.
    EXPECT_EQ(set(Command::AceStatisticsClear, no_interface, AclStatRequest{.acl_id = acl.desc.acl_id, .key = {1}}),
              -1);
    EXPECT_EQ(acl_counters(acl.desc.acl_id).passed_packets.value(), 1U);
}

TEST_F(Statistics, ResourcesAreCountedInSlicesAndAQueryLeavesNoGroup)
{
    sim::field_hardware.slices_per_entry = 2;
    HostAcl acl("eth1101", {});
    for (u32 number = 1; number <= 300; ++number)
        acl.rules.push_back(rule(RuleType::Ipv4, number));
    ASSERT_EQ(acl.set(), 0);

    // Taken with the 300 rules in place, so it covers only what the queries themselves create.
    const Baseline before;
    const auto ingress = answer_to(Command::AclResources, no_interface, AclResourceRequest{.ipv4 = {7, 7}});
    // The sevens in the request are overwritten. Entries are reserved in blocks of 256: 300 of
    // them take two blocks, or 512, and the single user-field entry further down takes one.
    EXPECT_EQ(ingress.ipv4.configured, 300U);
    EXPECT_EQ(ingress.ipv4.reserved, 512U);
    EXPECT_EQ(ingress.free_entries, 2048U - 128);
    const auto egress = answer_to(Command::AclResources, no_interface, AclResourceRequest{.stage = FpStage::Egress});
    EXPECT_EQ(egress.free_entries, 2048U - 64);
    // All ones stand in place of a count here, as opposed to 0 for a kind that merely has no
    // entries.
    EXPECT_EQ(egress.user_fields.configured, ~0U);
    before.expect_restored();
    // A group that cannot be made for the question has nothing in use.
    sim::fail_call("bcm_field_group_create", {.times = 1});
    const auto refused = answer_to(Command::AclResources, no_interface,
                                   AclResourceRequest{.stage = FpStage::Egress, .free_entries = 7, .mac = {7, 7}});
    EXPECT_EQ(refused.free_entries, 0U);
    EXPECT_EQ(refused.mac.reserved, 0U);
    before.expect_restored();
    // The last unit speaks for the destruction of the group made for the question: one that it no longer has is gone.
    for (const auto& [status, answer] : {std::pair<int, int>{BCM_E_NOT_FOUND, 0}, {BCM_E_INTERNAL, -1}}) {
        // Noted beforehand because the answer does not tell which group was made. The failed
        // destroy leaves that group on unit 1, and the test removes it by this id before the next
        // round.
        const int gid = sim::field_state[0].groups.next_id();
        sim::fail_call("bcm_field_group_destroy", {.unit = 1, .status = status, .times = 1});
        EXPECT_EQ(get(Command::AclResources, no_interface, AclResourceRequest{.stage = FpStage::Egress}), answer);
        ASSERT_EQ(bcm_field_group_destroy(1, gid), 0);
    }
    before.expect_restored();

    // The free entries are those of the user-field group, which is a group like the others once it exists.
    AclRuleRec field = rule(RuleType::UserFields);
    field.matching(AclMatchBit::UserFields, field.match.ulStrType, UserFieldBase::Frame);
    field.match.stAclUdf[0] = {.mask = all_ones<UserBytes>, .offset = 20, .length = 1};
    ASSERT_EQ(HostAcl("eth1101", {field}).set(), 0);
    const auto with_fields = answer_to(Command::AclResources, no_interface, AclResourceRequest{});
    EXPECT_EQ(with_fields.user_fields.configured, 1U);
    EXPECT_EQ(with_fields.user_fields.reserved, 256U);
    // The one entry in use plus the 2047 still free, less the 256 reserved, makes 1792.
    EXPECT_EQ(with_fields.free_entries, 1U + (2048 - 1) - 256);

    // Unlike a group that cannot be made, a status that cannot be read fails the whole query.
    sim::fail_call("bcm_field_group_status_get");
    EXPECT_EQ(get(Command::AclResources, no_interface, AclResourceRequest{}), -1);
}

TEST_F(Statistics, TheConsoleShowsDisablesAndClearsEntries)
{
    HostAcl acl("eth1101", {rule(RuleType::Ipv4).match_l4_dst_port(1, 3000).drop().count()});
    ASSERT_EQ(acl.set(), 0);
    EXPECT_FALSE(passes(udp_frame()));
    const sim::Rule entry = new_rules().at(0);
    // The four views are printed one after the other and then searched as one text, so the checks
    // below do not depend on their order.
    bcm_acl_debug_show();
    bcm_acl_debug_stat_show();
    bcm_acl_debug_group_show();
    bcm_fp_debug_show();
    const std::string shown = sim::take_console();
    EXPECT_THAT(shown, HasSubstr(sim::format("ACL:%u.\n   RULE[1]:(entry)%d, group id:%d, stat id:%d, police id:0, "
                                             "hipolice id:0, rang data:  [2]=",
                                             acl.desc.acl_id, entry.entry, entry.group, entry.counter)));
    EXPECT_THAT(shown, HasSubstr("stat counter <0, 1, 0, 0>"));
    EXPECT_THAT(shown, HasSubstr(sim::format("\n%10d%15d%10d%20d%20d", 1, 7, entry.group, 2048, 1)));
    // The first entry on unit 0 was there before this test and belongs to a system group, the one
    // that the System rule further down joins.
    const int system_group = sim::installed_rules(0).front().group;
    EXPECT_THAT(shown, HasSubstr(sim::format("group:%d\r\n<6>\r\nudf 0:1\r\n<6>permanent:YES\r\n<6>template:14.",
                                             system_group)));

    // Disabling stops the drop without deleting anything: the frame passes, yet the entry is still
    // there for the clear below to find and report.
    bcm_acl_debug_enable(entry.entry, 0);
    EXPECT_TRUE(passes(udp_frame()));
    // An entry that could not be made leaves its new group behind, empty.
    sim::fail_call("bcm_field_entry_create", {.times = 1});
    EXPECT_EQ(HostAcl("eth1102", {rule(RuleType::Ipv6)}).set(), -1);
    // Empties the console, so that the next check sees only what the clear prints.
    sim::take_console();
    EXPECT_EQ(bcm_acl_debug_clear(entry.group), 0);
    EXPECT_THAT(new_rules(), IsEmpty());
    EXPECT_THAT(sim::take_console(),
                HasSubstr(sim::format("delete acl id: %u, ace id: 1, entry id: %d \n", acl.desc.acl_id, entry.entry)));
    HostAcl system("eth1102", {rule(RuleType::System)});
    ASSERT_EQ(system.set(), 0);
    EXPECT_EQ(sim::installed_rules(0).back().group, sim::installed_rules(0).front().group) << "a group in use stays";
    ASSERT_EQ(system.del(), 0);
    // What is left is only the groups that have entries.
    for (const int unit : {0, 1}) {
        // The groups that entries name and the groups that exist must be the same. The empty one
        // left by the failed Ipv6 rule would show up as a surplus id, and the last check keeps two
        // empty sets from passing as equal.
        std::set<int> in_use;
        for (const sim::Rule& rule : sim::installed_rules(unit))
            in_use.insert(rule.group);
        std::set<int> left;
        for (const auto& [id, group] : sim::field_state[unit].groups)
            left.insert(id);
        EXPECT_EQ(left, in_use) << unit;
        EXPECT_FALSE(in_use.empty());
    }
    // The clear has removed the ACL from the engine's records as well as its entry from the chips,
    // so the id is no longer known.
    EXPECT_EQ(get(Command::AclStatistics, no_interface, AclStatRequest{.acl_id = acl.desc.acl_id}), -1);
}

} // namespace
} // namespace dax::test
