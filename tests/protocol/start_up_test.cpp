#include "bcm_dax/protocol/security.h"
#include "sdk/port_mask.h"
#include "sdk/soc.h"
#include "sim/kel/box.h"
#include "sim/kernel/files.h"
#include "sim/sdk/remote_cpu.h"
#include "sim/sdk/switch.h"
#include "tests/protocol/protocol_fixture.h"
#include "tests/support/macs.h"

namespace dax::test {

INSTANTIATE_TEST_SUITE_P(, ProtocolRules, testing::ValuesIn(benches), testing::PrintToStringParamName());

namespace {

TEST_P(ProtocolRules, FloodsSpareTheCpuUnlessItAsks)
{
    const struct {
        const char* destination;
        int (*to_cpu)(u32);
    } kinds[] = {{"ff:ff:ff:ff:ff:ff", _bcm_sec_bcast_to_cpu},
                 {"02:00:00:00:00:0b", _bcm_sec_dlf_to_cpu},
                 {"01:00:5e:01:01:01", _bcm_sec_unknown_mcast_to_cpu}};
    for (const auto& opened : kinds) {
        ASSERT_EQ(opened.to_cpu(kel_enabled), 0);
        for (const auto& sent : kinds) {
            EXPECT_EQ(receive(port, ethernet(sent.destination).type(0x88b5)),
                      &sent == &opened ? copied(queue_0) : flooded());
        }
        ASSERT_EQ(opened.to_cpu(kel_disabled), 0);
    }
}

TEST_P(ProtocolRules, UnknownUnicastCanBeBlocked)
{
    ASSERT_EQ(set(Command::DlfForwarding, no_interface, 2), 0);
    EXPECT_EQ(receive(port, ethernet().ipv4()), dropped());
    EXPECT_EQ(receive(port, arp_request()), flooded());

    sim::fail_call("bcm_port_flood_block_set", {.skip = 100, .times = 1});
    EXPECT_EQ(set(Command::DlfForwarding, no_interface, 1), -1);
    s32 enable = 0;
    bcm_lom_dlf_forwarding_enable_get(enable);
    EXPECT_EQ(enable, 2);
    ASSERT_EQ(set(Command::DlfForwarding, no_interface, 1), 0);
    EXPECT_EQ(receive(port, ethernet().ipv4()), flooded());
}

TEST_P(ProtocolRules, TheDefaultRulesDropTrapAndQueue)
{
    EXPECT_EQ(receive(port, ethernet(broadcast, sys_info.system_mac).ipv4()), dropped());
    EXPECT_EQ(receive(port, ethernet(broadcast, "01:00:5e:00:00:01").ipv4()), dropped());
    EXPECT_EQ(receive(port, ethernet().type(0x1a78)), trapped({1, 7}));
    EXPECT_EQ(receive(port, ethernet().type(0x8895)), copied({6, 34}));
    EXPECT_EQ(receive(port, ethernet(broadcast).ipv4().udp(520, 520)), copied({4, 25}));
    EXPECT_EQ(receive(port, ethernet().ipv4("10.0.0.1", "10.9.0.184").udp(1, 3784)), trapped({5, 28}));
    // Substation traffic goes at the top internal priority.
    for (const u16 substation : {0x88b8, 0x88ba}) {
        const auto rules = sim::rules_matching(chip_port(port).unit, sim::Field::EtherType, substation);
        ASSERT_THAT(rules, testing::SizeIs(1)) << substation;
        EXPECT_EQ(rules.front().parameter(sim::Action::PrioIntNew), 7) << substation;
    }

    const std::pair<Frame, Queue> queued[] = {
        {ethernet().ipv4().tcp(1, 22), {5, 31}},  {ethernet().ipv4().udp(1, 161), {2, 14}},
        {ethernet().ipv6().tcp(179, 1), {0, 24}}, {ethernet().ipv4().udp(1, 123), {5, 29}},
        {ethernet().ipv4().icmp(8), icmp_queue},  {ethernet().type(0x8851), {7, 36}},
        {ethernet().ipv6().icmp(135), {1, 8}},    {ethernet().ipv4("10.0.0.1", "10.0.0.2", {.protocol = 89}), {4, 25}},
    };
    for (const auto& [frame, queue] : queued)
        EXPECT_EQ(receive(port, frame), flooded());
    _bcm_sec_dlf_to_cpu(kel_enabled);
    for (const auto& [frame, queue] : queued)
        EXPECT_EQ(receive(port, frame), copied(queue));
}

TEST_F(TwoChipSwitch, EveryProtocolNumberHasARuleThatTheChipsTakeOrIsReserved)
{
    std::set<u32> reserved = {17, 21, 22, 23, 27, 28, 31, 37, 50, 51, 52, 86, 87, 89, 91, 94, 129, 135, 142, 143, 156};
    for (u32 number = 56; number <= 70; ++number)
        reserved.insert(number);
    for (u32 number = 0; number <= protocol_count; ++number) {
        const bool has_rule = !reserved.contains(number);
        EXPECT_EQ(bcm_lom_protocol_enable_set(Protocol{number}, ifindex_of("eth1130"), true), has_rule ? 0 : -1)
            << number;
        EXPECT_EQ(_bcm_dax_sys_aclid_get(nullptr, Protocol{number}) != 0, has_rule) << number;
    }
}

TEST_F(TwoChipSwitch, TheVariantsServeOnlyTheirOwnNumbers)
{
    const std::set<u32> per_interface = {18, 19, 29, 30, 32, 33, 34, 35, 36, 38, 71, 72, 88, 90, 92, 93, 138};
    const u32 group = create_group(1).ifindex;
    const Baseline before;
    for (u32 number = 0; number <= protocol_count; ++number) {
        for (const bool enable : {true, true, false, false}) {
            EXPECT_EQ(bcm_lom_protocol_ag_vlan_enable_set(Protocol{number}, group, enable),
                      per_interface.contains(number) ? 0 : -1)
                << number;
            EXPECT_EQ(bcm_lom_protocol_vlanid_enable_set(Protocol{number}, 10, enable),
                      number >= 78 && number <= 85 ? 0 : -1)
                << number;
        }
    }
    before.expect_restored();
}

TEST_F(TwoChipSwitch, AFailedSetForgetsItsAclAndAFailedDeleteCanBeRepeated)
{
    ASSERT_EQ(set(Command::Rip, no_interface, 1), 0);
    sim::fail_call("bcm_field_entry_reinstall", {.times = 1});
    EXPECT_EQ(set(Command::Rip, no_interface, 1), -1);
    EXPECT_EQ(_bcm_dax_sys_aclid_get(nullptr, Protocol::RipV2), 0U);

    const Baseline before;
    ASSERT_EQ(bcm_lom_protocol_vlanid_enable_set(Protocol::NaSnooped, 10, true), 0);
    sim::fail_call("bcm_field_entry_destroy", {.times = 1});
    EXPECT_EQ(bcm_lom_protocol_vlanid_enable_set(Protocol::NaSnooped, 10, false), -1);
    EXPECT_EQ(bcm_lom_protocol_vlanid_enable_set(Protocol::NaSnooped, 10, false), 0);
    before.expect_restored();
}

TEST_F(Switch, StartUpGoesOnAfterAFailure)
{
    sim::fail_call("bcm_port_flood_block_get");
    start(family1_board);
    EXPECT_EQ(sim::switch_control(1, 47), 1);
    EXPECT_NE(_bcm_dax_sys_aclid_get(nullptr, Protocol::BfdMultiHopQueue), 0U);
    EXPECT_EQ(bcm_lom_syscfg_init(), -1);
    EXPECT_THAT(sim::take_console(), HasSubstr("bcm_lom_syscfg_init err!"));
}

TEST_F(Switch, ABoxWithoutAnAddressOfItsOwnDropsNoSource)
{
    std::strcpy(sim::select_board(family1_board).eeprom.mac, "00:00:00:00:00:00");
    ASSERT_EQ(sim::load_module(), 0);
    sim::finish_start_up();
    sim::settle();
    ASSERT_TRUE(is_zero(sys_info.system_mac));
    EXPECT_EQ(bcm_lom_syscfg_init(), 0);
    EXPECT_EQ(_bcm_dax_sys_aclid_get(nullptr, Protocol::OwnSource), 0U);
    bring_up({"eth1101", "eth1102"});
    EXPECT_EQ(receive("eth1101", ethernet(broadcast, MacAddress{}).ipv4()), forwarded_to({"eth1102"}));
}

// What each of these does is the SDK's knowledge; the control plane relies on them.
TEST_F(TwoChipSwitch, TheChipsStartWithTheControlPlanesSwitchesButNotEveryArpRequestTrapped)
{
    const std::pair<int, int> settings[] = {{84, 1}, {89, 1},  {43, 1}, {60, 16384}, {62, 16384},
                                            {57, 1}, {224, 1}, {61, 1}, {47, 1},     {18, 0}};
    for (const int unit : {0, 1}) {
        EXPECT_EQ(sim::switch_control(unit, 86), 0);
        for (const auto& [control, value] : settings)
            EXPECT_EQ(sim::switch_control(unit, control), value) << "control " << control;
        // No kind of flood goes back to the port that it came from.
        for (int port = 0; port < 32; ++port) {
            u32 blocked = 0;
            if (soc_pbmp_all(unit).pbits[0] >> port & 1) {
                EXPECT_EQ(bcm_port_flood_block_get(unit, port, port, &blocked), 0);
                EXPECT_EQ(blocked, 0x7U) << "port " << port;
            }
        }
    }
    // The ND switch leaves them so, whatever it is told.
    EXPECT_EQ(bcm_lom_ndp_pkt_tocpu(kel_enabled) | bcm_lom_ndp_pkt_tocpu(kel_disabled), 0);
    EXPECT_EQ(bcm_lom_ndp_pkt_tocpu(0), -1);
    EXPECT_EQ(sim::switch_control(1, 89), 1);
    EXPECT_EQ(sim::switch_control(1, 90), 0);
}

TEST_F(Switch, ASettingMakesTheChipsTrapEveryArpRequest)
{
    sim::write_file("/config/dax.conf", "arp_request_to_cpu_mode=1\n");
    start(family1_board);
    EXPECT_EQ(sim::switch_control(0, 86) + sim::switch_control(1, 86), 2);
}

TEST_F(OneChipSwitch, NtpHasRecordsButNoRule)
{
    EXPECT_EQ(bcm_lom_ntp_set(0, 10, kel_enabled), -1);
    EXPECT_FALSE(bcm_ntp_find_record(0, 10));
    EXPECT_EQ(bcm_ntp_add_record(2, 10), -1) << "two types only";
    sim::fail_call("KEL_Malloc", {.times = 1});
    EXPECT_EQ(bcm_ntp_add_record(0, 10), -1);
    ASSERT_EQ(bcm_ntp_add_record(0, 10), 0);
    EXPECT_EQ(bcm_lom_ntp_set(0, 20, kel_enabled), 0);
    bcm_lom_ntp_Init();
    EXPECT_TRUE(bcm_ntp_find_record(0, 20));
    EXPECT_EQ(bcm_lom_ntp_set(0, 20, kel_disabled), 0);
    EXPECT_EQ(bcm_lom_ntp_set(0, 10, kel_disabled), -1);

    // Type 2 is the first without records: refused as a type, whatever the enable word, and nothing is tried.
    log_everything();
    for (const u32 enable : {kel_enabled, kel_disabled, 0U}) {
        sim::take_console();
        EXPECT_EQ(bcm_lom_ntp_set(2, 10, enable), -1);
        EXPECT_THAT(sim::take_console(),
                    AllOf(HasSubstr("Error: entry parameter iNtpType error!"), Not(HasSubstr("Exit, rc="))))
            << "enable word " << enable;
    }
    EXPECT_FALSE(bcm_ntp_find_record(2, 10));
    EXPECT_EQ(bcm_lom_ntp_set(1, 10, kel_enabled), -1) << "type 1 has records, and no rule";
    EXPECT_THAT(sim::take_console(), Not(HasSubstr("iNtpType error")));
}

TEST_P(ProtocolRules, TheRemoteCpuGetsAllButTheStacksOwnQueues)
{
    const int unit = chip_port(port).unit;
    ASSERT_EQ(bcm_dax_remote_cpu_init(), 0);
    EXPECT_EQ(sim::switch_control(unit, 528), 0xe001);
    EXPECT_EQ(sim::switch_control(unit, 544), 0xaabb);
    EXPECT_EQ(sim::switch_control(unit, 545), 0x223300);
    EXPECT_EQ(sim::remote_cpu_state[unit].priorities.size(), GetParam().has_8_queues ? 8U : 48U);
    _bcm_sec_dlf_to_cpu(kel_enabled);
    EXPECT_EQ(receive(port, ethernet().type(0x8874).payload(hex("000000000000 000000000021"))), copied({0, 33}));
    EXPECT_EQ(receive(port, ethernet().type(0x8874).payload(hex("000000000000 000000000005"))), copied({0, 5}));
    EXPECT_EQ(receive(port, ethernet().type(0x88b5).payload(hex("000000000000 000000000021"))), copied(queue_0));
    // A queue keeps the rule that it has: a second start makes none, so that a failure cannot cost it.
    ASSERT_EQ(_bcm_dax_remote_cpu_queue_set(true), 0);
    sim::fail_nth_call(1);
    EXPECT_EQ(_bcm_dax_remote_cpu_queue_set(true), 0);
    sim::clear_faults();
    ASSERT_EQ(_bcm_dax_remote_cpu_queue_set(false), 0);

    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(set(Command::RemoteCpu, no_interface, RemoteCpuRequest{2, host}), 0);
    EXPECT_EQ(sim::switch_control(unit, 540), GetParam().has_8_queues ? 0x7f : -1);
    EXPECT_EQ(sim::switch_control(unit, 541), GetParam().has_8_queues ? 0 : ~0xb0);
    EXPECT_EQ(sys_info.master_member_id, 2U);
    EXPECT_THAT(units_knowing(master_cpu_mac), testing::Contains(unit));

    expect_off_twice_harmless([] { EXPECT_EQ(del(Command::RemoteCpu, no_interface, 2), 0); });
    EXPECT_EQ(sim::switch_control(unit, 540), 0);
    EXPECT_EQ(sys_info.master_member_id, local_member_id());
    EXPECT_TRUE(sim::board().master_led);

    sim::fail_call("bcm_switch_control_get", {.status = BCM_E_UNAVAIL});
    ASSERT_EQ(set(Command::RemoteCpu, no_interface, RemoteCpuRequest{2, host}), 0);
    EXPECT_THAT(sim::remote_cpu_state[unit].redirected_reasons.get(0), testing::SizeIs(12));
}

TEST_F(TwoChipSwitch, TheBypassRulesFollowTheStackCpuMac)
{
    ASSERT_EQ(set(Command::RemoteCpu, no_interface, RemoteCpuRequest{2, stranger}), 0);
    const sim::ChipSnapshot with_stranger;
    const auto bypasses_from = [](const MacAddress& source) {
        u64 value = 0;
        for (const u8 byte : source)
            value = value << 8 | byte;
        return std::ranges::count_if(sim::rules_with(0, sim::Action::DoNotCheckVlan),
                                     [&](const sim::Rule& rule) { return rule.value(sim::Field::SrcMac) == value; });
    };
    EXPECT_EQ(bypasses_from(stranger), 2) << "for ERPS and LACP";
    ASSERT_EQ(set(Command::StackCpuMac, no_interface, host), 0);
    EXPECT_EQ(sys_info.stack_cpu_mac, host);
    EXPECT_EQ(bypasses_from(stranger), 0);
    EXPECT_EQ(bypasses_from(host), 2);
    EXPECT_THAT(with_stranger.changed_tables(), Not(IsEmpty()));
    ASSERT_EQ(set(Command::StackCpuMac, no_interface, stranger), 0);
    EXPECT_THAT(with_stranger.changed_tables(), IsEmpty());
    // Each is there already, which is no failure.
    EXPECT_EQ(bcm_erps_disable_vlan_check(&stranger, true) | bcm_lacp_disable_vlan_check(&stranger, true) |
                  bcm_lbd_disable_vlan_check(true),
              0);
    EXPECT_THAT(with_stranger.changed_tables(), IsEmpty());
}

} // namespace
} // namespace dax::test
