// Start-up defaults, profiles and egress queues.
#include "sim/sdk/priority.h"
#include "sim/sdk/registers.h"
#include "sim/sdk/switch.h"
#include "sim/sdk/vlan.h"
#include "tests/qos/qos_fixture.h"

#include <memory>
#include <set>

namespace dax::test {
namespace {

using Pair = sim::PriorityMap::Pair;

class QosDefaults : public OnBoard {};

TEST_P(QosDefaults, EveryPortTrustsCosAndIsStrictAndUnlimited)
{
    const bool trees = GetParam() == family2_board;
    int links = 0;
    for (const net_device& dev : all_devices()) {
        // Chip-to-chip links keep the priority of a frame's tag, unless the chip has scheduler trees.
        if (is_stacking(dev) && has_chip_port(dev) && !trees) {
            const dev_priv_t& link = *priv_of(dev);
            for (const int control : {20, 43})
                EXPECT_EQ(sim::port_state[link.swi_unit].controls.get({link.swi_port, control}), 1) << dev.name;
            ++links;
        }
        if (!is_local_port(dev))
            continue;
        SCOPED_TRACE(dev.name);
        const dev_priv_t& port = *priv_of(dev);
        // At start-up a port's own bandwidth limit stands in both directions with a burst of 1024,
        // so unlimited means line rate here and not an absent entry.
        const sim::Limit line_rate = {port_bandwidth_limit_kbps(port), 1024};
        EXPECT_EQ(sim::rate_state[port.swi_unit].ingress.get(port.swi_port), line_rate);
        EXPECT_EQ(sim::rate_state[port.swi_unit].egress.get(port.swi_port), line_rate);
        // Queue shares are kept under the top node of a port's scheduler tree where there is one.
        // Without a tree that gport is 0, and the chip's port number is the key.
        const int scheduler = port.qos.tree.qos_l0_gport ? port.qos.tree.qos_l0_gport : port.swi_port;
        EXPECT_EQ(sim::cosq_state[port.swi_unit].shares.get({scheduler, 7}).mode, BCM_COSQ_STRICT);
        EXPECT_EQ(sim::port_state[port.swi_unit].controls.get({port.swi_port, 43}), 1);
        EXPECT_EQ(port.qos.qos_trust, QosTrust::Cos);
    }
    EXPECT_EQ(sim::cosq_state[0].queue_of_priority.get(5), 5);
    EXPECT_THAT(sim::rate_state[0].packet_storms, IsEmpty());
    const bool discards = GetParam() != family4_board;
    for (int unit = 0; unit < sim::unit_count; ++unit)
        EXPECT_EQ(bool{sim::cosq_state[unit].discard_enabled}, discards) << "unit " << unit;
    // Shows that the loop met chip-to-chip links on family one, so the checks on them can't pass
    // by never running. Family two counts none because of `trees`, and on family four none is
    // found.
    EXPECT_EQ(links != 0, GetParam() == family1_board);
}

INSTANTIATE_TEST_SUITE_P(Families, QosDefaults, testing::Values(family1_board, family2_board, family4_board));

// What a CPU queue of a 48-queue chip may take at start-up, in packets: rate and burst.
sim::Limit start_limit_of_48(int queue)
{
    // Both ends of a range belong to it. A queue in none of them, such as 20 or 47, falls through
    // to the 200 and 2000 of the last line.
    constexpr std::tuple<int, int, sim::Limit> named[] = {
        {0, 5, {200, 2000}},   {6, 6, {100, 5000}},   {7, 7, {200, 5000}},   {8, 18, {200, 2000}},
        {19, 19, {200, 1000}}, {27, 27, {300, 1000}}, {37, 37, {800, 5000}}, {39, 39, {300, 2000}},
    };
    for (const auto& [first, last, limit] : named) {
        if (queue >= first && queue <= last)
            return limit;
    }
    return {200, 2000};
}

u32 cpu_car_read_back(u32 queue, u32 CpcarHw::*word)
{
    return answer_to(Command::CpuCar, no_interface, CpcarHw{.ulQueueId = queue}).*word;
}

class CpuQueues : public OnBoard {};

TEST_P(CpuQueues, EachChipGetsItsShareOfTheCpuQueuesRates)
{
    const u32 chips = static_cast<u32>(sim::unit_count);
    for (const int queue : Range(0, 48)) {
        const sim::Limit limit = start_limit_of_48(queue);
        EXPECT_EQ(cpu_car_read_back(static_cast<u32>(queue), &CpcarHw::ulPps), limit.rate) << "queue " << queue;
        // The rate is split among the chips and the burst is not. With two chips queue 37 gets 800
        // / 2 = 400 and a burst of 5000 on each, while the command above still reads back the
        // whole 800.
        for (int unit = 0; unit < sim::unit_count; ++unit)
            EXPECT_EQ(sim::rate_state[unit].cpu.get(queue), (sim::Limit{limit.rate / chips, limit.burst})) << queue;
    }
    for (int unit = 0; unit < sim::unit_count; ++unit)
        EXPECT_EQ(sim::rate_state[unit].cpu.get(BCM_COSQ_ALL), (sim::Limit{5000, 5000}));
}

INSTANTIATE_TEST_SUITE_P(FortyEightQueues, CpuQueues, testing::Values(family1_board, family2_board));

TEST_F(TwoChipSwitch, BothChipsMapReasonsAndSizeTheirCpuBuffers)
{
    for (const int unit : {0, 1}) {
        const sim::RateState& chip = sim::rate_state[unit];
        EXPECT_EQ(chip.cpu_queue_map.size(), 9U);
        EXPECT_EQ(sim::register_state[unit].values.size(), 2 + 2 * 47 + 2U);
        EXPECT_EQ(sim::register_state[unit].values.get({40880, sim::cpu_port, 47}), (sim::RegisterFields{{59170, 32}}));
    }
}

TEST_F(OneChipSwitch, TheCpuPortIsShapedAndMetersCanCountTheGap)
{
    // The 8-queue rates are kbit/s, and every queue's burst is 64 kbytes.
    const u32 rates[] = {500, 64, 64, 64, 64, 500, 500, 500};
    for (const u32 queue : Range<u32>(0, 8)) {
        EXPECT_EQ(sim::cosq_state[0].bandwidths.get({sim::cpu_port, static_cast<int>(queue)}),
                  (sim::Bandwidth{rates[queue], rates[queue]}));
        EXPECT_EQ(cpu_car_read_back(queue, &CpcarHw::ulCir), rates[queue]) << "queue " << queue;
        EXPECT_EQ(cpu_car_read_back(queue, &CpcarHw::ulCbs), 64U) << "queue " << queue;
    }
    EXPECT_EQ(sim::rate_state[0].egress.get(sim::cpu_port), (sim::Limit{5000, 512}));
    EXPECT_EQ(sim::rate_state[0].cpu_queue_map.size(), 5U);

    ASSERT_EQ(set(Command::RateLimitMode, no_interface, kel_enabled), 0);
    EXPECT_EQ(sim::switch_control(0, 130), 20);
    EXPECT_EQ(sim::switch_control(0, 264), 20);
    EXPECT_EQ(sim::soc(0).shell_lines.back(), "m EFP_METER_CONTROL PACKET_IFG_BYTES=20");
    // Suspending the CPU limits has to read the CPU port's present limit. When that read fails,
    // the command answers -1 and 5000 and 512 stay in place.
    sim::fail_call("bcm_port_rate_egress_get", {.times = 1});
    EXPECT_EQ(set(Command::UpgradeCpuCar, no_interface, cpu_car_suspend), -1);
    EXPECT_EQ(sim::rate_state[0].egress.get(sim::cpu_port), (sim::Limit{5000, 512})) << "nothing lifted";
    ASSERT_EQ(set(Command::RateLimitMode, no_interface, 2U), 0);
    EXPECT_EQ(sim::switch_control(0, 130), 0);
    EXPECT_EQ(sim::soc(0).shell_lines.back(), "m EFP_METER_CONTROL PACKET_IFG_BYTES=0");
}

TEST_F(TwoChipSwitch, OnFamilyOneTheGapHasOneControl)
{
    ASSERT_EQ(set(Command::RateLimitMode, no_interface, kel_enabled), 0);
    EXPECT_EQ(sim::switch_control(0, 130), 20);
    EXPECT_EQ(sim::switch_control(0, 264), 0);
    const auto& lines = sim::soc(0).shell_lines;
    // All recorded lines are searched and not just the last, so a meter line sent earlier would be
    // found too.
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                             [](const std::string& line) { return line.find("EFP_METER_CONTROL") != line.npos; }));
}

// The queue mapping is what a failed discard call leaves out, so no priority has a queue on chip
// 0. The ports' own setup does not hang on that step: eth1148 still has its trust.
TEST_F(Switch, AFailedQosStepLeavesTheQueueMappingButNoPortOut)
{
    sim::fail_call("bcmx_cosq_discard_set");
    start(family1_board);
    EXPECT_THAT(sim::cosq_state[0].queue_of_priority, IsEmpty());
    EXPECT_EQ(record_of("eth1148").qos.qos_trust, QosTrust::Cos);
}

constexpr sim::Bandwidth left_limited = {64, 64};

// The simulator's shapers come up unlimited, as start-up leaves a port's queues, so a queue that start-up missed would
// look lifted. Here every scheduler input of a new node comes up with `left_limited` instead.
void start_scheduler_inputs_limited()
{
    // The hook is copied for each call, so what it has seen lives beside it.
    sim::before_each_call([seen = std::make_shared<std::set<std::pair<int, bcm_gport_t>>>()] {
        // This runs before each simulated call, so a new node gets its limit ahead of the first
        // call after its creation, and start-up can lift it only later. `seen` keeps a node from
        // being limited a second time, which would undo that lifting.
        for (int unit = 0; unit < sim::unit_count; ++unit) {
            for (const auto& [id, node] : sim::cosq_state[unit].nodes) {
                // Unit and id together name a node, as both chips may use the same id. emplace()
                // gives false for a pair already seen.
                if (node.flags != BCM_COSQ_GPORT_SCHEDULER || !seen->emplace(unit, id).second)
                    continue;
                for (const int input : Range(0, node.inputs))
                    sim::cosq_state[unit].bandwidths.set({id, input}, left_limited);
            }
        }
    });
}

TEST_F(Switch, SchedulerTreesAreBuiltOnceAndTakeWeightsAndBandwidth)
{
    // The hook has to be in place before start() builds the nodes. It comes off right after, so
    // that the checks below see what start-up and the commands wrote.
    start_scheduler_inputs_limited();
    start(family2_board);
    sim::before_each_call({});
    for (const net_device& dev : all_devices()) {
        if (!is_local_port(dev))
            continue;
        const dev_priv_t& port = *priv_of(dev);
        const sim::CosqState& chip = sim::cosq_state[port.swi_unit];
        for (const int queue : Range(0, BCM_COS_COUNT))
            EXPECT_EQ(chip.bandwidths.get({port.qos.tree.qos_l0_gport, queue}), sim::Bandwidth{})
                << dev.name << " queue " << queue + 1 << " is lifted";
        // Start-up does not lift this input of a level-one node, so it still holds 64 and 64. That
        // proves the hook did its work, and that the unlimited inputs above were lifted and not
        // merely never limited.
        EXPECT_EQ(chip.bandwidths.get({port.qos.tree.qos_l1_gport[0], 0}), left_limited) << "there was a limit to lift";
    }
    const size_t nodes = sim::cosq_state[0].nodes.size();
    // The total is not fixed, just its remainder: 55 % 25 is 5, so 30, 55 or 80 nodes would all
    // do.
    EXPECT_EQ(nodes % 25, 55 % 25U);
    for (const auto& [id, node] : sim::cosq_state[0].nodes) {
        if (node.flags != BCM_COSQ_GPORT_SCHEDULER) {
            EXPECT_EQ(node.inputs, 1) << "a queue node holds one queue";
        }
    }
    EXPECT_EQ(sim::rate_state[0].cpu.get(37), (sim::Limit{800, 5000}));
    // Running the CPU setup a second time must find the trees in place and add no nodes.
    ASSERT_EQ(bcm_rate_cpu_init(), 0);
    EXPECT_EQ(sim::cosq_state[0].nodes.size(), nodes);

    const bcm_gport_t top = record_of("eth1101").qos.tree.qos_l0_gport;
    ASSERT_EQ(set(Command::QueueSchedule, "eth1101", ScheduleRequest{0, ScheduleMode::Drr, {1, 2, 3}}), 0);
    // Weights go to the queues in order, so the third, 3, lands on input 2. A request for one
    // queue counts from 1 instead: queue 8 below is input 7.
    EXPECT_EQ(sim::cosq_state[0].shares.get({top, 2}), (sim::Share{BCM_COSQ_DRR, 3}));
    EXPECT_EQ(port_control("eth1101", 286), 1);
    ASSERT_EQ(set(Command::QueueBandwidth, "eth1101", QueueBandwidthRequest{.queue = 8, .cir = 100, .pir = 200}), 0);
    EXPECT_EQ(sim::cosq_state[0].bandwidths.get({top, 7}), (sim::Bandwidth{100, 200}));
    EXPECT_EQ(answer_to(Command::QueueBandwidth, "eth1101", QueueBandwidthRequest{.queue = 8}).pir, 200U);
    ASSERT_EQ(set(Command::QueueBandwidth, "eth1101", QueueBandwidthRequest{.queue = 8, .pir = ~0U}), 0);
    EXPECT_LT(sim::cosq_state[0].bandwidths.get({top, 7}).max_kbps, ~0U) << "within the port's speed";
    EXPECT_EQ(set(Command::QosTrust, "eth1101", QosPortCfg{.trust = QosTrust::Port}), -1);
}

TEST_F(Qos, ADscpProfileClassifiesAndItsDropRuleComesAndGoes)
{
    // DSCP is the upper six bits of the TOS byte, so 46 becomes 184 here.
    const Frame expedited = ethernet().tag(10).ipv4("10.0.0.1", "10.0.0.2", {.tos = 46 << 2}).udp(1000, 2000);
    const QosPortCfg port = {.ifindex = ifindex_of("eth1101"), .dscp_profile = 7, .dscp_rewrite_profile = 1};
    DscpProfileRequest profile = {.profile = 7};
    profile.map.priority[10] = 5;
    profile.map.color[10] = QosColor::Yellow;
    profile.map.priority[12] = 3;
    profile.map.color[12] = QosColor::Red;
    profile.map.priority[46] = priority_drop;
    const size_t rules = sim::installed_rules(0).size();

    ASSERT_EQ(set(Command::DscpProfile, no_interface, profile), 0);
    sim::fail_call("bcm_field_entry_install", {.times = 1});
    EXPECT_EQ(set(Command::PortDscpProfile, no_interface, port), -1) << "its drop rule failed";
    // After the failed attempt, binding twice must still end with one rule: the failure leaves
    // none behind, and the repeat adds no second.
    for (int twice = 0; twice < 2; ++twice)
        ASSERT_EQ(set(Command::PortDscpProfile, no_interface, port), 0);
    EXPECT_EQ(sim::installed_rules(0).size(), rules + 1);
    EXPECT_EQ(sim::installed_rules(0).back().stage, sim::Stage::Vlan);
    EXPECT_EQ(passing("eth1101", expedited), 0);
    EXPECT_EQ(passing("eth1102", expedited), 10);

    // Each of the two maps keeps the other's half of an entry.
    DscpRewriteRequest rewrite = {.profile = 1};
    rewrite.map[10] = 12;
    ASSERT_EQ(set(Command::DscpRewriteProfile, no_interface, rewrite), 0);
    ASSERT_EQ(set(Command::PortDscpRewrite, no_interface, port), 0);
    // DSCP 46 no longer asks for a drop, so binding again has to take the rule away. The rewrite
    // of 10 to 12, written before, has to survive this.
    profile.map.priority[46] = 6;
    ASSERT_EQ(set(Command::DscpProfile, no_interface, profile), 0);
    ASSERT_EQ(set(Command::PortDscpProfile, no_interface, port), 0);
    EXPECT_EQ(sim::priority_state[0].dscp.get(chip_port("eth1101").port, {10, 0}), Pair(12, 5 | BCM_PRIO_YELLOW));
    EXPECT_EQ(sim::priority_state[0].dscp.get(chip_port("eth1101").port, {12, 0}).second, 3 | BCM_PRIO_RED);
    EXPECT_EQ(passing("eth1101", expedited), 10);
    EXPECT_EQ(sim::installed_rules(0).size(), rules);

    ASSERT_EQ(del(Command::DscpProfile, no_interface, profile), 0);
    EXPECT_EQ(set(Command::PortDscpProfile, no_interface, port), -1);
    // Profile 8 is refused for defining and binding alike, while 7 was accepted above. A group
    // without members has no port to write to, and binding it succeeds.
    EXPECT_EQ(set(Command::DscpProfile, no_interface, DscpProfileRequest{.profile = 8}), -1);
    EXPECT_EQ(set(Command::PortDscpProfile, no_interface, QosPortCfg{.ifindex = port.ifindex, .dscp_profile = 8}), -1);
    EXPECT_EQ(set(Command::PortDscpProfile, no_interface, QosPortCfg{.ifindex = create_group(1).ifindex}), 0);
}

TEST_F(Qos, ACosProfileColoursByItsMapOrByDei)
{
    const auto entry = [](int cos, int cfi) {
        return sim::priority_state[0].ingress.get(chip_port("eth1101").port, {cos, cfi});
    };
    QosPortCfg port = {.ifindex = ifindex_of("eth1101")};
    ASSERT_EQ(set(Command::CosProfile, no_interface, CosProfileRequest{0, {{4, priority_drop}, {QosColor::Red}}}), 0);

    sim::fail_call("bcm_field_entry_install", {.times = 1});
    EXPECT_EQ(set(Command::PortCosProfile, no_interface, port), -1);
    ASSERT_EQ(set(Command::PortCosProfile, no_interface, port), 0);
    // Without DEI colouring the CFI bit has no say: CFI 1 gets red from the map.
    EXPECT_EQ(entry(0, 1), Pair(4, BCM_COLOR_RED));
    EXPECT_EQ(passing("eth1101", large_frame(10, 1)), 0);
    EXPECT_EQ(passing("eth1101", large_frame(10, 2)), 10);

    port.dei_color = kel_enabled;
    ASSERT_EQ(set(Command::PortCosProfile, no_interface, port), 0);
    // Now the bit decides, 0 for green and 1 for yellow, and the map's red no longer counts. The
    // priority of 4 still comes from the map.
    EXPECT_EQ(entry(0, 0), Pair(4, BCM_COLOR_GREEN));
    EXPECT_EQ(entry(0, 1), Pair(4, BCM_COLOR_YELLOW));

    // A failure ends the work on its own priority only.
    sim::fail_call("bcm_port_vlan_priority_map_get", {.times = 1});
    // The failed read hits CoS 0, whose entry stays yellow, while CoS 2 goes on to green although
    // the command answers -1.
    EXPECT_EQ(set(Command::PortColorAware, no_interface, ColorAwareRequest{port.ifindex, kel_disabled}), -1);
    EXPECT_EQ(entry(0, 1), Pair(4, BCM_COLOR_YELLOW));
    EXPECT_EQ(entry(2, 1), Pair(0, BCM_COLOR_GREEN));
}

TEST_F(Qos, RemarkingSetsCosAndDeiApart)
{
    const int number = chip_port("eth1101").port;
    const QosPortCfg port = {.ifindex = ifindex_of("eth1101"), .cos_remark = kel_enabled, .dei_remark = kel_enabled};
    ASSERT_EQ(set(Command::CosRemarkProfile, no_interface, CosRemarkRequest{0, {7, 6}}), 0);
    ASSERT_EQ(set(Command::PortCosRemarkEnable, no_interface, port), 0);
    ASSERT_EQ(set(Command::PortCosRemark, no_interface, port), 0);
    // Entry 1 of the list, 6, is the CoS that priority 1 leaves with. The second half of the pair
    // is the DEI bit, 0 for green and 1 for red.
    EXPECT_EQ(sim::priority_state[0].egress.get(number, {1, BCM_COLOR_GREEN}), Pair(6, 0));
    EXPECT_EQ(sim::priority_state[0].egress.get(number, {1, BCM_COLOR_RED}), Pair(6, 1));
    EXPECT_EQ(port_control("eth1101", 43), 0);
    EXPECT_EQ(sim::switch_control(0, number, 143), 1);
}

TEST_F(Qos, TrustAndOverwriteDecideWhoseWordThePriorityIs)
{
    const int number = chip_port("eth1125").port;
    ASSERT_EQ(set(Command::PortPriority, "eth1125", QosPortCfg{.default_priority = 3, .overwrite = kel_enabled}), 0);
    EXPECT_EQ(sim::port_setup(1, number).default_priority, 3);
    // After the trust come the DSCP mode, VLAN port control 11 and port control 20. Port has to
    // stay last: it leaves control 20 at 0, which the overwrite check after the loop starts from.
    const std::tuple<QosTrust, int, int, int> cases[] = {{QosTrust::Dscp, 2, 0, 1},
                                                         {QosTrust::CosAndDscp, 2, 1, 1},
                                                         {QosTrust::Cos, 0, 1, 1},
                                                         {QosTrust::Port, 0, 0, 0}};
    for (const auto& [trust, dscp_mode, trusts_cos, keeps_priority] : cases) {
        ASSERT_EQ(set(Command::QosTrust, "eth1125", QosPortCfg{.trust = trust}), 0);
        EXPECT_EQ(sim::priority_state[1].dscp_modes.get(number), dscp_mode);
        EXPECT_EQ(sim::vlan_state[1].port_controls.get({number, 11}), trusts_cos);
        EXPECT_EQ(port_control("eth1125", 20), keeps_priority);
    }
    // Trust and overwrite write the same port control 20, and the later command wins: trust is
    // still Port, which set 0, and turning overwrite off brings 1.
    ASSERT_EQ(set(Command::PortPriority, "eth1125", QosPortCfg{.overwrite = kel_disabled}), 0);
    EXPECT_EQ(port_control("eth1125", 20), 1);
    EXPECT_EQ(set(Command::QosTrust, "eth1125", QosPortCfg{.trust = QosTrust{5}}), BCM_E_PARAM);
    EXPECT_EQ(set(Command::QosTrust, no_interface, QosPortCfg{.trust = QosTrust::Cos}), -1);
}

TEST_F(Qos, QueuesTakeWeightsBandwidthAndDiscardCurves)
{
    // The chip counts queues from 0, so this is queue 2 of the requests below.
    const sim::Queue queue = {chip_port("eth1125").port, 1};
    const sim::CosqState& chip = sim::cosq_state[1];
    ASSERT_EQ(set(Command::QueueSchedule, "eth1125", ScheduleRequest{0, ScheduleMode::Drr, {1, 2}}), 0);
    EXPECT_EQ(set(Command::QueueSchedule, "eth1125", ScheduleRequest{0, ScheduleMode{4}, {}}), -1);
    // The second weight, 2, is written as 4 on this chip, where the chip with scheduler trees took
    // 3 as it was. The refused mode 4 changed nothing.
    EXPECT_EQ(chip.shares.get(queue), (sim::Share{BCM_COSQ_DRR, 4}));

    QueueBandwidthRequest bandwidth = {.queue = 2, .cir = 2000000, .cbs = 16};
    ASSERT_EQ(set(Command::QueueBandwidth, "eth1125", bandwidth), 0);
    // The command writes the capped rate back into the request. On this chip the CIR becomes the
    // upper bound and the lower stays 0, where the chip with trees took CIR and PIR as the two
    // bounds.
    EXPECT_EQ(bandwidth.cir, 1048576U);
    EXPECT_EQ(chip.bandwidths.get(queue), (sim::Bandwidth{0, 1048576}));
    // The request gives kbytes and the chip takes kbit: 16 * 8 = 128.
    EXPECT_EQ(chip.controls.get({queue, BCM_COSQ_CONTROL_BURST_KBIT}), 128);
    EXPECT_EQ(answer_to(Command::QueueBandwidth, "eth1125", QueueBandwidthRequest{.queue = 2}).cbs, 16U);
    ASSERT_EQ(set(Command::QueueBandwidth, "eth1125", QueueBandwidthRequest{.queue = 0, .cir = 5000, .cbs = 1}), 0);
    EXPECT_EQ(chip.bandwidths.get({queue.first, 7}), (sim::Bandwidth{0, 5000})) << "queue 0 is every queue";
    // Queue 0 reaches each queue on its own, without a limit on the port as a whole.
    EXPECT_EQ(chip.bandwidths.get({queue.first, BCM_COSQ_WHOLE_PORT}), sim::Bandwidth{});

    const DiscardRequest curves = {.queue = 2, .red = {10, 30, 50}, .yellow = {40, 40, 9}, .green = {60, 70, 80}};
    ASSERT_EQ(set(Command::QueueWred, "eth1125", curves), 0);
    // Red starts at 10, and its rise of 50 over 30 - 10 = 20 gives a slope of 2 with the fraction
    // dropped. Yellow starts and ends at 40, which leaves nothing to divide by, and gets 90.
    EXPECT_EQ(chip.discards.get({queue, BCM_COSQ_DISCARD_RED}), (sim::Discard{10, 2}));
    EXPECT_EQ(chip.discards.get({queue, BCM_COSQ_DISCARD_YELLOW}), (sim::Discard{40, 90}));
    ASSERT_EQ(set(Command::QueueSred, "eth1125", curves), 0);
    // SRED replaces what WRED wrote for green: 10 and 50 appear in the red curve only, not in
    // green's own 60, 70 and 80. Deleting SRED puts 100 and 7 there and does not bring the WRED
    // curve back. Deleting WRED then removes all the entries.
    EXPECT_EQ(chip.discards.get({queue, BCM_COSQ_DISCARD_GREEN}), (sim::Discard{10, 50}));
    ASSERT_EQ(del(Command::QueueSred, "eth1125", curves), 0);
    EXPECT_EQ(chip.discards.get({queue, BCM_COSQ_DISCARD_GREEN}), (sim::Discard{100, 7}));
    ASSERT_EQ(del(Command::QueueWred, "eth1125", curves), 0);
    EXPECT_THAT(chip.discards, IsEmpty());

    sim::record_calls();
    // The single | runs both commands even if one fails, and the result is 0 only when both
    // succeed.
    ASSERT_EQ(set(Command::QueueWred, "eth1125", curves) | del(Command::QueueWred, "eth1125", curves), 0);
    const std::vector<sim::Call> writes = sim::recorded_calls("bcmx_cosq_discard_port_set");
    ASSERT_FALSE(writes.empty());
    for (const sim::Call& write : writes)
        EXPECT_EQ(write.arguments.back(), 4) << "the average time of every discard curve";
}

TEST_F(Qos, QueueCountersReadAndClearDespiteOneThatTheChipLacks)
{
    const auto counters = [] {
        return answer_to(Command::QueueStatistics, "eth1101", QueueCountersRequest{.queue = 3}).counters;
    };
    sim::count_queued_frame(0, chip_port("eth1101").port, 2, 100);
    // Only the first counter read fails, with the SDK's answer for something the chip does not
    // have. The command must go on and still give the 100 bytes.
    sim::fail_call("bcmx_cosq_stat_get", {.status = BCM_E_UNAVAIL, .times = 1});
    EXPECT_EQ(counters().passed_bytes.value(), 100U);
    ASSERT_EQ(set(Command::QueueStatisticsClear, "eth1101", QueueCountersRequest{.queue = 3}), 0);
    EXPECT_EQ(counters().passed_packets.value(), 0U);
    EXPECT_EQ(get(Command::QueueStatistics, "eth1101", QueueCountersRequest{.queue = 9}), -1);
}

} // namespace
} // namespace dax::test
