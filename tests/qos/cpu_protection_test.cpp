// CPU CAR of the queues, the CPU port and single ports.
#include "tests/qos/qos_fixture.h"

namespace dax::test {
namespace {

constexpr CpcarHw packets(u32 queue, u32 pps)
{
    return {.ulQueueId = queue, .ulMode = CpuCarMode::Pps, .ulPps = pps};
}

constexpr CpcarHw kbits(CpuCarType type, u32 cir, u32 cbs)
{
    return {.ulType = type, .ulMode = CpuCarMode::Kbps, .ulCir = cir, .ulCbs = cbs};
}

CpcarHw read_back(u32 queue)
{
    return answer_to(Command::CpuCar, no_interface, CpcarHw{.ulQueueId = queue});
}

AclCounters counted(CpuCarType type, u32 queue = 0, Interface interface = no_interface)
{
    return answer_to(Command::CpuCarStatistics, interface, CarStatics{type, queue}).counters;
}

Frame dhcp(u16 from, u16 to)
{
    return ethernet(broadcast).ipv4("0.0.0.0", "255.255.255.255").udp(from, to).pad_to(990);
}

TEST_F(TwoChipSwitch, CpuCarIsSplitOverTheChipsAndReadsBack)
{
    ASSERT_EQ(set(Command::CpuCar, no_interface, packets(17, 1001)), 0);
    EXPECT_EQ(sim::rate_state[1].cpu.get(17), (sim::Limit{501, 2000}));
    EXPECT_EQ(read_back(17).ulPps, 1002U);
    ASSERT_EQ(set(Command::CpuCar, no_interface, packets(17, 0)), 0);
    EXPECT_EQ(read_back(17).ulPps, 2U);

    ASSERT_EQ(set(Command::CpuCar, no_interface, kbits(CpuCarType::All, 6000, 20)), 0);
    EXPECT_EQ(sim::cosq_state[1].bandwidths.get({sim::cpu_port, BCM_COSQ_WHOLE_PORT}), (sim::Bandwidth{0, 3000}));
    EXPECT_EQ(sim::cosq_state[1].bandwidths.get({sim::cpu_port, 0}), sim::Bandwidth{}) << "the port, not each queue";
    sim::fail_call("bcm_rx_rate_set", {.unit = 1});
    EXPECT_EQ(set(Command::CpuCar, no_interface, packets(whole_cpu_port, 100)), -1);
    const CpcarHw port = read_back(whole_cpu_port);
    EXPECT_EQ(std::tuple(port.ulMode, port.ulCir, port.ulCbs), std::tuple(CpuCarMode::Kbps, 6000U, 20U));
}

TEST_F(OneChipSwitch, PacketsBecomeBitsByTheQueuesPacketLength)
{
    ASSERT_EQ(set(Command::CpuCar, no_interface, packets(2, 1000)), 0);
    EXPECT_EQ(sim::cosq_state[0].bandwidths.get({sim::cpu_port, 2}).max_kbps, 992U);
    EXPECT_EQ(read_back(2).ulPps, 1000U);

    ASSERT_EQ(bcm_cpucar_pktlen_set(2, 500), 0);
    EXPECT_EQ(sim::cosq_state[0].bandwidths.get({sim::cpu_port, 2}).max_kbps, 4000U);
    sim::fail_call("bcm_cosq_port_bandwidth_set", {.times = 1});
    EXPECT_EQ(bcm_cpucar_pktlen_set(2, 64), -1);
    EXPECT_EQ(read_back(2).ulPps, 1000U);
    ASSERT_EQ(bcm_cpucar_pktlen_set(2, 1U << 29), 0);
    EXPECT_EQ(read_back(2).ulPps, 0U);

    ASSERT_EQ(set(Command::CpuCar, no_interface, kbits(CpuCarType::All, 6000, 20)), 0);
    EXPECT_EQ(sim::rate_state[0].egress.get(sim::cpu_port), (sim::Limit{6000, 160}));
}

TEST_F(OneChipSwitch, CpuCarRefusesWhatNamesNoQueue)
{
    sim::record_calls();
    for (const CpcarHw& request :
         {packets(8, 1), packets(49, 1), kbits(CpuCarType{7}, 1, 1), kbits(CpuCarType{14}, 1, 1)}) {
        EXPECT_EQ(set(Command::CpuCar, no_interface, request), -1);
        EXPECT_EQ(get(Command::CpuCar, no_interface, request), -1);
    }
    EXPECT_EQ(set(Command::CpuCar, no_interface, CpcarHw{}), -1);
    EXPECT_THAT(sim::recorded_calls("bcm"), IsEmpty());
    EXPECT_EQ(answer_to(Command::CpuQueueMapping, no_interface, TypeCos{CpuCarType::Stp, 0}).queue, 6U);
    EXPECT_EQ(get(Command::CpuQueueMapping, no_interface, TypeCos{CpuCarType{14}, 0}), -1);
    EXPECT_EQ(set(Command::CpuQueueMapping, "eth1101", TypeCos{CpuCarType::Stp, 1}), -1);
    EXPECT_EQ(bcm_dax_port2cpuq_queueid_get(0, 2, CpuCarType::Stp), -1);
}

TEST_F(OneChipSwitch, TheConsoleShowsPacketLengthsAndLimits)
{
    ASSERT_EQ(bcm_cpucar_pktlen_set(2, 500), 0);
    ASSERT_EQ(bcm_cpucar_pktlen_show(2), 0);
    ASSERT_EQ(bcm_cpucar_pktlen_show(whole_cpu_port), 0);
    EXPECT_EQ(sim::take_console(), "\r\n    2       500\r\n\r\n global     124\r\n");
    ASSERT_EQ(bcm_cpucar_cosinfo_show(1), 0);
    EXPECT_EQ(sim::take_console(), "<6>cos    1: min rate         64 kbps, max rate         64 kbps\r\n");
    EXPECT_EQ(bcm_cpucar_pktlen_show(whole_cpu_port + 1), -1);
    log_everything();
    EXPECT_EQ(bcm_cpucar_cosinfo_show(whole_cpu_port + 1), -1);
    EXPECT_THAT(sim::take_console(), HasSubstr("Error, cpucos=49 is invalid"));
}

TEST_F(TwoChipSwitch, NoPortHasACpuQueueOfItsOwn)
{
    for (const auto show : {bcm_cpucar_cosmapping_show, bcm_cpucar_aclid_show}) {
        EXPECT_EQ(show(2, 0), -1);
        EXPECT_EQ(show(0, max_chip_ports), -1);
        sim::take_console();
        ASSERT_EQ(show(1, 29), 0);
        EXPECT_EQ(sim::take_console(), "\r\nUNIT: 1, BCMPORT: 29\r\n");
    }

    u32 acl_id = 77;
    EXPECT_EQ(bcm_dax_port2cpuq_aclid_get(0, 2, Protocol::Goose, &acl_id), 0);
    EXPECT_EQ(acl_id, 77U);
    EXPECT_EQ(bcm_dax_port2cpuq_aclid_get(0, 2, Protocol{protocol_count}, &acl_id), -1);
    sim::record_calls();
    EXPECT_EQ(bcm_lom_cpucar_port2cpuq_acl_init(), 0);
    EXPECT_THAT(sim::recorded_calls("bcm"), IsEmpty());
}

TEST_F(TwoChipSwitch, ATraversalSwitchesAProtocolOnEveryPort)
{
    const size_t rules = sim::installed_rules(1).size();
    ASSERT_EQ(bcm_dax_port2cpuq_port_traversal(Protocol::LldpCopy, true), 0);
    EXPECT_EQ(sim::installed_rules(1).size(), rules + 1);
    ASSERT_EQ(bcm_dax_port2cpuq_port_traversal(Protocol::LldpCopy, false), 0);
    EXPECT_EQ(sim::installed_rules(1).size(), rules);
}

TEST_F(TwoChipSwitch, AnInternalPriorityCanPickTheCpuQueue)
{
    ASSERT_EQ(bcm_rate_intcos_to_cpucos(100, 0x105, 30), 0);
    for (const int unit : {0, 1}) {
        const sim::CpuQueueEntry* const entry = sim::rate_state[unit].cpu_queue_map.find(100);
        ASSERT_TRUE(entry);
        EXPECT_EQ(*entry, (sim::CpuQueueEntry{.priority = 5, .priority_mask = 15, .queue = 30}));
    }
    EXPECT_EQ(bcm_rate_intcos_to_cpucos(100, 5, whole_cpu_port), -1);
}

class CpuCar : public OnBoard {};

TEST_P(CpuCar, TheLimitsReturnAfterAnUpgrade)
{
    const auto shown = [] {
        std::array<char, 4096> text{};
        DebugOutBuf out = {0, text.size(), text.data()};
        EXPECT_EQ(bcm_cpucos_info_all_show(&out), 0);
        return std::string(text.data(), out.used);
    };
    const std::string before = shown();
    EXPECT_THAT(before, HasSubstr("cpu port: rate       5000"));
    ASSERT_EQ(set(Command::UpgradeCpuCar, no_interface, cpu_car_suspend), 0);
    EXPECT_THAT(shown(), HasSubstr("cpu port: rate          0"));
    EXPECT_EQ(read_back(cpu_queue_of(CpuPacket::Ibc)).ulCir + read_back(cpu_queue_of(CpuPacket::Ip2Me)).ulPps, 0U);
    ASSERT_EQ(set(Command::UpgradeCpuCar, no_interface, 1U), 0);
    EXPECT_EQ(shown(), before);
}

TEST_P(CpuCar, QueuesCountTheirFramesUntilTheyAreReset)
{
    const int last_unit = sim::unit_count - 1;
    sim::count_queued_frame(0, sim::cpu_port, 2, 100);
    sim::count_queued_frame(last_unit, sim::cpu_port, 2, 100);
    sim::count_queued_frame(last_unit, sim::cpu_port, 3, 64);
    EXPECT_EQ(counted(CpuCarType::ByQueue, 2).passed_bytes.value(), 200U);
    EXPECT_EQ(counted(CpuCarType::All).passed_packets.value(), 3U);
    sim::advance(1s);
    EXPECT_EQ(answer_to(Command::CpuQueueRate, no_interface, CosQRateHw{2, 0}).rate,
              has_shaped_cpu_port(0) ? 200U : 2U);

    ASSERT_EQ(del(Command::CpuCarStatisticsReset, no_interface, CpcarHw{.ulQueueId = 3, .reset_queue = 2}), 0);
    EXPECT_EQ(counted(CpuCarType::All).passed_bytes.value(), 64U);
    ASSERT_EQ(del(Command::CpuCarStatisticsReset, no_interface, CpcarHw{CpuCarType::All}), 0);
    EXPECT_EQ(counted(CpuCarType::All).passed_bytes.value(), 0U);

    // A queue names its protocols when one of them has a CPU CAR type.
    const auto protocols = [](u32 queue) {
        return answer_to(Command::CpuCarStatistics, no_interface, CarStatics{CpuCarType::ByQueue, queue}).ulProLst;
    };
    const std::map<u32, u32> named_8 = {{2, 0x8}, {4, 0x880000}, {5, 0xa200084}, {6, 0x1002731}, {7, 0x40}};
    const std::map<u32, u32> named_48 = {{3, 0x3c0}, {10, 0x4},        {11, 0x8},      {12, 0x10},
                                         {13, 0x1},  {16, 0x10000000}, {17, 0x1800000}};
    const std::map<u32, u32>& named = cpu_queue_count() == 8 ? named_8 : named_48;
    for (u32 queue = 0; queue <= cpu_queue_count(); ++queue)
        EXPECT_EQ(protocols(queue), named.contains(queue) ? named.at(queue) : 0U) << "queue " << queue;
}

INSTANTIATE_TEST_SUITE_P(Families, CpuCar, testing::Values(family1_board, family2_board, family4_board));

TEST_F(OneChipSwitch, APortsDhcpInBothDirectionsSharesOneMeter)
{
    bring_up({"eth1101", "eth1102"});
    // Without its second rule the first goes too.
    const size_t rules = sim::installed_rules(0).size();
    sim::fail_call("bcm_field_entry_install", {.skip = 1, .times = 1});
    EXPECT_EQ(set(Command::CpuCar, "eth1101", kbits(CpuCarType::Dhcp, 8, 2)), -1);
    sim::clear_faults();
    EXPECT_EQ(sim::installed_rules(0).size(), rules);

    ASSERT_EQ(set(Command::DhcpRelay, sim::create_vlan_interface(1), kel_enabled), 0);
    ASSERT_EQ(set(Command::DhcpClient, "eth1101", kel_enabled), 0);
    ASSERT_EQ(set(Command::CpuCar, "eth1101", kbits(CpuCarType::Dhcp, 8, 2)), 0);
    EXPECT_TRUE(receive("eth1101", dhcp(68, 67)).cpu_queue);
    EXPECT_TRUE(receive("eth1101", dhcp(67, 68)).cpu_queue);
    EXPECT_FALSE(receive("eth1101", dhcp(68, 67)).cpu_queue);
    EXPECT_TRUE(receive("eth1102", dhcp(68, 67)).cpu_queue);
    EXPECT_EQ(counted(CpuCarType::All).passed_packets.value(), 3U);

    EXPECT_EQ(counted(CpuCarType::Dhcp, 0, "eth1101").passed_packets.value(), 2U);
    EXPECT_EQ(answer_to(Command::CpuCarStatistics, "eth1101", CarStatics{CpuCarType::Dhcp, 0, 0xff}).ulProLst, 0U);
    EXPECT_EQ(counted(CpuCarType::Dhcp, 0, "eth1101").dropped_packets.value(), 1U);
    ASSERT_EQ(del(Command::CpuCarStatisticsReset, "eth1101", CpcarHw{CpuCarType::All}), 0);
    EXPECT_EQ(counted(CpuCarType::Dhcp, 0, "eth1101").passed_packets.value(), 0U);
    EXPECT_EQ(get(Command::CpuCarStatistics, "eth1101", CarStatics{CpuCarType::Lacp}), -1);

    // Once its rules are gone, DHCP counts by no rule, not even by one that took their ids again.
    ASSERT_EQ(del(Command::CpuCar, "eth1101", CpcarHw{CpuCarType::Dhcp}), 0);
    ASSERT_EQ(set(Command::CpuCar, "eth1101", kbits(CpuCarType::Arp, 8, 2)), 0);
    EXPECT_EQ(get(Command::CpuCarStatistics, "eth1101", CarStatics{CpuCarType::Dhcp}), -1);
}

TEST_F(OneChipSwitch, APortsRulesAreReplacedTypeByType)
{
    const Baseline before;
    const size_t rules = sim::installed_rules(0).size();
    ASSERT_EQ(set(Command::CpuCar, "eth1101", kbits(CpuCarType::All, 64, 2)), 0);
    sim::fail_call("bcm_field_entry_destroy", {.times = 1});
    EXPECT_EQ(set(Command::CpuCar, "eth1101", kbits(CpuCarType::All, 128, 2)), -1);
    // The delete of a rule that is replaced takes a record of its own: without it the old rule stays.
    sim::fail_call("KEL_Malloc", {.skip = 1, .times = 1});
    EXPECT_EQ(set(Command::CpuCar, "eth1101", kbits(CpuCarType::Arp, 256, 2)), -1);

    std::multiset<u32> rates;
    int bridge_groups = 0;
    for (const sim::Rule& rule : sim::rules_matching(0, sim::Field::InPort, chip_port("eth1101").port)) {
        rates.insert(sim::policer_config(0, rule.policers[0]).committed_kbps);
        bridge_groups += rule.has(sim::Field::DstMac) &&
                         rule.matches.at(sim::Field::DstMac) == sim::FieldMatch{0x0180c2000000, 0xffffff000000};
    }
    EXPECT_EQ(sim::installed_rules(0).size(), rules + 9);
    EXPECT_EQ(rates.count(128), 8U);
    EXPECT_EQ(rates.count(64), 1U);
    EXPECT_EQ(bridge_groups, 1) << "BPDUs go to any group address of bridges";

    // A delete takes its record first, and DHCP's takes one more: without them nothing goes.
    for (const auto& [type, skipped] : {std::pair{CpuCarType::All, 0}, {CpuCarType::Dhcp, 0}, {CpuCarType::Dhcp, 1}}) {
        sim::fail_call("KEL_Malloc", {.skip = skipped, .times = 1});
        EXPECT_EQ(del(Command::CpuCar, "eth1101", CpcarHw{type}), -1);
        sim::clear_faults();
        EXPECT_EQ(sim::installed_rules(0).size(), rules + 9);
    }
    for (int twice = 0; twice < 2; ++twice)
        ASSERT_EQ(del(Command::CpuCar, "eth1101", CpcarHw{CpuCarType::All}), 0);
    before.expect_restored();
    sweep([] { return set(Command::CpuCar, "eth1101", kbits(CpuCarType::Dhcp, 64, 2)); },
          [] { del(Command::CpuCar, "eth1101", CpcarHw{CpuCarType::Dhcp}); }, empty_rule_group);
}

TEST_F(OneChipSwitch, APortsRulesNeedTheCpuPortOfItsChip)
{
    const Baseline before;
    net_device& cpu = device("cpu0");
    cpu.ifflags &= ~IFF_KIND_CPU;
    EXPECT_EQ(set(Command::CpuCar, "eth1101", kbits(CpuCarType::Arp, 64, 2)), -1);
    cpu.ifflags |= IFF_KIND_CPU;
    before.expect_restored();
}

TEST_F(OneChipSwitch, APortSetForAllTypesTakesItsRecordBeforeAnyRule)
{
    const size_t rules = sim::installed_rules(0).size();
    log_everything();
    int refused = 0;
    for (int skipped = 0;; ++skipped) {
        ASSERT_LT(skipped, 200) << "the set never runs clean";
        sim::take_console();
        sim::fail_call("KEL_Malloc", {.skip = skipped, .times = 1});
        const int status = set(Command::CpuCar, "eth1101", kbits(CpuCarType::All, 64, 2));
        sim::clear_faults();
        if (sim::take_console().find("Error, acl is NULL, dax_malloc failed") != std::string::npos) {
            ++refused;
            EXPECT_EQ(status, -1);
            EXPECT_EQ(sim::installed_rules(0).size(), rules) << "allocation " << skipped + 1;
        }
        ASSERT_EQ(del(Command::CpuCar, "eth1101", CpcarHw{CpuCarType::All}), 0);
        if (status == 0)
            break;
    }
    EXPECT_EQ(refused, 1) << "one record serves every type";
}

} // namespace
} // namespace dax::test
