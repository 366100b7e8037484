// Mirror groups, RSPAN and sFlow.
#include "bcm_dax/net/net.h"
#include "sim/sdk/mirror.h"
#include "sim/sdk/switch.h"
#include "tests/qos/qos_fixture.h"

namespace dax::test {
namespace {

int source(Interface port, MirrorRule rule, bool add = true, u16 group = 1)
{
    return set(Command::MirrorSourcePort, port, MirrorSrcCfg{group, rule, add});
}

int cpu_source(MirrorRule rule)
{
    return set(Command::MirrorSourceCpu, no_interface, MirrorSrcCfg{1, rule, 1});
}

int monitor(Interface port, MonitorMode mode = MonitorMode::Set, u16 group = 1)
{
    return set(Command::MirrorMonitorPort, port, MirrorMtpCfg{group, 0, mode});
}

int remote_vlan(u32 vlan)
{
    return set(Command::RspanVlan, no_interface, RspanVlanCfg{1, vlan});
}

// To the first destination.
u32 attached(std::string_view port)
{
    return sim::mirror_state.sources.get({chip_port(port), 1});
}

// The TPID and VLAN of the tag that a monitor port adds to its copies.
std::pair<u16, u16> tag_of(std::string_view port)
{
    return sim::mirror_state.tags.get(chip_port(port));
}

constexpr std::pair<u16, u16> rspan_tag(u16 vlan)
{
    return {0x8100, vlan};
}

Outcome send_out_of(const char* port)
{
    return transmit("swi_up0", ethernet().type(0x88b5),
                    {.flag = static_cast<u32>(TxKind::DestIf), .apindex = ifindex_of(port)});
}

TEST_F(Qos, SourcesAreAttachedWhileTheirGroupHasAMonitor)
{
    for (const int unit : {0, 1})
        EXPECT_EQ(sim::switch_control(unit, 125), 1) << "directed mirroring on unit " << unit;
    const Baseline before;
    ASSERT_EQ(source("eth1101", MirrorRule::Both), 0);
    ASSERT_EQ(source("eth1103", MirrorRule::Both, true, 2), 0);
    ASSERT_EQ(monitor("eth1125"), 0);
    ASSERT_EQ(source("eth1102", MirrorRule::Egress), 0);
    EXPECT_EQ(attached("eth1101"), BCM_MIRROR_PORT_INGRESS | BCM_MIRROR_PORT_EGRESS);
    EXPECT_EQ(attached("eth1102"), BCM_MIRROR_PORT_EGRESS);
    EXPECT_EQ(attached("eth1103"), 0U);
    EXPECT_EQ(monitor("eth1104"), -1);
    EXPECT_EQ(monitor("eth1104", MonitorMode::Set, 5), -1);

    // The direction that remains still belongs to the group; the last one takes the group with it.
    ASSERT_EQ(source("eth1101", MirrorRule::Egress, false), 0);
    EXPECT_EQ(source("eth1101", MirrorRule::Egress, false), 0);
    ASSERT_EQ(source("eth1102", MirrorRule::Egress, false), 0);
    EXPECT_EQ(record_of("eth1102").mirror_info, 0U);
    sim::record_calls();
    ASSERT_EQ(monitor("eth1125", MonitorMode::Clear), 0);
    EXPECT_THAT(sim::recorded_calls("bcmx_mirror_port_dest_add"), IsEmpty()) << "a detach attaches nothing again";
    before.expect_restored();
    EXPECT_EQ(monitor("eth1125", MonitorMode::Clear), -1) << "no monitor to clear";
    ASSERT_EQ(monitor("eth1104"), 0);
    EXPECT_EQ(attached("eth1101"), BCM_MIRROR_PORT_INGRESS);

    // A mode that is neither clear nor set marks the monitor but makes no destination: a source of its group is
    // refused and left unrecorded.
    constexpr MonitorMode neither{2};
    ASSERT_EQ(monitor("eth1106", neither, 2), 0);
    EXPECT_EQ(source("eth1107", MirrorRule::Both, true, 2), -1);
    EXPECT_EQ(record_of("eth1107").mirror_info, 0U);

    const net_device& group = create_group(1);
    EXPECT_EQ(source(group, MirrorRule::Both), 0) << "only a port of this box is a source";
    EXPECT_EQ(priv_of(group)->mirror_info, 0U);

    sim::fail_call("bcmx_mirror_port_dest_add", {.status = BCM_E_FULL, .times = 1});
    EXPECT_EQ(source("eth1105", MirrorRule::Both), -1) << "only a lack of resources is passed on";
    sim::fail_call("bcmx_mirror_port_dest_add", {.status = BCM_E_RESOURCE});
    EXPECT_EQ(source("eth1105", MirrorRule::Both), BCM_E_RESOURCE);
    EXPECT_EQ(source("eth1105", MirrorRule::Both, true, 5), -1);
    EXPECT_EQ(record_of("eth1105").mirror_info, 0U);
}

TEST_F(Qos, AFailedChangeOfMonitorIsRolledBackForCpuSourcesToo)
{
    ASSERT_EQ(source("eth1101", MirrorRule::Both), 0);
    ASSERT_EQ(source("eth1148", MirrorRule::Ingress), 0);
    ASSERT_EQ(cpu_source(MirrorRule::Both), 0);
    sweep([] { return monitor("eth1102"); }, [] { monitor("eth1102", MonitorMode::Clear); });
    ASSERT_EQ(monitor("eth1102"), 0);
    EXPECT_EQ(sim::mirror_state.sources.size(), 4U);
    sweep([] { return monitor("eth1102", MonitorMode::Clear); }, [] { monitor("eth1102"); });
}

TEST_F(Qos, WhatTheCpuSendsIsCopiedToTheMonitor)
{
    ASSERT_EQ(source("eth1101", MirrorRule::Egress), 0);
    ASSERT_EQ(source("eth1102", MirrorRule::Ingress), 0);
    EXPECT_EQ(send_out_of("eth1101"), forwarded_to({"eth1101"}));
    ASSERT_EQ(monitor("eth1125"), 0);
    EXPECT_EQ(send_out_of("eth1101"), forwarded_to({"eth1101", "eth1125"}));
    EXPECT_EQ(send_out_of("eth1102"), forwarded_to({"eth1102"}));
    ASSERT_EQ(cpu_source(MirrorRule::Ingress), 0);
    EXPECT_EQ(send_out_of("eth1102"), forwarded_to({"eth1102", "eth1125"}));

    ASSERT_EQ(monitor("eth1125", MonitorMode::Clear), 0);
    const net_device& group = create_group(1);
    ASSERT_EQ(monitor(group), 0);
    ASSERT_EQ(source("eth1103", MirrorRule::Egress), 0);
    EXPECT_EQ(attached("eth1103"), BCM_MIRROR_PORT_EGRESS) << "a group monitors in the source's direction";
    EXPECT_EQ(send_out_of("eth1102"), forwarded_to({"eth1102"}));
    join_group(group, "eth1125");
    EXPECT_EQ(send_out_of("eth1102"), forwarded_to({"eth1102", "eth1125"}));
}

TEST_F(Qos, AnAclCopiesEvenWhatItDropsToTheMonitor)
{
    AclRuleRec rule = AclRuleRec::of(RuleType::Mac, 0);
    rule.with(acl_action::COPY_TO_MIRROR).drop().action.mirror_group = 1;
    ASSERT_EQ(monitor("eth1102"), 0);
    ASSERT_EQ(HostAcl("eth1101", {rule}).set(), 0);
    EXPECT_EQ(receive("eth1101", large_frame(10)), forwarded_to({"eth1102"}));
}

TEST_F(Qos, TheRspanTagFollowsTheMembersOfAMonitorGroup)
{
    const net_device& group = create_group(1, {"eth1102"});
    EXPECT_EQ(remote_vlan(100), -1);
    ASSERT_EQ(monitor(group), 0);
    EXPECT_EQ(remote_vlan(4095), -1);
    ASSERT_EQ(remote_vlan(4094), 0);
    EXPECT_EQ(tag_of("eth1102"), rspan_tag(4094));
    ASSERT_EQ(remote_vlan(100), 0);
    join_group(group, "eth1125");
    EXPECT_EQ(tag_of("eth1125"), rspan_tag(100));

    sim::fail_call("bcm_mirror_vlan_set", {.unit = 1, .times = 1});
    EXPECT_EQ(remote_vlan(200), -1);
    EXPECT_EQ(tag_of("eth1102"), rspan_tag(100));
    leave_group(group, "eth1102");
    EXPECT_EQ(tag_of("eth1102"), (std::pair<u16, u16>{}));

    EXPECT_EQ(monitor(group, MonitorMode::Clear), -1);
    ASSERT_EQ(remote_vlan(0), 0);
    EXPECT_THAT(sim::mirror_state.tags, IsEmpty());
    EXPECT_EQ(monitor(group, MonitorMode::Clear), 0);
}

TEST_F(Qos, AReflectorIsALoopedMonitorOrNothing)
{
    const RspanReflectorCfg add = {1, 0, 100, 1};
    const auto looped = [] { return sim::in_loopback(0, chip_port("eth1103").port); };
    const auto expect_no_reflector = [&] {
        EXPECT_FALSE(looped());
        EXPECT_EQ(record_of("eth1103").mirror_info, 0U);
        EXPECT_THAT(sim::mirror_state.tags, IsEmpty());
    };
    for (const char* const call : {"bcm_mirror_vlan_set", "bcm_port_loopback_set", "bcm_port_update"}) {
        sim::fail_call(call, {.times = 1});
        EXPECT_EQ(set(Command::RspanReflector, "eth1103", add), -1);
        expect_no_reflector();
    }
    sim::record_calls();
    ASSERT_EQ(set(Command::RspanReflector, "eth1103", add), 0);
    EXPECT_TRUE(looped());
    EXPECT_NE(record_of("eth1103").mirror_info & mirror_reflector, 0U);
    // The PHY is asked for any speed and duplex; the simulated one refuses both, as some PHYs do.
    const auto [unit, number] = chip_port("eth1103");
    EXPECT_THAT(sim::recorded_calls("bcm_port_"),
                testing::IsSupersetOf({sim::Call{"bcm_port_speed_set", unit, {number, 0}},
                                       sim::Call{"bcm_port_duplex_set", unit, {number, duplex_auto}}}));
    EXPECT_EQ(tag_of("eth1103"), rspan_tag(100));
    ASSERT_EQ(del(Command::RspanReflector, "eth1103", RspanReflectorCfg{1, 0, 0, 0}), 0);
    expect_no_reflector();
    EXPECT_EQ(set(Command::RspanReflector, no_interface, add), -1);
    EXPECT_EQ(del(Command::RspanReflector, no_interface, add), 0);
    EXPECT_EQ(set(Command::RspanReflector, create_group(1), add), -1) << "only a port loops";
    EXPECT_THAT(sim::mirror_state.destinations, IsEmpty());
}

TEST_F(Qos, SflowSetsOneDirectionAndKeepsTheOther)
{
    const auto sample = [](u32 direction, u32 rate) {
        return set(Command::SflowRate, no_interface,
                   SflowRateCfg{ifindex_of("eth1125"), TrafficDirection{direction}, rate});
    };
    ASSERT_EQ(sample(1, 512), 0);
    ASSERT_EQ(sample(2, 0), 0);
    ASSERT_EQ(sample(3, 9), 0);
    sim::fail_call("bcm_port_sample_rate_get", {.status = BCM_E_UNAVAIL});
    EXPECT_EQ(sample(2, 64), BCM_E_UNAVAIL);
    EXPECT_EQ(sim::mirror_state.sample_rates.get(chip_port("eth1125")), std::pair(512, 0));
    EXPECT_EQ(sim::switch_control(1, 31), 512);
    EXPECT_EQ(sim::switch_control(1, 32), 1);
    EXPECT_EQ(set(Command::SflowRate, no_interface, SflowRateCfg{0x7777, TrafficDirection{1}, 64}), -1);

    ASSERT_EQ(set(Command::SflowPriority, no_interface, 5U), 0);
    EXPECT_EQ(sim::rate_state[1].cpu_queue_map.find(8)->queue, 5);
}

} // namespace
} // namespace dax::test
