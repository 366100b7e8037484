// What MAs and MEPs put into the chips, and that all of it goes again.
#include "bcm_dax/net/net.h"
#include "bcm_dax/oam/cfm.h"
#include "sim/sdk/l2.h"
#include "sim/sdk/vlan.h"
#include "tests/oam/cfm_fixture.h"
#include "tests/support/macs.h"

namespace dax::test {
namespace {

using sim::Action;
using sim::Field;

class CfmObjects : public CfmSwitch {
protected:
    static size_t endpoint_count(int unit) { return sim::oam_state[unit].endpoints.size(); }
    static size_t measurement_rules(int unit) { return sim::rules_with(unit, Action::OamLmepEnable).size(); }

    static size_t stg_rules()
    {
        return std::ranges::count_if(sim::rules_with(0, Action::DoNotCheckVlan),
                                     [](const sim::Rule& rule) { return rule.has(Field::OuterVlanId); });
    }

    // The levels of the CCMs from an unknown source that the port traps.
    static std::vector<u32> trapped_levels(const char* port)
    {
        std::vector<u32> levels;
        MaInfo peer = ieee_ma(2);
        for (peer.level = 0; peer.level < 8; ++peer.level) {
            EXPECT_EQ(bcm_dax_mac_clr(MacClearKind::AllDynamic, 0), 0);
            if (receive(port, ccm(peer, 2)) == trapped_on(ccm_queue))
                levels.push_back(peer.level);
        }
        return levels;
    }

    static Frame message(const MacAddress& destination, u8 opcode)
    {
        return ethernet(destination).tag(service_vlan).type(0x8902).payload({0, opcode});
    }

    const MaInfo ma = ieee_ma();
};

TEST_F(CfmObjects, MepsBecomeEndpointsOfTheirPortsChip)
{
    LocalMepInfo local = local_mep(ma, 1, far);
    local.priority = 6;
    local.port_status = 0x102;
    local.interface_status = 1;
    RemoteMepInfo remote = remote_mep(ma, 2, other);
    remote.sdp_count = 1;
    remote.sdp_ifindex = ifindex_of(near);
    remote.interval = 1;
    ASSERT_EQ(add_all(ieee_ma(9), ma, local, remote), 0);

    for (const int unit : {0, 1})
        EXPECT_EQ(sim::oam_state[unit].groups.find(1)->name, ma.maid);
    const auto gport = [](const char* port) {
        return bcm_gport_modport(record_of(port).swi_modid, record_of(port).swi_port);
    };
    // clang-format off
    EXPECT_EQ(endpoint_of(1, 1), (bcm_oam_endpoint_info_t{
        .flags = 0x3b0, .group = 1, .name = 1, .level = 5, .ccm_period_ms = 1000, .vlan = 10, .gport = gport(far),
        .dst_mac = {0x01, 0x80, 0xc2, 0, 0, 0x35}, .src_mac = mep_mac, .packet_priority = 6, .outer_tpid = 0x8100,
        .internal_priority = 3, .port_state = 2, .interface_state = 1}));
    EXPECT_EQ(endpoint_of(0, 2), (bcm_oam_endpoint_info_t{
        .flags = 4, .group = 1, .name = 2, .level = 5, .ccm_period_ms = 3, .vlan = 10, .gport = gport(near),
        .packet_priority = 3, .internal_priority = 3}));
    // clang-format on

    // The engine sends at the interval's period, 3.33 ms as 3; at code 0 it sends none.
    const u32 periods_ms[] = {0, 3, 10, 100, 1000, 10000, 60000, 600000};
    LocalMepInfo other_mep = local_mep(ma, 3, near);
    for (u32 code = 0; code < std::size(periods_ms); ++code) {
        other_mep.interval = code;
        ASSERT_EQ(add(other_mep), 0);
        EXPECT_EQ(endpoint_of(0, 3).ccm_period_ms, periods_ms[code]) << "interval code " << code;
    }
    // An endpoint that the engine has lost already counts as destroyed.
    sim::oam_state[0].endpoints.remove(endpoint_of(0, 3).id);
    EXPECT_EQ(remove(other_mep), 0);

    EXPECT_EQ(answer_to(Command::CfmLocalMep, no_interface, local_mep(ma, 1, 0U)).port_status, 0x102U);
    EXPECT_EQ(answer_to(Command::CfmRemoteMep, no_interface, remote_mep(ma, 2, 0U)).chip_port, chip_port(near).port);
    EXPECT_EQ(answer_to(Command::CfmMa, no_interface, itu_ma()).maid, ma.maid);
}

TEST_F(CfmObjects, LocalMepTrapsUnknownPeersCcmsUpToItsLevel)
{
    std::vector<u32> up_to_own;
    for (u32 level = 0; level < 8; ++level) {
        MaInfo own = ma;
        own.level = level;
        up_to_own.push_back(level);
        ASSERT_EQ(add_all(own, local_mep(own, 1, far)), 0);
        EXPECT_EQ(trapped_levels(far), up_to_own) << "a MEP of level " << level;
        EXPECT_THAT(trapped_levels(near), IsEmpty());
        ASSERT_EQ(remove(own), 0);
    }

    // A trap that cannot be made leaves the rest unmade; the MEP comes all the same.
    const LocalMepInfo mep = local_mep(ma, 1, far);
    ASSERT_EQ(add(ma), 0);
    sim::fail_call("bcm_field_qualify_EtherType", {.times = 1});
    ASSERT_EQ(add(mep), 0);
    EXPECT_EQ(endpoint_count(1), 1U);
    EXPECT_THAT(trapped_levels(far), IsEmpty());
    ASSERT_EQ(remove(mep), 0);
    // Taking them back stops at the first that the chip keeps; the MEP goes all the same.
    ASSERT_EQ(add(mep), 0);
    sim::fail_call("bcm_field_entry_destroy", {.times = 1});
    ASSERT_EQ(remove(mep), 0);
    EXPECT_EQ(get(Command::CfmLocalMep, no_interface, mep), -1);
    EXPECT_EQ(trapped_levels(far), (std::vector<u32>{0, 1, 2, 3, 4, 5}));
}

TEST_F(CfmObjects, MessagesReachTheCpuWhileCfmIsOn)
{
    const Frame messages[] = {message(group_mac::cfm_class1(2), 3), message(group_mac::cfm_class1(0), 33),
                              message(group_mac::cfm_class1(7), 35), message(group_mac::cfm_class1(4), 52),
                              message(mep_mac, 2)};
    const size_t rules = sim::installed_rules(1).size();
    ASSERT_EQ(set(Command::CfmEnable, no_interface, kel_enabled), 0);
    EXPECT_EQ(sim::installed_rules(1).size(), rules);
    for (const Frame& frame : messages)
        EXPECT_EQ(receive(other, frame).cpu_queue, message_queue);
    // Synthetic loss messages and replies to the switch are the OAM stack's alone.
    const Frame loss_measurements[] = {message(sys_info.system_mac, 54), message(sys_info.system_mac, 55)};
    for (const Frame& frame : loss_measurements)
        EXPECT_EQ(receive(other, frame), trapped_on(ccm_queue));
    // At the ingress, the rules that keep CCMs from the CPU rank below those that send the other messages there.
    size_t cancels = 0;
    for (const sim::Rule& rule : sim::rules_matching(1, sim::Field::EtherType, 0x8902)) {
        if (rule.stage != sim::Stage::Ingress)
            continue;
        const bool cancel = rule.has(sim::Action::SwitchToCpuCancel);
        EXPECT_EQ(rule.priority, cancel ? 10 : 100);
        cancels += cancel;
    }
    EXPECT_EQ(cancels, 8U) << "one for each level";

    ASSERT_EQ(set(Command::CfmEnable, no_interface, kel_disabled), 0);
    for (const Frame& frame : messages)
        EXPECT_FALSE(receive(other, frame).cpu_queue);
    for (const Frame& frame : loss_measurements)
        EXPECT_FALSE(receive(other, frame).cpu_queue);
    sweep([] { return set(Command::CfmEnable, no_interface, kel_enabled); },
          [] { set(Command::CfmEnable, no_interface, kel_disabled); }, empty_rule_group);
}

TEST_F(CfmObjects, EqualPortNumbersOfTwoChipsHaveTheirOwnLinktraceRules)
{
    ASSERT_EQ(chip_port(near).port, chip_port(far).port);
    const Frame ltm = message(group_mac::cfm_class2(3), 5);
    EXPECT_EQ(receive(far, ltm), trapped_on(message_queue));

    ASSERT_EQ(set(Command::CfmPortEnable, far, 0U), 0);
    EXPECT_EQ(receive(near, ltm), trapped_on(message_queue));
    EXPECT_FALSE(receive(far, ltm).cpu_queue);
    EXPECT_EQ(answer_to(Command::CfmPortEnable, near), kel_enabled);
    EXPECT_EQ(answer_to(Command::CfmPortEnable, far), kel_disabled);
    EXPECT_EQ(port_control(near, 52), 1);
    EXPECT_EQ(port_control(far, 52), 0);
    for (const int unit : {0, 1})
        EXPECT_EQ(sim::port_state[unit].controls.get({0, 16}), 1) << "set on port 0 before the engine starts";

    // A port has one rule, made once: a group that it joins leaves it the port's own.
    const net_device& group = create_group(3, {near, other});
    ASSERT_EQ(set(Command::CfmPortEnable, group, kel_enabled), 0);
    EXPECT_EQ(receive(other, ltm), trapped_on(message_queue));
    leave_group(group, near);
    EXPECT_EQ(receive(near, ltm), trapped_on(message_queue));
    ASSERT_EQ(set(Command::CfmPortEnable, near, 0U), 0);
    EXPECT_FALSE(receive(near, ltm).cpu_queue);
}

TEST_F(CfmObjects, LocalMepsFallSilentWithTheirPort)
{
    const auto period_after = [](u32 enable) {
        EXPECT_EQ(set(Command::CfmPortEnable, other, enable), 0);
        return endpoint_of(0, 1).ccm_period_ms;
    };
    ASSERT_EQ(add_all(ma, local_mep(ma, 3, near), local_mep(ma, 1, other)), 0);
    EXPECT_EQ(period_after(kel_enabled), 0U) << "a port's first enable rebuilds nothing";
    EXPECT_EQ(period_after(kel_disabled), 0U);
    EXPECT_EQ(endpoint_of(0, 3).ccm_period_ms, 1000U);
    EXPECT_EQ(period_after(kel_enabled), 1000U);
    EXPECT_EQ(endpoint_of(0, 1).flags, 0x060003b2U);
    EXPECT_EQ(answer_to(Command::CfmLocalMep, no_interface, local_mep(ma, 1, other)).endpoint_id, 1);
}

TEST_F(CfmObjects, GroupsCarryMepsOnceTheyHaveMembers)
{
    const net_device& group = create_group(3);
    ASSERT_EQ(add_all(ma, local_mep(ma, 1, group), remote_mep(ma, 2, group)), 0);
    EXPECT_EQ(endpoint_count(0), 0U);

    join_group(group, other);
    ASSERT_EQ(add_all(measured(local_mep(ma, 1, group)), remote_mep(ma, 2, group)), 0);
    EXPECT_EQ(endpoint_of(0, 1).gport, 0x0c000003);
    EXPECT_EQ(measurement_rules(0), 0U) << "only a port's MEP is measured";
    ASSERT_EQ(set(Command::CfmPortEnable, group, kel_enabled), 0);
    EXPECT_EQ(receive(other, message(group_mac::cfm_class2(3), 5)), trapped_on(message_queue));
    EXPECT_EQ(answer_to(Command::CfmPortEnable, other), kel_enabled);
    ASSERT_EQ(set(Command::CfmPortEnable, group, kel_disabled), 0);
    EXPECT_EQ(endpoint_of(0, 1).ccm_period_ms, 0U);

    // The stored interface counts, not the request's.
    EXPECT_EQ(remove(local_mep(ma, 1, 0U)), 0);
    EXPECT_EQ(remove(remote_mep(ma, 2, 0U)), 0);
    EXPECT_EQ(endpoint_count(0), 0U);
}

TEST_F(CfmObjects, MepsWithEqualEndpointIdsAreMeasuredApart)
{
    const LocalMepInfo first = measured(local_mep(ma, 1, near));
    const LocalMepInfo second = measured(local_mep(ma, 2, far));
    ASSERT_EQ(add_all(ma, first, second), 0);
    ASSERT_EQ(endpoint_of(0, 1).id, endpoint_of(1, 2).id);
    EXPECT_EQ(endpoint_of(0, 1).flags, 0x7f0U);
    const u32 counters = endpoint_of(0, 1).lm_counter_base;
    EXPECT_EQ(measurement_rules(0), 4U);

    ASSERT_EQ(remove(second), 0);
    ASSERT_EQ(add(first), 0);
    EXPECT_EQ(endpoint_of(0, 1).flags, 0x060003f2U) << "it has its counters already";
    const auto rules = sim::rules_with(0, Action::OamLmepEnable);
    ASSERT_EQ(rules.size(), 2U);
    EXPECT_EQ(rules[0].value(Field::DstPort), endpoint_of(0, 1).gport);
    EXPECT_EQ(rules[1].value(Field::SrcPort), endpoint_of(0, 1).gport);
    for (const sim::Rule& rule : rules) {
        EXPECT_EQ(rule.parameter(Action::OamTx), rule.has(Field::DstPort));
        EXPECT_EQ(rule.parameter(Action::OamLmBasePtr), counters);
        EXPECT_EQ(rule.parameter(Action::OamLmepMdl), service_level);
    }
}

TEST_F(CfmObjects, SharedStgRuleLastsAsLongAsAnyOfItsMasHasAMep)
{
    const MaInfo twin = ieee_ma(2);
    const sim::ChipPort at = chip_port(other);
    sim::vlan_state[at.unit].stgs.find(sim::find_vlan(at.unit, service_vlan)->stg)->at(at.port) = BCM_STP_BLOCK;
    // A frame that passes the port's spanning-tree state teaches the chip its source.
    auto crosses = [sources = u8{0}](u32 level_address) mutable {
        const MacAddress source = {0x02, 0, 0, 0, 0x5e, ++sources};
        receive(other, ethernet(group_mac::ieee(level_address), source).tag(service_vlan).type(0x8902).payload({0, 3}));
        return !units_knowing(source, service_vlan).empty();
    };
    ASSERT_EQ(add_all(ma, twin, local_mep(ma, 1, near), remote_mep(twin, 2, near)), 0);
    EXPECT_EQ(stg_rules(), 1U);
    ASSERT_EQ(remove(local_mep(ma, 1, near)), 0);
    EXPECT_EQ(stg_rules(), 1U);
    // Spanning tree that blocks a port holds back none of the MAs' messages, and only them.
    EXPECT_TRUE(crosses(0x30 | service_level));
    EXPECT_FALSE(crosses(0x30 | (service_level - 1)));
    EXPECT_FALSE(crosses(0x38 | service_level));
    // Only a KEL rule of the VLAN stage above it takes the MA's place; on a tie the older rule acts.
    for (const auto& [priority, passes] : {std::pair{0, true}, std::pair{1, false}}) {
        SCOPED_TRACE(priority);
        HostAcl unlearnt(other,
                         {AclRuleRec::of(RuleType::Mac, priority).match_ether_type(0x8902).with(acl_action::DNL_SMAC)});
        ASSERT_EQ(unlearnt.set(), 0);
        EXPECT_EQ(crosses(0x30 | service_level), passes);
        ASSERT_EQ(unlearnt.del(), 0);
    }
    ASSERT_EQ(add(local_mep(ma, 1, near)), 0);
    ASSERT_EQ(remove(twin), 0);
    EXPECT_EQ(stg_rules(), 1U);
    ASSERT_EQ(remove(local_mep(ma, 1, near)), 0);
    EXPECT_EQ(stg_rules(), 0U);
    EXPECT_FALSE(crosses(0x30 | service_level));
}

TEST_F(CfmObjects, CpuMacEntryComesWithAnUpdateAndGoesWithTheVlansLastMa)
{
    MaInfo twin = ieee_ma(2);
    ASSERT_EQ(add_all(ma, twin), 0);
    EXPECT_THAT(units_knowing(mep_mac, service_vlan), IsEmpty());
    ASSERT_EQ(add(ma), 0);
    ASSERT_EQ(remove(ma), 0);
    EXPECT_THAT(units_knowing(mep_mac, service_vlan), ElementsAre(0, 1));
    twin.vlan = 0;
    ASSERT_EQ(add(twin), 0);
    EXPECT_THAT(units_knowing(mep_mac, service_vlan), IsEmpty());
}

TEST_F(CfmObjects, DeletingAnMaTakesAllThatItOwnsAndNothingElse)
{
    const MaInfo bystander = ieee_ma(2);
    const net_device& group = create_group(3, {other});
    const u32 group_ifindex = group.ifindex;
    ASSERT_EQ(add_all(ma, local_mep(ma, 9, group)), 0);
    ASSERT_EQ(destroy_group(group), 0);
    EXPECT_EQ(remove(local_mep(ma, 9, group_ifindex)), -1);
    ASSERT_EQ(remove(ma), 0);
    EXPECT_EQ(endpoint_count(0), 0U) << "a MEP goes with its MA even when its device went first";

    ASSERT_EQ(add_all(bystander, remote_mep(bystander, 8, near)), 0);
    sim::advance(1s);
    const Baseline before;
    MaInfo changed = ma;
    changed.level = 2;
    ASSERT_EQ(add_all(ma, remote_mep(ma, 3, far), remote_mep(ma, 4, near), measured(local_mep(ma, 1, near)),
                      measured(local_mep(ma, 2, far)), changed),
              0);
    ASSERT_EQ(endpoint_of(1, 3).id, endpoint_of(0, 8).id);
    sim::advance(1s);

    changed.level = 7;
    changed.vlan = 0;
    ASSERT_EQ(add(changed), 0);
    ASSERT_EQ(remove(ma), 0);
    before.expect_restored();
}

TEST_F(CfmObjects, EndpointIdsAreNeverUsedOnceTheyMayBeAnotherMeps)
{
    ASSERT_EQ(add_all(ma, remote_mep(ma, 1, near), remote_mep(ma, 2, far)), 0);
    ASSERT_EQ(add(remote_mep(ma, 1, far)), 0);
    EXPECT_EQ(endpoint_count(0), 0U);
    EXPECT_EQ(endpoint_count(1), 2U);

    sim::fail_call("bcm_oam_endpoint_create", {.times = 1});
    EXPECT_EQ(add(remote_mep(ma, 2, far)), -1);
    ASSERT_EQ(add(remote_mep(ma, 3, far)), 0);
    ASSERT_EQ(remove(remote_mep(ma, 2, far)), 0);
    EXPECT_EQ(endpoint_of(1, 3).id, 0);
}

TEST_F(CfmObjects, BadRequestsChangeNothing)
{
    ASSERT_EQ(add(ma), 0);
    ASSERT_EQ(set(Command::PortDevice, no_interface, RemoteMemberRequest{.member = 2}), 0);
    const Baseline before;
    MaInfo too_high = ma;
    too_high.level = 8;
    MaInfo too_slow = ma;
    too_slow.interval = 8;
    const MaInfo unknown = ieee_ma(2);

    EXPECT_EQ(add(too_high), -1);
    EXPECT_EQ(add(local_mep(too_slow, 1, near)), -1);
    EXPECT_EQ(add(remote_mep(too_slow, 1, near)), -1);
    EXPECT_EQ(add(measured(local_mep(ma, 8192, near))), -1);
    EXPECT_EQ(add(local_mep(unknown, 1, near)), -1);
    EXPECT_EQ(add(remote_mep(unknown, 1, near)), -1);
    EXPECT_EQ(add(local_mep(ma, 1, 0xdeadU)), -1);
    EXPECT_EQ(add(remote_mep(ma, 1, "swi_up0")), -1);
    // The other member's box runs the MEPs of its ports, and measures them.
    EXPECT_EQ(add(measured(local_mep(ma, 1, "eth2101"))), 0);
    EXPECT_EQ(add(remote_mep(ma, 2, "eth2101")), 0);
    EXPECT_EQ(get(Command::CfmMa, no_interface, unknown), -1);
    EXPECT_EQ(get(Command::CfmLocalMep, no_interface, local_mep(ma, 1, near)), -1);
    EXPECT_EQ(get(Command::CfmRemoteMep, no_interface, remote_mep(ma, 2, near)), -1);
    EXPECT_EQ(remove(local_mep(unknown, 1, near)), -1);

    EXPECT_EQ(remove(unknown), 0);
    EXPECT_EQ(remove(local_mep(ma, 1, near)), 0);
    EXPECT_EQ(remove(remote_mep(unknown, 1, near)), 0);
    EXPECT_EQ(set(Command::CfmPortEnable, no_interface, kel_enabled), 0);
    EXPECT_EQ(set(Command::CfmPortEnable, "swi_up0", kel_enabled), 0);
    EXPECT_EQ(set(Command::CfmMip), 0);
    EXPECT_EQ(bcm_lom_cfm_global_enable_set(nullptr), -1);
    before.expect_restored();
}

TEST_F(CfmObjects, NoFailureLeavesAnythingBehind)
{
    sweep([&] { return add(ma); }, [&] { remove(ma); });

    ASSERT_EQ(add(ma), 0);
    const LocalMepInfo local = measured(local_mep(ma, 1, far));
    const RemoteMepInfo remote = remote_mep(ma, 2, near);
    sweep([&] { return add(local); }, [&] { remove(local); }, empty_rule_group);
    sweep([&] { return add_all(remote, remote); }, [&] { remove(remote); }, empty_rule_group);

    sim::fail_call("KEL_Malloc", {.times = 1});
    EXPECT_EQ(add(remote), -1);
    sim::fail_call("bcm_oam_group_create", {.unit = 0, .status = BCM_E_FULL});
    EXPECT_EQ(add(ieee_ma(2)), BCM_E_FULL);

    sim::fail_call("bcm_oam_group_destroy", {.unit = 1, .status = BCM_E_BUSY, .times = 1});
    EXPECT_EQ(remove(ma), BCM_E_BUSY);
    EXPECT_EQ(remove(ma), 0);
    EXPECT_TRUE(sim::oam_state[1].groups.empty());
}

TEST_F(CfmObjects, MulticastEntriesFollowTheLevelsThatHaveLocalMeps)
{
    MaInfo low = ieee_ma(2);
    low.level = 1;
    ASSERT_EQ(add_all(ma, low, local_mep(ma, 1, near), local_mep(low, 2, far)), 0);
    ASSERT_EQ(_cfm_set_1mcast_2cpu_enable(service_vlan), 0);
    EXPECT_THAT(units_knowing(group_mac::cfm_class1(5), service_vlan), ElementsAre(0, 1));

    ASSERT_EQ(remove(ma), 0);
    ASSERT_EQ(_cfm_set_1mcast_2cpu_disable(5, service_vlan), 0);
    EXPECT_THAT(units_knowing(group_mac::cfm_class1(2), service_vlan), IsEmpty());
    EXPECT_THAT(units_knowing(group_mac::cfm_class1(1), service_vlan), ElementsAre(0, 1));

    ASSERT_EQ(_bcm_lom_cfm_disable_set(device(far)), 0);
    EXPECT_EQ(endpoint_count(1), 0U);
    EXPECT_EQ(get(Command::CfmLocalMep, no_interface, local_mep(low, 2, far)), 0);
}

using CfmStartUp = Switch;

TEST_F(CfmStartUp, CommandsAreSafeAfterTheEngineFailedToStart)
{
    sim::fail_call("bcm_oam_init");
    start(family1_board);
    sim::fail_call("bcm_oam_event_register", {.unit = 1, .times = 1});
    EXPECT_EQ(set(Command::CfmEnable, no_interface, kel_enabled), -1);
    EXPECT_EQ(set(Command::CfmEnable, no_interface, kel_enabled), 0);
    EXPECT_TRUE(sim::oam_state[1].callback);
    sim::advance(2s);
    EXPECT_EQ(set(Command::CfmMa, no_interface, ieee_ma()), BCM_E_UNAVAIL);
}

} // namespace
} // namespace dax::test
