// The engine as other features use it.
#include "common/device.h"
#include "sdk/soc.h"
#include "sim/sdk/rate.h"
#include "sim/sdk/switch.h"
#include "tests/acl/acl_fixture.h"

namespace dax::test {
namespace {

using RuleSets = AclSwitch;

// Returns a copy of the record that new_fp_rule() points to, so a test can add matches and actions
// to a record of its own.
fp_rule_param_t fp_rule(RuleType type = RuleType::System, FpStage stage = FpStage::Ingress)
{
    return *new_fp_rule(Tag::TemporaryRule, stage, type, 1000);
}

// Each call brings a fresh record; a delete's holds only the id and the port.
int add_port(u32& id, std::string_view name)
{
    // An id of 0 asks for a new rule, while the id of an existing one makes the same call add a
    // port to it. Match and action do not change between calls, so only the port differs.
    fp_rule_param_t record = fp_rule();
    const int status =
        bcm_dax_acl_rule_set(record.with_acl_id(id).match_in_ports(record_of(name)).match_opcode(7).drop());
    // Copied back after a failure too: the engine sets it to 0 when it has thrown the rule away,
    // and a test checks for that.
    id = record.acl_id;
    return status;
}

// Takes one port out of a rule. The id comes back as 0 once the rule itself has gone and stays
// non-zero while other ports keep it alive.
int remove_port(u32& id, std::string_view name)
{
    fp_rule_param_t record{.acl_id = id};
    // Ports are kept per unit, so the bit goes into the bitmap of the chip that owns the port, and
    // the other bitmap stays empty.
    record.stMatch.InPorts[chip_port(name).unit].add(chip_port(name).port);
    const int status = bcm_dax_acl_rule_delete(record);
    id = record.acl_id;
    return status;
}

TEST_F(RuleSets, OneEntryGathersAndLosesPorts)
{
    // The opcode is two bytes in network order: 0, 7 reads as 7 and matches, while 7, 0 reads as
    // 1792 and passes.
    const Frame frame = ethernet().type(0x88b5).payload({0, 7});
    u32 id = 0;
    ASSERT_EQ(add_port(id, "eth1101"), 0);
    ASSERT_EQ(add_port(id, "eth1102"), 0);
    // Two ports, yet one entry: the second call widened the port match of the first instead of
    // installing another.
    EXPECT_EQ(new_rules().size(), 1U);
    EXPECT_FALSE(passes(frame, "eth1101"));
    EXPECT_TRUE(passes(ethernet().type(0x88b5).payload({7, 0})));

    ASSERT_EQ(remove_port(id, "eth1101"), 0);
    EXPECT_TRUE(passes(frame, "eth1101"));
    EXPECT_FALSE(passes(frame, "eth1102"));

    // The unit that the delete does not name is not asked.
    ASSERT_EQ(add_port(id, "eth1125"), 0);
    // eth1102 is the last port that the rule has on its chip. With it the whole rule goes, on unit
    // 1 too, although eth1125 was not taken out.
    ASSERT_EQ(remove_port(id, "eth1102"), 0);
    EXPECT_EQ(id, 0U);
    EXPECT_THAT(new_rules(1), IsEmpty());
}

TEST_F(RuleSets, ASystemRuleOfAGroupHasAGroupOfItsOwn)
{
    // Both records are of type System, so the type alone does not decide the group; matching a
    // trunk instead of ports leads to a separate one.
    fp_rule_param_t of_port = fp_rule();
    fp_rule_param_t of_group = fp_rule();
    ASSERT_EQ(bcm_dax_acl_rule_set(of_port.match_in_ports(record_of("eth1101")).drop()), 0);
    ASSERT_EQ(bcm_dax_acl_rule_set(of_group.match_src_trunk(5).drop()), 0);
    EXPECT_NE(new_rules().at(0).group, new_rules().at(1).group);
}

TEST_F(RuleSets, TheSdkIsToldWhetherANewEntryTakesACounterOrAMeter)
{
    // Only an ingress counter, updated or merely reserved, and an egress meter are announced with
    // a 1. An ingress meter and an egress counter give 0 in both calls.
    const struct {
        FpStage stage;
        FpAction action;
        int counter;
        int meter;
    } cases[] = {
        {FpStage::Ingress, FpAction::UpdateCounter, 1, 0}, {FpStage::Ingress, FpAction::ReserveCounter, 1, 0},
        {FpStage::Ingress, FpAction::Meter, 0, 0},         {FpStage::Egress, FpAction::Meter, 0, 1},
        {FpStage::Egress, FpAction::UpdateCounter, 0, 0},
    };
    for (const auto& [stage, action, counter, meter] : cases) {
        fp_rule_param_t record = fp_rule(RuleType::MacIpv4, stage);
        // The rate is filled in for all cases, also where the action is no meter, so a 1 for the
        // meter comes from the action and not from the rate.
        record.with(action).policer[first_level] = committed_rate(64, 64);
        sim::record_calls();
        ASSERT_EQ(bcm_dax_acl_rule_set(record), 0);
        EXPECT_THAT(sim::recorded_calls("bcm_esw_field_free"),
                    ElementsAre(sim::Call{"bcm_esw_field_free_counter_calc", sim::any_unit, {counter}},
                                sim::Call{"bcm_esw_field_free_meter_calc", sim::any_unit, {meter}}))
            << static_cast<int>(action);
        ASSERT_EQ(bcm_dax_acl_rule_delete(record.acl_id), 0);
    }
}

TEST_F(RuleSets, EachTemplateHasTheGroupPriorityOfItsKind)
{
    using enum RuleType;
    // A type that occurs at several stages has the same number at each: Mac 1, Ipv4 and Ipv6 2,
    // MacIpv4 3. At ingress System stands on top with 7 and the rate limits are at the bottom with
    // 0. If a frame matches in two groups, the higher number wins a conflict, as a later test
    // shows with Mac and Arp.
    const struct {
        FpStage stage;
        RuleType type;
        int priority;
    } cases[] = {
        {FpStage::Vlan, Mac, 1},
        {FpStage::Vlan, Ipv4, 2},
        {FpStage::Vlan, MacIpv4, 3},
        {FpStage::Vlan, Ipv6, 2},
        {FpStage::Ingress, Mac, 1},
        {FpStage::Ingress, Ipv4, 2},
        {FpStage::Ingress, Ipv6, 2},
        {FpStage::Ingress, MacIpv4, 3},
        {FpStage::Ingress, System, 7},
        {FpStage::Ingress, Ipv4SourceGuard, 5},
        {FpStage::Ingress, Ipv6SourceGuard, 5},
        {FpStage::Ingress, ArpInspection, 5},
        {FpStage::Ingress, RateLimit, 0},
        {FpStage::Ingress, ReservedMulticast, 5},
        {FpStage::Ingress, DhcpServerProtection, 6},
        {FpStage::Ingress, Sla, 0},
        {FpStage::Ingress, SecondRateLimit, 0},
        {FpStage::Ingress, VxlanArp, 1},
        {FpStage::Ingress, Arp, 4},
        {FpStage::Egress, Mac, 1},
        {FpStage::Egress, Ipv4, 2},
        {FpStage::Egress, MacIpv4, 3},
        {FpStage::Egress, Ipv6, 2},
        {FpStage::Egress, RateLimit, 0},
        {FpStage::Egress, SecondRateLimit, 0},
    };
    for (const auto& [stage, type, priority] : cases) {
        SCOPED_TRACE(static_cast<int>(type));
        fp_rule_param_t record = fp_rule(type, stage);
        ASSERT_EQ(bcm_dax_acl_rule_set(record.drop()), 0);
        EXPECT_EQ(new_rules().back().group_priority, priority) << static_cast<int>(stage);
        ASSERT_EQ(bcm_dax_acl_rule_delete(record.acl_id), 0);
    }
}

TEST_F(RuleSets, AFailedSetRemovesTheWholeRule)
{
    const Baseline before;
    u32 id = 0;
    ASSERT_EQ(add_port(id, "eth1101"), 0);
    // The rule exists on eth1101 by now, so the second call reinstalls its entry, and unit 1
    // refuses. That costs the earlier port as well: the id becomes 0 and nothing of the rule
    // remains.
    sim::fail_call("bcm_field_entry_reinstall", {.unit = 1});
    EXPECT_EQ(add_port(id, "eth1102"), -1);
    EXPECT_EQ(id, 0U);

    // The engine has no place for Arp at egress, a type of 18 or a stage of 3. Such a refused set
    // must leave nothing behind either.
    for (fp_rule_param_t unsupported :
         {fp_rule(RuleType::Arp, FpStage::Egress), fp_rule(RuleType{18}), fp_rule(RuleType::Mac, FpStage{3})})
        EXPECT_EQ(bcm_dax_acl_rule_set(unsupported), -1);
    // This set is of a supported kind and fails for lack of room instead.
    sim::field_hardware.entries_per_group = 0;
    EXPECT_EQ(add_port(id, "eth1101"), -1);
    before.expect_restored();
}

TEST_F(RuleSets, ARuleWithoutPortsIsForAllOfThem)
{
    fp_rule_param_t ingress = fp_rule();
    ASSERT_EQ(bcm_dax_acl_rule_set(ingress), 0);
    // The engine writes the ports it chose back into the caller's record, here all those of unit
    // 1.
    EXPECT_EQ(ingress.stMatch.InPorts[1], soc_pbmp_all(1));
    fp_rule_param_t early = fp_rule(RuleType::Mac, FpStage::Vlan);
    ASSERT_EQ(bcm_dax_acl_rule_set(early), 0);
    // At the Vlan stage, the entry of a rule without ports carries the HiGig field with the value
    // 0.
    EXPECT_EQ(new_rules().at(1).value(Field::HiGig), 0U);

    // Those ports are the entry's, so one of them can leave it.
    ASSERT_EQ(remove_port(ingress.acl_id, "eth1101"), 0);
    EXPECT_NE(ingress.acl_id, 0U);
    EXPECT_THAT(new_rules().at(0).in_ports(), testing::Not(testing::Contains(chip_port("eth1101").port)));
}

TEST_F(RuleSets, TheHigherGroupWinsAConflictAndACopySurvivesADrop)
{
    // Mac has group priority 1 and Arp has 4, so high decides where the two disagree.
    fp_rule_param_t low = fp_rule(RuleType::Mac);
    ASSERT_EQ(bcm_dax_acl_rule_set(low.match_in_ports(record_of("eth1101")).copy_to_cpu(5).drop()), 0);
    fp_rule_param_t high = fp_rule(RuleType::Arp);
    // 0x0a000009 is 10.0.0.9. The second frame below carries it 24 bytes into the payload, where
    // an ARP packet has its target address, and matches although its Ethernet type is not that of
    // ARP.
    high.match_in_ports(record_of("eth1101")).match_arp_target_ip(0x0a000009, ~0U).permit().set_cpu_queue(6);
    ASSERT_EQ(bcm_dax_acl_rule_set(high.block_egress(PortBitmap::of(chip_port("eth1102").port))), 0);

    EXPECT_EQ(receive("eth1101", udp_frame()), trapped_on(5));
    // Both rules match: permit beats drop and queue 6 beats queue 5, but the copy that only low
    // asks for is still made. As high blocks eth1102, eth1125 is what remains.
    EXPECT_EQ(receive("eth1101", ethernet().type(0x88b5).payload(Frame(24)).payload({10, 0, 0, 9})),
              trapped_and_forwarded(6, {"eth1125"}));
}

TEST_F(RuleSets, EgressRulesAlsoMeterWhatGoesToTheCpu)
{
    fp_rule_param_t trap = fp_rule();
    ASSERT_EQ(bcm_dax_acl_rule_set(trap.copy_to_cpu(5).drop()), 0);
    // A rate and a burst of one packet, for frames from eth1101 only. What is trapped counts
    // against it: the first frame reaches the CPU, the second is red and dropped, and one from
    // eth1102 still gets through.
    fp_rule_param_t limit = fp_rule(RuleType::MacIpv4, FpStage::Egress);
    limit.match_in_port(record_of("eth1101")).meter(committed_rate(1, 1, BCM_POLICER_COUNT_PACKETS)).drop_red();
    ASSERT_EQ(bcm_dax_acl_rule_set(limit), 0);
    EXPECT_EQ(receive("eth1101", udp_frame()), trapped_on(5));
    EXPECT_EQ(receive("eth1101", udp_frame()), dropped());
    EXPECT_EQ(receive("eth1102", udp_frame()), trapped_on(5));
}

TEST_F(RuleSets, ACounterAndAMeterThatRulesShareGoWithTheLastOfThem)
{
    fp_rule_param_t first = fp_rule(RuleType::MacIpv4);
    first.match_outer_vlans(2, 9).meter(committed_rate(64, 64)).count().set_src_mac(broadcast_mac);
    // Copied before anything is set, so second has no rule id yet and becomes a rule of its own.
    fp_rule_param_t second = first;
    const auto set_both = [&] {
        // The second set needs the counter and policer ids that the first one fills in, so the
        // order is fixed and a failed first set ends the attempt.
        if (bcm_dax_acl_rule_set(first) != 0)
            return -1;
        second.stat_id = first.stat_id;
        second.policer_id = first.policer_id;
        return bcm_dax_acl_rule_set(second);
    };
    sweep(
        set_both,
        [&] {
            EXPECT_EQ(bcm_dax_acl_rule_delete(first.acl_id), 0);
            EXPECT_EQ(bcm_dax_acl_rule_delete(second.acl_id), 0);
        },
        empty_rule_group);

    ASSERT_EQ(set_both(), 0);
    // The counter and the policer were made for the rule deleted here and must go on serving the
    // other: its entry names the same policer, and its statistics can still be read.
    ASSERT_EQ(bcm_dax_acl_rule_delete(first.acl_id), 0);
    EXPECT_EQ(new_rules(1).at(0).policers[0], first.policer_id[0]);
    EXPECT_EQ(get(Command::AclStatistics, no_interface, AclStatRequest{.acl_id = second.acl_id}), 0);
}

TEST_F(RuleSets, ADeleteThatFailedHalfwayCanBeRepeated)
{
    const Baseline before;
    fp_rule_param_t record = fp_rule(RuleType::MacIpv4);
    ASSERT_EQ(bcm_dax_acl_rule_set(record.match_outer_vlans(2, 9).count()), 0);
    // Only the first destroy on unit 1 fails. The rule has to keep its id after that, or the
    // repeated delete could not reach what is left.
    sim::fail_call("bcm_field_entry_destroy", {.unit = 1, .times = 1});
    EXPECT_EQ(bcm_dax_acl_rule_delete(record.acl_id), -1);
    EXPECT_EQ(bcm_dax_acl_rule_delete(record.acl_id), 0);
    before.expect_restored();
}

// One expected row of the map from receive reason to CPU queue. The index is spelled out because
// it is not the row's position: the table for 48 queues runs from 10 to 20 without 11 and 17.
struct ReasonQueue {
    int index; // of the chip's entry
    bcm_rx_reason_t reason;
    int queue;
};

// From start-up on, frames that reach the CPU for these reasons take these queues, on every chip.
void expect_cpu_queues(std::span<const ReasonQueue> entries)
{
    for (int unit = 0; unit < sim::unit_count; ++unit) {
        // The loop looks up expected entries only and would miss a surplus one, so the size is
        // compared too.
        EXPECT_EQ(sim::rate_state[unit].cpu_queue_map.size(), entries.size());
        for (const auto& [index, reason, queue] : entries) {
            bcm_rx_reasons_t reasons{};
            reasons.add(reason);
            const sim::CpuQueueEntry* const entry = sim::rate_state[unit].cpu_queue_map.find(index);
            // A missing entry ends this helper, since there would be nothing to dereference below;
            // the test that called it goes on.
            ASSERT_NE(entry, nullptr) << index;
            EXPECT_EQ(*entry, (sim::CpuQueueEntry{reasons, reasons, 0, 0, queue})) << index;
        }
    }
}

TEST_F(Switch, CpuQueuesFollowTheChipFamily)
{
    start(family4_board);
    EXPECT_EQ(cpu_queue_of(CpuPacket::Dhcp), 2U);
    EXPECT_EQ(cpu_queue_of(CpuPacket::Bgp), 0U);
    EXPECT_EQ(cpu_cosmap()[0].rx_reason, 1U);
    // On this board the table for 48 queues stays unfilled, which the null name in its first row
    // shows.
    EXPECT_EQ(cpu_cosmap_48[0].name, nullptr);
    const ReasonQueue of_8[] = {{0, BCM_RX_REASON_ARP, 1},
                                {1, BCM_RX_REASON_BPDU, 6},
                                {2, BCM_RX_REASON_DHCP, 2},
                                {3, BCM_RX_REASON_L2_TO_CPU, 4},
                                {4, BCM_RX_REASON_IGMP, 3}};
    expect_cpu_queues(of_8);
}

TEST_F(TwoChipSwitch, TheCpuQueuesOfAChipWithFortyEightFollowTheirReasons)
{
    const ReasonQueue of_48[] = {
        {10, BCM_RX_REASON_ARP, 20},          {12, BCM_RX_REASON_BPDU, 33},
        {13, BCM_RX_REASON_DHCP, 17},         {14, BCM_RX_REASON_IGMP, 23},
        {15, BCM_RX_REASON_STATION_MOVE, 0},  {16, BCM_RX_REASON_L2_TO_CPU, 2},
        {18, BCM_RX_REASON_SAMPLE_SOURCE, 2}, {19, BCM_RX_REASON_SAMPLE_DESTINATION, 2},
        {20, BCM_RX_REASON_RULE_MATCH, 0},
    };
    expect_cpu_queues(of_48);
}

TEST_F(TwoChipSwitch, TheEngineSetsItsControlsAtStartUp)
{
    // The test sets no rule and no control itself, so these values come from the start of the
    // switch alone.
    for (const int unit : {0, 1})
        EXPECT_EQ(sim::switch_control(unit, 481), 1) << unit;
    for (const char* port : {"eth1101", "eth1125"})
        EXPECT_EQ(port_control(port, 18), 0) << port;
}

TEST_F(TwoChipSwitch, OnlyKnownPacketTypesHaveAQueue)
{
    // The 99 marks the variable: a lookup that fails must leave it as it was.
    u32 queue = 99;
    EXPECT_EQ(bcm_pkt2cpuq_get(CpuPacket{59}, queue), -1);
    EXPECT_EQ(queue, 99U);
    EXPECT_EQ(bcm_pkt2cpuq_get(CpuPacket::Ibc, queue), 0);
    EXPECT_EQ(queue, 37U);
    EXPECT_EQ(bcm_pkt2cpuq_get(CpuPacket::SshTelnet, queue), 0);
    EXPECT_EQ(queue, 31U);
}

} // namespace
} // namespace dax::test
