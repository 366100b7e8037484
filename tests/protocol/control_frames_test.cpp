#include "sim/sdk/multicast.h"
#include "sim/sdk/soc.h"
#include "sim/sdk/switch.h"
#include "sim/sdk/vlan.h"
#include "tests/protocol/protocol_fixture.h"
#include "tests/support/macs.h"
#include "tests/support/stacked_switch.h"

namespace dax::test {
namespace {

struct ControlFrame {
    u32 code;
    u8 subtype;
    Frame frame;
    Queue queue;
    bool dropped_by_default = false;
};

Frame slow_frame(u8 subtype)
{
    return ethernet("01:80:c2:00:00:02").type(0x8809).payload({subtype, 1});
}

Frame snap_frame(const char* destination, u16 id)
{
    return ethernet(destination).snap(0x0c).type(id);
}

TEST_P(ProtocolRules, EachControlProtocolIsTrappedTunnelledOrDroppedPerPort)
{
    const ControlFrame protocols[] = {
        {0x0042, 0, ethernet("01:80:c2:00:00:00").llc(0x42), {6, 33}, true},
        {0x8809, 1, slow_frame(1), {6, 35}, true},
        {0x8809, 3, slow_frame(3), {2, 6}, true},
        {0x88cc, 0, ethernet("01:80:c2:00:00:0e").type(0x88cc), {2, 14}, true},
        {0x8809, 2, slow_frame(2), {6, 35}},
        {0x8809, 10, slow_frame(10), {6, 35}},
        {0x888e, 0, ethernet("01:80:c2:00:00:03").type(0x888e), {2, 18}},
        {0x88ee, 0, ethernet("01:80:c2:00:00:07").type(0x88ee), queue_0},
        {0x010b, 0, snap_frame("01:00:0c:cc:cc:cd", 0x010b), {1, 10}},
        {0x0104, 0, snap_frame("01:00:0c:cc:cc:cc", 0x0104), queue_0},
        {0x0111, 0, snap_frame("01:00:0c:cc:cc:cc", 0x0111), queue_0},
        {0x2000, 0, snap_frame("01:00:0c:cc:cc:cc", 0x2000), {1, 9}},
        {0x2003, 0, snap_frame("01:00:0c:cc:cc:cc", 0x2003), {1, 9}},
        {0x2142, 0, ethernet("01:80:c2:00:00:21").llc(0x42), {6, 33}},
        {0x2042, 0, ethernet("01:80:c2:00:00:20").llc(0x42), {6, 33}},
    };
    for (const ControlFrame& protocol : protocols) {
        SCOPED_TRACE(testing::Message() << std::hex << protocol.code << "/" << int{protocol.subtype});
        const auto setting = [&](L2cpAction action) {
            return L2cpRequest{ifindex_of(port), protocol.code, protocol.subtype, 0, action};
        };
        const Outcome unset = protocol.dropped_by_default ? dropped() : flooded();
        EXPECT_EQ(receive(port, protocol.frame), unset);
        ASSERT_EQ(set(Command::L2cp, no_interface, setting(L2cpAction::ToCpu)), 0);
        EXPECT_EQ(receive(port, protocol.frame), trapped(protocol.queue));
        EXPECT_EQ(receive(other, protocol.frame).cpu_queue, std::nullopt);
        ASSERT_EQ(set(Command::L2cp, no_interface, setting(L2cpAction::Drop)), 0);
        EXPECT_EQ(receive(port, protocol.frame), dropped());
        ASSERT_EQ(set(Command::L2cp, no_interface, setting(L2cpAction::Forward)), 0);
        EXPECT_EQ(receive(port, protocol.frame), flooded());
        expect_off_twice_harmless([&] { EXPECT_EQ(del(Command::L2cp, no_interface, setting({})), 0); });
        EXPECT_EQ(receive(port, protocol.frame), unset);
    }
}

TEST_P(ProtocolRules, UserDefinedAndReservedAddressesReachTheCpu)
{
    constexpr MacAddress address = {0x01, 0x02, 0x03, 0, 0, 0x07};
    L2cpUserMacRequest user = {ifindex_of(port), address, full_mac_mask, L2cpMatchKind::Llc, 0, 0x42, 0x42, 1, 0};
    ASSERT_EQ(set(Command::L2cpUserMac, no_interface, user), 0);
    EXPECT_EQ(receive(port, ethernet(address).ipv4()), trapped({6, 35}));
    user.action = 3;
    ASSERT_EQ(set(Command::L2cpUserMac, no_interface, user), 0);
    EXPECT_EQ(receive(port, ethernet(address).ipv4()), dropped());

    const ManagementFrameRequest management = {10, stranger};
    ASSERT_EQ(set(Command::ManagementFrameToCpu, no_interface, management) | set(Command::Gvrp, no_interface, 1), 0);
    EXPECT_TRUE(receive(port, in_vlan(10, stranger).ipv4()).cpu_queue);
    EXPECT_EQ(receive(port, in_vlan(20, stranger).ipv4()), flooded());
    EXPECT_TRUE(receive(port, ethernet(group_mac::gvrp).llc(0x42)).cpu_queue);
    EXPECT_EQ(receive(port, ethernet(group_mac::gmrp).llc(0x42)), flooded());
    ASSERT_EQ(set(Command::Gvrp, no_interface, 2) | set(Command::Gmrp, no_interface, 1), 0);
    EXPECT_TRUE(receive(port, ethernet(group_mac::gmrp).llc(0x42)).cpu_queue);
    EXPECT_EQ(receive(port, ethernet(group_mac::gvrp).llc(0x42)), flooded());
    EXPECT_EQ(set(Command::Gvrp, no_interface, 0) | set(Command::Gmrp, no_interface, 3), -1);
    expect_off_twice_harmless([&] {
        EXPECT_EQ(del(Command::L2cpUserMac, no_interface, user) | set(Command::Gmrp, no_interface, 2) |
                      del(Command::ManagementFrameToCpu, no_interface, management),
                  0);
    });
}

TEST_P(ProtocolRules, ProtocolsReachTheCpuOnlyWhereAndWhileEnabled)
{
    using Words = std::array<u32, 2>;
    const u32 at = ifindex_of(port);
    const u32 vlan = sim::create_vlan_interface(10).ifindex;
    const auto to_ipv4 = [](u8 group, u8 protocol, u16 tag = 0, const Mac& source = host) {
        return in_vlan(tag, group_mac::ipv4_local(group), source)
            .ipv4("10.0.0.1", "224.0.0." + std::to_string(group), {.protocol = protocol});
    };
    const auto to_ipv6 = [](const char* mac, const char* group, u8 next_header, u16 tag = 0) {
        return in_vlan(tag, mac).ipv6("fe80::a", group, {.protocol = next_header});
    };
    const Queue routing = {4, 25};
    const struct {
        Command command;
        Words on, off;
        Frame frame;
        Outcome enabled;
        bool per_port = false;
    } cases[] = {
        {Command::Rip, {1}, {0}, to_ipv4(9, 17), copied(routing)},
        {Command::Ripng, {1}, {0}, to_ipv6("33:33:00:00:00:09", "ff02::9", 17), copied({0, 25})},
        {Command::Ospfv3, {1, 2}, {0, 2}, to_ipv6("33:33:00:00:00:06", "ff02::6", 17), copied(routing)},
        {Command::Isis, {1, 2}, {0, 2}, ethernet("01:80:c2:00:00:15").llc(0xfe), copied(routing)},
        {Command::Ospf, {1, at}, {0, at}, to_ipv4(6, 89), copied(routing), true},
        {Command::Ospf, {1, vlan}, {0, vlan}, to_ipv4(5, 89, 10), copied(routing)},
        {Command::Ospf, {1, vlan}, {0, vlan}, to_ipv4(6, 89, 10), copied(routing)},
        {Command::Pim, {at, 1}, {at, 0}, to_ipv4(13, 103), copied({0, 22}), true},
        {Command::Pim6, {vlan, 1}, {vlan, 0}, to_ipv6("33:33:00:00:00:0d", "ff02::d", 103, 10), copied({0, 22})},
        {Command::Vrrp, {7, 1}, {7, 0}, to_ipv4(18, 112, 0, "00:00:5e:00:01:07"), trapped({5, 27})},
        {Command::PppoePolicy, {1}, {2}, ethernet(broadcast).type(0x8863), trapped({2, 16}), true},
        {Command::PtpOverUdp, {1}, {0}, to_ipv4(107, 17), trapped({6, 0}), true},
        {Command::PtpOverEthernet, {1}, {0}, ethernet("01:80:c2:00:00:0e").type(0x88f7), trapped({6, 0}), true},
        {Command::Ipv6ExtensionToCpu, {1}, {0}, to_ipv6("33:33:00:00:00:16", "ff02::16", 0), copied(queue_0)},
        {Command::IllegalAddressDrop, {1}, {0}, ethernet().ipv4("10.0.0.1", "10.1.1.0"), trapped(queue_0)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << dax::number_of(row.command));
        EXPECT_EQ(receive(port, row.frame), flooded());
        ASSERT_EQ(set(row.command, port, row.on) | set(row.command, port, row.on), 0);
        EXPECT_EQ(receive(port, row.frame), row.enabled);
        EXPECT_EQ(receive(other, row.frame).cpu_queue.has_value(), !row.per_port);
        expect_off_twice_harmless([&] { EXPECT_EQ(set(row.command, port, row.off), 0); });
    }
    EXPECT_EQ(set(Command::Isis, no_interface, Words{1, 4}), -1);
    EXPECT_EQ(set(Command::Vrrp, no_interface, Words{256, 1}), -1);
    EXPECT_EQ(set(Command::Ospf, no_interface, Words{1, remote_port()}), 0);
    sim::fail_call("KEL_Malloc", {.times = 1});
    EXPECT_EQ(set(Command::Vrrp, no_interface, Words{7, 1}), -1) << "short of memory";
    sim::fail_call("KEL_Malloc", {.skip = 1, .times = 1});
    EXPECT_EQ(set(Command::Ospf, port, Words{1, at}), -1) << "short of memory for its record";
    sim::fail_call("KEL_Malloc", {.times = 1});
    EXPECT_EQ(set(Command::IllegalAddressDrop, no_interface, u32{1}), -1) << "short of memory for a rule";
    ASSERT_EQ(set(Command::IllegalAddressDrop, no_interface, u32{0}), 0);
    sim::take_console();
    constexpr int martian_addresses_to_cpu = 45; // the switch control that the drop sets
    sim::fail_call("bcmx_switch_control_set",
                   {.status = BCM_E_PARAM, .times = 1, .first_argument = martian_addresses_to_cpu});
    EXPECT_EQ(set(Command::IllegalAddressDrop, no_interface, u32{1}), -1) << "the chip refuses its switch";
    EXPECT_THAT(sim::take_console(), HasSubstr("bcmSwitchMartianAddrToCpu set err! rv=-4\r\n"));
    EXPECT_EQ(receive(port, ethernet().ipv4("10.0.0.1", "10.1.1.0")), flooded()) << "and no rule is set";
    EXPECT_EQ(bcm_vrrp_rule_set(nullptr), -1);
    expect_only_start_up_rules();
}

// An interface's PIM rule is ranked with the MAC-and-IPv4 rules (3), but on the BCM56334 with the system rules (7), so
// only there does it outrank a KEL rule of a group in between.
TEST_P(ProtocolRules, AnInterfacesPimRuleYieldsToKelsRulesButOnTheBcm56334)
{
    using Words = std::array<u32, 2>;
    const u32 vlan = sim::create_vlan_interface(10).ifindex;
    const Frame pim =
        in_vlan(10, group_mac::ipv4_local(13)).ipv4("10.0.0.1", "224.0.0.13", {.protocol = ip_proto::pim});
    ASSERT_EQ(set(Command::Pim, port, Words{vlan, 1}), 0);
    HostAcl no_copy(whole_switch, {AclRuleRec::of(RuleType::DhcpServerProtection, 0)
                                       .match_ip_protocol(ip_proto::pim)
                                       .with(acl_action::DNCP_TO_CPU)});
    ASSERT_EQ(no_copy.set(), 0);
    const bool is_bcm56334 = std::string_view(GetParam().board) == family1_board;
    EXPECT_EQ(receive(port, pim), is_bcm56334 ? copied({0, 22}) : flooded());
    ASSERT_EQ(no_copy.del(), 0);
    EXPECT_EQ(receive(port, pim), copied({0, 22}));
    EXPECT_EQ(set(Command::Pim, port, Words{vlan, 0}), 0);
}

// Not learning, the ring protocol's rule sits at the VLAN stage, where only a KEL rule that outranks it wins.
TEST_P(ProtocolRules, TheRingProtocolRuleYieldsOnlyToAHigherVlanStageRule)
{
    const Frame aps = in_vlan(10, group_mac::erps(3)).type(0x8902).payload({0xa0, 40});
    ASSERT_EQ(bcm_lom_protocol_enable_set(Protocol::Erps, ifindex_of(port), true), 0);
    EXPECT_EQ(receive(port, aps), copied({6, 34}));
    const struct {
        s32 priority;
        Outcome outcome;
    } cases[] = {{200, copied({6, 34})}, {201, dropped()}}; // on a tie the older rule acts
    for (const auto& row : cases) {
        SCOPED_TRACE(row.priority);
        HostAcl blocker(port, {AclRuleRec::of(RuleType::System, row.priority)
                                   .match_dst_mac(group_mac::erps(3))
                                   .with(acl_action::DNL_SMAC)
                                   .drop()});
        ASSERT_EQ(blocker.set(), 0);
        EXPECT_EQ(receive(port, aps), row.outcome);
        ASSERT_EQ(blocker.del(), 0);
    }
    EXPECT_EQ(bcm_lom_protocol_enable_set(Protocol::Erps, ifindex_of(port), false), 0);
    EXPECT_EQ(receive(port, aps), flooded());
}

TEST_P(ProtocolRules, RingFramesReachTheCpu)
{
    const struct {
        ErpsRequest head;
        u32 ports[2];
    } ring = {{3, 10, 2, sizeof(ErpsRequest)}, {ifindex_of(port), ifindex_of(other)}};
    const ElpsRequest line = {5, 20, ifindex_of(port), 0};
    const auto cfm = [](const MacAddress& destination, u16 vlan, u8 opcode) {
        return in_vlan(vlan, destination).type(0x8902).payload({0xa0, opcode});
    };
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(set(Command::ExpsFrameToCpu, no_interface, ring) | set(Command::ElpsFrameToCpu, no_interface, line),
                  0);
    EXPECT_EQ(receive(port, cfm(group_mac::erps(3), 10, 40)).cpu_queue, number_of({6, 34}));
    EXPECT_EQ(receive(port, cfm(group_mac::erps(4), 10, 40)), flooded());
    EXPECT_EQ(receive(port, cfm(group_mac::cfm_class1(2), 20, 39)), trapped({6, 34}));
    EXPECT_EQ(receive(port, cfm(group_mac::cfm_class1(2), 20, 1)), flooded());
    EXPECT_EQ(receive(port, cfm(group_mac::cfm_class1(2), 10, 39)), flooded());
    // An APS trap outranks KEL's own rules.
    HostAcl blocker(port, {AclRuleRec::of(RuleType::System, 100).match_ether_type(0x8902).drop()});
    ASSERT_EQ(blocker.set(), 0);
    EXPECT_EQ(receive(port, cfm(group_mac::cfm_class1(2), 20, 39)), trapped({6, 34}));
    ASSERT_EQ(blocker.del(), 0);

    EXPECT_EQ(bcm_dax_erps_acl_set(64, kel_enabled) | bcm_dax_erps_acl_set(64, kel_disabled), 0);
    EXPECT_EQ(bcm_dax_erps_acl_set(64, 0), 0) << "neither on nor off";
    EXPECT_EQ(bcm_dax_erps_acl_set(65, kel_enabled), -1);
    for (const u32 vlan : {0U, 4095U})
        EXPECT_EQ(bcm_dax_elps_acl_set(vlan, ifindex_of(port), kel_enabled), -1);
    EXPECT_EQ(bcm_lom_exps_frame_to_cpu_set(nullptr), -1);
    EXPECT_THAT(sim::take_console(), HasSubstr("NULL != pst"));
    expect_off_twice_harmless([&] {
        EXPECT_EQ(del(Command::ExpsFrameToCpu, no_interface, ring) | del(Command::ElpsFrameToCpu, no_interface, line),
                  0);
    });
    sim::fail_call("bcm_field_entry_create", {.times = 1});
    EXPECT_EQ(set(Command::ExpsFrameToCpu, no_interface, ring), -1) << "the rule failed";
    EXPECT_EQ(del(Command::ExpsFrameToCpu, no_interface, ring), 0);
}

// The front ports of a static multicast address; nothing if a chip has no such entry.
std::optional<std::set<std::string>> ports_of(const MacAddress& mac, u16 vlan)
{
    std::set<std::string> names;
    for (const int unit : units()) {
        const bcm_mcast_addr_t* const entry = sim::multicast_state[unit].addresses.find({vlan, mac});
        if (!entry)
            return {};
        for (const int port : PortBitmap(entry->ports) - soc_pbmp_stacking(unit))
            names.insert(sim::port_name({unit, port}));
    }
    return names;
}

TEST_F(TwoChipSwitch, EachRingProtocolHasItsMulticastAddress)
{
    using Names = std::set<std::string>;
    const struct {
        ErpsRequest head;
        u32 ports[2];
    } erps = {{3, 10, 2, sizeof(ErpsRequest)}, {ifindex_of("eth1101"), ifindex_of("eth1130")}};
    const ElpsRequest elps = {5, 20, ifindex_of("eth1131"), 0};
    constexpr MacAddress ering = {0x01, 0x0f, 0xe2, 0, 0, 7};
    const std::array<u8, 40> oversized = all_ones<std::array<u8, 40>>;
    const MrpRing mrp = {40, MrpRing::has_multicast_entries, oversized.data(), oversized.size()};
    const Baseline before;

    ASSERT_EQ(bcm_dax_mrp_enable({40, 1, nullptr, 0}, kel_enabled), 0);
    before.expect_restored();
    ASSERT_EQ(set(Command::ExpsFrameToCpu, no_interface, erps) | set(Command::ElpsFrameToCpu, no_interface, elps), 0);
    ASSERT_EQ(bcm_lom_ering_create(ering, all_ones<RingPortData>, 30) | bcm_dax_mrp_enable(mrp, kel_enabled), 0);
    EXPECT_EQ(ports_of({0x01, 0x19, 0xa7, 0, 0, 3}, 10), (Names{"eth1101", "eth1130"}));
    EXPECT_EQ(ports_of({0x01, 0x80, 0xc2, 0, 0, 0x35}, 20), Names{"eth1131"});
    EXPECT_EQ(ports_of(ering, 30), Names{});
    EXPECT_EQ(ports_of({0x01, 0x15, 0x4e, 0, 0, 1}, 40), Names{});
    EXPECT_EQ(ports_of({0x01, 0x15, 0x4e, 0, 0, 2}, 40), Names{});

    EXPECT_EQ(del(Command::ExpsFrameToCpu, no_interface, erps) | del(Command::ElpsFrameToCpu, no_interface, elps), 0);
    EXPECT_EQ(bcm_lom_ering_delete(ering, 30, {}) | bcm_dax_mrp_enable(mrp, kel_disabled), 0);
    before.expect_restored();

    sim::fail_call("bcm_mcast_addr_add", {.times = 1});
    EXPECT_EQ(set(Command::ExpsFrameToCpu, no_interface, erps), -1);
    bring_up({"eth1101"});
    EXPECT_EQ(receive("eth1101", ethernet(group_mac::erps(3)).type(0x8902)).cpu_queue, 34) << "the other half is set";
}

TEST_P(ProtocolRules, LoopProbesReturnToTheCpuButInBlockedVlans)
{
    const auto probe = [](u16 vlan) { return in_vlan(vlan).type(0x0898); };
    const LbdVlanRequest vlan_10 = {0, vlan_list({10})};
    ASSERT_EQ(set(Command::LoopDetectCar, port, vlan_10) | set(Command::LoopDetectCar, port, vlan_10), 0);
    EXPECT_EQ(receive(port, probe(10)), trapped({6, 32}));
    EXPECT_EQ(receive(port, probe(20)), flooded());
    const LbdVlanRequest vlan_1 = {0, vlan_list({1})};
    ASSERT_EQ(set(Command::LoopDetectCar, port, vlan_1), 0);
    EXPECT_EQ(receive(port, probe(20)), flooded()) << "VLAN 1 is not every VLAN";
    ASSERT_EQ(del(Command::LoopDetectCar, port, vlan_1), 0);
    const LbdVlanRequest vlans_20_30 = {0, vlan_list({20, 30})};
    sim::fail_call("bcm_field_entry_create", {.times = 1});
    EXPECT_EQ(set(Command::LoopDetectCar, port, vlans_20_30), -1) << "the first VLAN ends it";
    EXPECT_EQ(receive(port, probe(30)), forwarded_to({}));
    ASSERT_EQ(del(Command::LoopDetectCar, port, vlans_20_30), 0);

    LbdBlockRequest block = {ifindex_of(port), 10, 0};
    ASSERT_EQ(set(Command::LoopDetectToCpu, port) | set(Command::LoopDetectVlanExclude, no_interface, block), 0);
    // In VLAN 10 the block (200) outranks the trap of the probes (10).
    size_t probe_rules = 0;
    for (const sim::Rule& rule : sim::rules_matching(chip_port(port).unit, sim::Field::OuterVlanId, 10)) {
        if (rule.value(sim::Field::EtherType) != 0x0898U)
            continue;
        EXPECT_EQ(rule.priority, rule.has(sim::Action::GpCopyToCpu) ? 10 : 200);
        ++probe_rules;
    }
    EXPECT_EQ(probe_rules, 2U);
    EXPECT_EQ(receive(port, probe(10)), dropped());
    EXPECT_EQ(receive(port, probe(20)), trapped({6, 32}));
    ASSERT_EQ(del(Command::LoopDetectVlanExclude, no_interface, block), 0);
    const u32 vlan_interface = sim::create_vlan_interface(10).ifindex;
    EXPECT_EQ(set(Command::LoopDetectVlanExclude, no_interface, LbdBlockRequest{vlan_interface, 10, 0}), -1);
    const u32 deleted = block.acl_id;
    sim::fail_call("bcm_field_entry_create", {.times = 1});
    EXPECT_EQ(set(Command::LoopDetectVlanExclude, no_interface, block), -1);
    EXPECT_EQ(block.acl_id, deleted) << "KEL's word is written only by a set that succeeds";
    EXPECT_EQ(set(Command::LoopDetectVlanExclude, no_interface, LbdBlockRequest{remote_port(), 10, 0}), 0);
    expect_off_twice_harmless(
        [&] { EXPECT_EQ(del(Command::LoopDetectCar, port, vlan_10) | del(Command::LoopDetectToCpu, port), 0); });

    const net_device& group = create_group(1);
    join_group(group, port);
    ASSERT_EQ(set(Command::LoopDetectCar, group, LbdVlanRequest{}), 0);
    EXPECT_EQ(receive(port, probe(20)), trapped({6, 32}));
    ASSERT_EQ(del(Command::LoopDetectCar, group, LbdVlanRequest{}) | set(Command::LoopDetectToCpu, group), 0);
    EXPECT_EQ(receive(port, probe(20)), trapped({6, 32}));
    EXPECT_EQ(receive(other, probe(20)).cpu_queue, std::nullopt);
}

TEST_P(ProtocolRules, TheLoopbackTestReturnsAndCountsFrames)
{
    LoopbackRequest test{};
    test.ifindex = ifindex_of(port);
    test.mode = LoopbackMode::On;
    test.match = LoopbackRequest::match_source;
    test.source = host;
    test.new_source = stranger;
    test.options = LoopbackRequest::return_to_source;
    ASSERT_EQ(set(Command::Loopback, no_interface, test), 0);
    const sim::ChipPort at = chip_port(port);
    EXPECT_THAT(sim::receive(at.unit, at.port, ethernet().ipv4()).exits,
                ElementsAre(sim::Exit{at, ethernet(host, stranger).ipv4()}));
    EXPECT_EQ(receive(port, arp_request()), copied(queue_0));
    const LoopbackStatistics question = {test.ifindex, {}, {}};
    EXPECT_EQ(answer_to(Command::LoopbackStatistics, no_interface, question).passed_packets.low, 1U);
    ASSERT_EQ(set(Command::LoopbackStatisticsReset, port), 0);
    EXPECT_EQ(answer_to(Command::LoopbackStatistics, no_interface, question).passed_packets.low, 0U);

    // Without the option the destination stays; without ARP, KEL no longer answers.
    test.mode = LoopbackMode::Off;
    ASSERT_EQ(del(Command::Loopback, no_interface, test), 0);
    test.options = 0;
    test.mode = LoopbackMode::WithoutArp;
    ASSERT_EQ(set(Command::Loopback, no_interface, test), 0);
    EXPECT_THAT(sim::receive(at.unit, at.port, ethernet(peer_mac, host).ipv4()).exits,
                ElementsAre(sim::Exit{at, ethernet(peer_mac, stranger).ipv4()}));
    EXPECT_FALSE(receive(port, arp_request()).cpu_queue);
    sim::fail_call("bcm_field_stat_set", {.times = 1});
    EXPECT_EQ(set(Command::LoopbackStatisticsReset, port), -1);

    test.mode = LoopbackMode::Off;
    expect_off_twice_harmless([&] {
        EXPECT_EQ(del(Command::Loopback, no_interface, test), 0);
        EXPECT_EQ(test.acl_id, 0U);
    });
    test.mode = LoopbackMode::On;
    test.ifindex = remote_port();
    EXPECT_EQ(set(Command::Loopback, no_interface, test), 0);
    test.ifindex = sim::create_subinterface(create_group(1), 10, 10).ifindex;
    EXPECT_EQ(set(Command::Loopback, no_interface, test), -1);
    expect_only_start_up_rules();

    // Of the inner priority to match, only frames that carry it come back.
    test.ifindex = ifindex_of(port);
    test.match = LoopbackRequest::match_inner_priority;
    test.inner_priority = 5;
    ASSERT_EQ(set(Command::Loopback, no_interface, test), 0);
    const auto double_tagged = [](u8 inner_priority) {
        return ethernet(peer_mac, host).tag(10).tag(30, inner_priority).ipv4();
    };
    EXPECT_THAT(sim::receive(at.unit, at.port, double_tagged(5)).exits, testing::SizeIs(1));
    EXPECT_EQ(receive(port, double_tagged(3)), flooded());
    test.mode = LoopbackMode::Off;
    ASSERT_EQ(del(Command::Loopback, no_interface, test), 0);

    // Under a sub-interface, KEL answers the ARP of its VLAN alone.
    test = {.ifindex = sim::create_subinterface(device(port), 10, 10).ifindex, .mode = LoopbackMode::On};
    ASSERT_EQ(set(Command::Loopback, no_interface, test), 0);
    EXPECT_TRUE(receive(port, arp_request("10.0.0.1", 10)).cpu_queue);
    EXPECT_FALSE(receive(port, arp_request("10.0.0.1", 20)).cpu_queue);
    test.mode = LoopbackMode::Off;
    ASSERT_EQ(del(Command::Loopback, no_interface, test), 0);
}

TEST_P(ProtocolRules, OnlyPhonesUseTheVoiceVlan)
{
    const MacAddress phone = {0x02, 0x11, 0x22, 0, 0, 1};
    const MacAddress oui_mask = {0xff, 0xff, 0xff};
    VoiceVlanRequest voice = {ifindex_of(port), {0x02, 0x11, 0x22}, oui_mask, 10, 0x7d, 46, 6, 0, 0};
    UntaggedVoiceRequest untagged = {ifindex_of(port), voice.oui, oui_mask, 10, {}, 0};
    ASSERT_EQ(set(Command::VoiceVlan, no_interface, voice) | set(Command::VoiceVlanUntagged, no_interface, untagged),
              0);
    const sim::ChipPort at = chip_port(port);
    // The phones' rule outranks the drop rule of the rest of the voice VLAN.
    for (const sim::Rule& rule : sim::rules_matching(at.unit, sim::Field::OuterVlanId, 10))
        EXPECT_EQ(rule.priority, rule.has(sim::Field::SrcMac) ? 10 : 0);
    EXPECT_EQ(sim::rules_matching(at.unit, sim::Field::OuterVlanId, 10).size(), 2U);
    EXPECT_EQ(sim::receive(at.unit, at.port, ethernet(peer_mac, phone).ipv4().pad_to(80)).exits.at(0).frame,
              ethernet(peer_mac, phone).tag(10, 6).ipv4("10.0.0.1", "10.0.0.2", {.tos = 46 << 2}).pad_to(84).build());
    EXPECT_EQ(receive(port, in_vlan(10).ipv4()), dropped());
    EXPECT_EQ(answer_to(Command::VoiceVlanStatistics, no_interface, PacketCountRequest{voice.acl_id, {}}).packets.low,
              1U);
    ASSERT_EQ(del(Command::VoiceVlan, no_interface, voice) | del(Command::VoiceVlanUntagged, no_interface, untagged),
              0);
    expect_only_start_up_rules();

    // The frames of a phone whose address is still unknown reach the CPU too.
    VoiceVlanRequest unknown_phones = voice;
    unknown_phones.flags = VoiceVlanRequest::copy_unknown_sources | VoiceVlanRequest::match_oui;
    ASSERT_EQ(set(Command::VoiceVlan, no_interface, unknown_phones), 0);
    EXPECT_EQ(sim::rules_matching(at.unit, sim::Field::L2SrcHit, 0).at(0).priority, 100);
    const MacAddress new_phone = {0x02, 0x11, 0x22, 0, 0, 9};
    EXPECT_TRUE(receive(port, ethernet(peer_mac, new_phone).ipv4()).cpu_queue);
    ASSERT_EQ(del(Command::VoiceVlan, no_interface, unknown_phones), 0);
    expect_only_start_up_rules();

    // A failed set leaves KEL's words as KEL sent them, here with the ids of the rules just deleted. Only the drop rule
    // that is taken back again loses its id.
    const VoiceVlanRequest deleted = voice;
    sim::fail_call("bcm_field_entry_create", {.times = 1});
    EXPECT_EQ(set(Command::VoiceVlan, no_interface, voice), -1);
    EXPECT_EQ(voice.drop_acl_id, deleted.drop_acl_id);
    sim::fail_call("bcm_field_stat_create");
    EXPECT_EQ(set(Command::VoiceVlan, no_interface, voice), -1);
    EXPECT_EQ(voice.acl_id, deleted.acl_id);
    EXPECT_EQ(voice.drop_acl_id, 0U);
    expect_only_start_up_rules();

    EXPECT_EQ(bcm_dax_voice_vlan_set(nullptr, true), -1);
    const u32 deleted_untagged = untagged.acl_id;
    sim::fail_call("bcm_field_entry_create", {.times = 1});
    EXPECT_EQ(set(Command::VoiceVlanUntagged, no_interface, untagged), -1);
    EXPECT_EQ(untagged.acl_id, deleted_untagged);
}

TEST_P(ProtocolRules, IgmpReportsBeyondTheRateSpareTheCpu)
{
    _bcm_sec_unknown_mcast_to_cpu(kel_enabled);
    ASSERT_EQ(set(Command::IgmpCpuCar, no_interface, IgmpCpuCarRequest{100, 100}), 0);
    ASSERT_EQ(set(Command::IgmpCpuCar, no_interface, IgmpCpuCarRequest{1, 2}), 0);
    const Frame report = ethernet("01:00:5e:01:01:01").ipv4("10.0.0.1", "225.1.1.1").igmp(0x16, "225.1.1.1");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(receive(port, report), i < 2 ? copied(queue_0) : flooded());
    // No burst is no limit; a failed rule takes the others with it.
    const Frame v1_report = ethernet("01:00:5e:01:01:01").ipv4("10.0.0.1", "225.1.1.1").igmp(0x12, "225.1.1.1");
    for (const bool failing : {false, true}) {
        if (failing)
            sim::fail_call("bcm_field_entry_create", {.skip = 2, .times = 1});
        EXPECT_EQ(set(Command::IgmpCpuCar, no_interface, IgmpCpuCarRequest{1, failing ? 2U : 0U}), failing ? -1 : 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(receive(port, v1_report), copied(queue_0));
    }
    // A rule that cannot be taken away is reported.
    ASSERT_EQ(set(Command::IgmpCpuCar, no_interface, IgmpCpuCarRequest{1, 2}), 0);
    sim::fail_call("bcm_field_entry_destroy", {.times = 1});
    EXPECT_EQ(set(Command::IgmpCpuCar, no_interface, IgmpCpuCarRequest{}), -1);
    expect_off_twice_harmless([] { EXPECT_EQ(set(Command::IgmpCpuCar, no_interface, IgmpCpuCarRequest{}), 0); });
}

TEST_P(ProtocolRules, TheRulesOfOtherFeaturesComeAndGo)
{
    const auto switch_all = [](bool enable) {
        EXPECT_EQ(bcm_dax_unknow_multicast_drop_set(enable) | bcm_dax_Ipv6_soft_reserve_multicast_pass_set(enable) |
                      bcm_lom_source_ipaddress_illegal_drop(enable) | bcm_cfm_not_check_stg_tx(enable) |
                      bcm_cfm_ccm_n2cpu_set(2, 10, enable) | bcm_cfm_lbr_2cpu_set(enable),
                  0);
    };
    switch_all(true);
    switch_all(true);
    const auto cfm = [](const MacAddress& to, u8 opcode) { return ethernet(to).type(0x8902).payload({0, opcode}); };
    EXPECT_EQ(receive(port, ethernet().ipv4("240.0.0.1")), dropped());
    EXPECT_EQ(receive(port, ethernet().ipv4("255.255.255.255", "10.0.0.2")), dropped());
    EXPECT_EQ(receive(port, ethernet().ipv4("10.0.0.1", "10.0.0.2")), flooded());
    EXPECT_EQ(receive(port, cfm(group_mac::cfm_class1(2), 1)), dropped());
    EXPECT_EQ(receive(port, cfm(group_mac::cfm_class1(2), 3)), flooded());
    EXPECT_EQ(receive(port, cfm(group_mac::cfm_class1(3), 1)), flooded());
    EXPECT_TRUE(receive(port, cfm(sys_info.system_mac, 2)).cpu_queue);
    expect_off_twice_harmless([&] { switch_all(false); });

    for (const bool enable : {false, true, true, false})
        ASSERT_EQ(bcm_ccm_discard_set(3, enable), 0);
    EXPECT_EQ(receive(port, cfm(group_mac::cfm_class1(3), 1)), dropped());
    ASSERT_EQ(bcm_ccm_discard_set(3, false), 0);
    expect_only_start_up_rules();

    bcm_cfm_1mcast_2cpu_set(1, 1, true);
    EXPECT_TRUE(receive(port, cfm(group_mac::cfm_class1(1), 3)).cpu_queue);
    bcm_cfm_1mcast_2cpu_set(1, 1, false);
    EXPECT_EQ(receive(port, cfm(group_mac::cfm_class1(1), 3)), flooded());
}

TEST_P(ProtocolRules, CacheEntriesAndTheEchoRuleBringFramesToTheCpu)
{
    const MacAddress routers = group_mac::ipv4_local(2);
    const Frame frames[] = {ethernet(routers).ipv4(), ethernet(group_mac::nearest_bridge).type(0x88f7),
                            ethernet().ipv4().icmp(8)};
    ASSERT_EQ(bcm_route_protocol_tocpu(&routers, "route", true) | bcm_ptp_2cpu_set() |
                  _bcm_dax_lb_echo_acl_set(ifindex_of(port), LoopbackMode::On),
              0);
    // The start-up rule for ICMP outranks the echo rule.
    ASSERT_EQ(bcm_lom_protocol_enable_set(Protocol::Icmp, ifindex_of(port), false), 0);
    for (const Frame& frame : frames)
        EXPECT_TRUE(receive(port, frame).cpu_queue);
    ASSERT_EQ(bcm_lom_protocol_enable_set(Protocol::Icmp, ifindex_of(port), true), 0);
    expect_off_twice_harmless([&] {
        EXPECT_EQ(bcm_route_protocol_tocpu(&routers, "route", false) | bcm_ptp_2cpu_del() |
                      _bcm_dax_lb_echo_acl_set(ifindex_of(port), LoopbackMode::Off),
                  0);
    });
}

TEST_P(ProtocolRules, TheErpsCacheEntryKeepsEveryRingsSendersUnlearnt)
{
    ASSERT_EQ(bcm_erps_2cpu_set(), 0);
    EXPECT_EQ(receive(port, ethernet(group_mac::erps(9), stranger).type(0x8902)), flooded());
    EXPECT_THAT(units_knowing(stranger), IsEmpty());
    receive(port, ethernet(broadcast, stranger).type(0x8902));
    EXPECT_THAT(units_knowing(stranger), Not(IsEmpty()));
}

// The start-up rules discard on every port of a chip, and KEL can take out only front ports.
TEST_F(TwoChipSwitch, OnlyAProtocolWithoutAStartUpRuleIsTunnelledToTheOtherChip)
{
    bring_up({"eth1101", "eth1102", "eth1125"});
    for (const u8 subtype : {slow_subtype::lacp, slow_subtype::marker}) {
        const L2cpRequest tunnel = {ifindex_of("eth1101"), ethertype::slow_protocols, subtype, 0, L2cpAction::Forward};
        ASSERT_EQ(set(Command::L2cp, no_interface, tunnel), 0);
    }
    EXPECT_EQ(receive("eth1101", slow_frame(slow_subtype::lacp)), forwarded_to({"eth1102"}));
    EXPECT_EQ(receive("eth1101", slow_frame(slow_subtype::marker)), forwarded_to({"eth1102", "eth1125"}));
}

// A stacking port carries other members' control frames, so taking back its setting gives it no discard rule.
TEST_F(StackedSwitch, AStackingPortIsNotPutBackIntoTheDiscardRules)
{
    const auto discarding = [](const char* port) {
        const sim::ChipPort at = chip_port(port);
        for (const sim::Rule& rule : sim::rules_matching(at.unit, sim::Field::EtherType, ethertype::slow_protocols)) {
            if (rule.has(sim::Action::Drop) && !rule.has(sim::Action::CopyToCpu))
                return rule.in_ports().contains(at.port);
        }
        return false;
    };
    for (const char* port : {"eth1125", stack_port}) {
        const L2cpRequest lacp = {ifindex_of(port), ethertype::slow_protocols, slow_subtype::lacp, 0,
                                  L2cpAction::ToCpu};
        ASSERT_EQ(set(Command::L2cp, no_interface, lacp), 0);
        EXPECT_FALSE(discarding(port)) << port;
        ASSERT_EQ(del(Command::L2cp, no_interface, lacp), 0);
        EXPECT_EQ(discarding(port), port != stack_port) << port;
    }
}

// Where spanning tree blocks the link between the chips, CFM frames of every level still cross it, and only they.
TEST_F(TwoChipSwitch, CfmFramesCrossABlockedLinkBetweenTheChips)
{
    bring_up({"eth1101", "eth1125"});
    create_vlan(10, {"eth1101", "eth1125"});
    for (int link = 0; link < 32; ++link) {
        if (sim::is_stacking_port(1, link))
            sim::vlan_state[1].stgs.find(sim::find_vlan(1, 10)->stg)->at(static_cast<size_t>(link)) = BCM_STP_BLOCK;
    }
    const auto cfm = [](const MacAddress& to) { return ethernet(to).tag(10).type(0x8902).payload({0, 3}); };
    const Outcome held_back = receive("eth1101", ethernet().tag(10).ipv4());
    ASSERT_EQ(held_back, dropped());

    ASSERT_EQ(bcm_cfm_not_check_stg_tx(true), 0);
    for (const u32 level : {0U, 7U})
        EXPECT_EQ(receive("eth1101", cfm(group_mac::cfm_class1(level))), forwarded_to({"eth1125"})) << level;
    EXPECT_EQ(receive("eth1101", cfm(group_mac::cfm_class2(0))), held_back);
    EXPECT_EQ(receive("eth1101", ethernet(group_mac::cfm_class1(0)).tag(10).ipv4()), held_back);
    ASSERT_EQ(bcm_cfm_not_check_stg_tx(false), 0);
    EXPECT_EQ(receive("eth1101", cfm(group_mac::cfm_class1(0))), held_back);
}

TEST_F(TwoChipSwitch, AFailedPacketSwitchIsReportedAndCanBeRepeated)
{
    sim::fail_call("bcmx_switch_control_set", {.times = 1});
    EXPECT_EQ(set(Command::IpOptionsToCpu, no_interface, 1), -1);
    EXPECT_EQ(set(Command::IpOptionsToCpu, no_interface, 1), 0);
    EXPECT_EQ(sim::switch_control(1, 48), 1);
    EXPECT_EQ(set(Command::IpOptionsToCpu, no_interface, 2), -1);

    for (const Command ptp : {Command::PtpOverUdp, Command::PtpOverEthernet, Command::PtpToSwitch}) {
        sim::fail_call("bcm_field_entry_create", {.times = 1});
        EXPECT_EQ(set(ptp, "eth1101", 1), -1);
        EXPECT_EQ(set(ptp, "eth1101", 1), 0);
    }
}

TEST_F(TwoChipSwitch, NoFailureLeavesAControlRuleWithoutItsRecord)
{
    const u32 port = ifindex_of("eth1130");
    const LbdVlanRequest vlans = {0, vlan_list({10, 20})};
    sweep(
        [&] {
            return set(Command::Ospf, no_interface, OspfRequest{1, port});
        },
        [&] {
            set(Command::Ospf, no_interface, OspfRequest{0, port});
        });
    sweep_set_and_delete(Command::LoopDetectCar, port, vlans);
    sweep([&] { return set(Command::PtpToSwitch, port, 1); }, [&] { set(Command::PtpToSwitch, port, 0); });
}

} // namespace
} // namespace dax::test
