// Rate limits, CAR, storm control and per-VLAN counters.
#include "bcm_dax/net/net.h"
#include "sim/sdk/field_state.h"
#include "tests/qos/qos_fixture.h"

namespace dax::test {
namespace {

constexpr auto ingress = TrafficDirection::Ingress;
constexpr auto egress = TrafficDirection::Egress;

struct HierarchicalCar {
    HieCarCfg config;
    std::array<HieCarChild, 3> children;
};

constexpr CarMeter frames(u32 burst)
{
    return {.Mode = hiecar_child_mode, .Cir = 8, .Cbs = burst};
}

// COS 0 to 2 of VLAN 10 may each send a burst of three frames, but only four together.
HierarchicalCar car_by_cos(u32 ifindex)
{
    return {{hiecar_by_cos, ifindex, 3, 10, 10, frames(4), 0, sizeof(HieCarCfg), 0},
            {{{0, frames(3)}, {1, frames(3)}, {2, frames(3)}}}};
}

StormRequest storm(u32 target, StormType type, u32 pps, u32 cir = 0, u32 cbs = 0)
{
    return {{target}, type, 0, {pps}, cir, cbs};
}

enum class Kind { Port, Group, VlanInterface, Subinterface };

// The interface takes in VLAN 10 on eth1101.
class Policed : public Qos, public testing::WithParamInterface<Kind> {
protected:
    static u32 make_interface()
    {
        switch (GetParam()) {
        case Kind::Group: return create_group(3, {"eth1101"}).ifindex;
        case Kind::VlanInterface: return sim::create_vlan_interface(10).ifindex;
        case Kind::Subinterface: return sim::create_subinterface(device("eth1101"), 9, 10).ifindex;
        default: return ifindex_of("eth1101");
        }
    }

    static void expect_other_traffic_untouched()
    {
        EXPECT_EQ(passing("eth1102", large_frame(GetParam() == Kind::VlanInterface ? 11 : 10)), 10);
    }

    static void expect_nothing_left(const sim::ChipSnapshot& before)
    {
        for (const char* const table : {"field entry", "field range", "policer"})
            EXPECT_FALSE(before.changed_tables().contains(table)) << table;
        EXPECT_EQ(passing("eth1101", large_frame(10)), 10);
    }
};

TEST_P(Policed, ARateLimitIsReplacedReadAndDeleted)
{
    const RateLimitRequest which = {make_interface(), 9, 10, ingress, 0, 0};
    const sim::ChipSnapshot before;
    RateLimitRequest limit = which;
    for (const u32 cbs : {80, 16}) {
        limit.cir = 8;
        limit.cbs = cbs;
        ASSERT_EQ(set(Command::RateLimit, no_interface, limit), 0);
    }
    EXPECT_EQ(answer_to(Command::RateLimit, no_interface, which).cbs, 16U);
    if (GetParam() == Kind::Port)
        EXPECT_EQ(sim::rate_state[0].ingress.get(chip_port("eth1101").port), (sim::Limit{8, 128}));
    else
        EXPECT_EQ(passing("eth1101", large_frame(10)), 2);
    expect_other_traffic_untouched();

    // The delete takes its rule record first, also for a port.
    sim::fail_call("KEL_Malloc", {.times = 1});
    EXPECT_EQ(del(Command::RateLimit, no_interface, which), -1);
    EXPECT_EQ(answer_to(Command::RateLimit, no_interface, which).cbs, 16U);
    ASSERT_EQ(del(Command::RateLimit, no_interface, which), 0);
    expect_nothing_left(before);
    if (GetParam() == Kind::Port) {
        EXPECT_EQ(sim::rate_state[0].ingress.get(chip_port("eth1101").port), (sim::Limit{0, 0})) << "no limit";
    }
    EXPECT_EQ(get(Command::RateLimit, no_interface, limit), GetParam() == Kind::Port ? 0 : -1);
    limit.direction = TrafficDirection{3};
    EXPECT_EQ(set(Command::RateLimit, no_interface, limit), -1);
    EXPECT_EQ(del(Command::RateLimit, no_interface, limit), -1);
}

TEST_P(Policed, CarPassesGreenAndYellowFrames)
{
    CarRequest car = {make_interface(), 5, 9, 10, ingress, 0, {.Cir = 8, .Cbs = 2, .Eir = 8, .Ebs = 1}};
    const sim::ChipSnapshot before;
    ASSERT_EQ(set(Command::Car, no_interface, car), 0);
    EXPECT_EQ(passing("eth1101", large_frame(10, 5)), 3);
    EXPECT_EQ(passing("eth1101", large_frame(10, 4)), 10);
    EXPECT_EQ(passing("eth1101", large_frame(11, 5)), 10);
    if (GetParam() != Kind::VlanInterface) {
        EXPECT_EQ(passing("eth1102", large_frame(10, 5)), 10);
    }
    ASSERT_EQ(del(Command::Car, no_interface, car), 0);
    EXPECT_EQ(car.ulDaxContext, 0U);
    expect_nothing_left(before);
}

TEST_F(Qos, ACarMeterTakesItsModeAndColourSenseAndMarksOnlyAtIngress)
{
    const struct {
        TrafficDirection direction;
        u32 color_mode;
        u32 couple;
        bcm_policer_config_t meter;
        bool marks;
    } cases[] = {
        {ingress, 1, 1, {.mode = BCM_POLICER_COUPLED}, true},
        {ingress, 0, 0, {.flags = BCM_POLICER_COLOR_BLIND, .mode = BCM_POLICER_EXCESS_RATE}, true},
        {egress, 1, 0, {.mode = BCM_POLICER_EXCESS_RATE}, false},
    };
    for (const auto& [direction, color_mode, couple, meter, marks] : cases) {
        CarRequest car = {ifindex_of("eth1101"), any_cos, 0, 0, direction, 0, {.Cir = 8, .Cbs = 2, .Eir = 8, .Ebs = 1}};
        car.meter.ColorMode = color_mode;
        car.meter.Couple = couple;
        ASSERT_EQ(set(Command::Car, no_interface, car), 0);
        const sim::Rule rule = sim::installed_rules(0).back();
        const bcm_policer_config_t made = sim::policer_config(0, rule.policers[0]);
        EXPECT_EQ(std::pair(made.flags, made.mode), std::pair(meter.flags, meter.mode));
        EXPECT_EQ(rule.has(sim::Action::GpDropPrecedence), marks);
        EXPECT_TRUE(rule.has(sim::Action::RpDrop));
        ASSERT_EQ(del(Command::Car, no_interface, car), 0);
    }

    // Another member's port is that member's to police.
    ASSERT_EQ(set(Command::PortDevice, no_interface, RemoteMemberRequest{.member = 2}), 0);
    const sim::ChipSnapshot before;
    CarRequest remote = {sim::port_ifindex(2, 1, 1), any_cos, 0, 0, ingress, 0, {.Cir = 8, .Cbs = 2}};
    EXPECT_EQ(set(Command::Car, no_interface, remote), 0);
    EXPECT_FALSE(before.changed_tables().contains("field entry"));
}

TEST_F(Qos, AHierarchicalCarDeletesOnlyItsOwnChildren)
{
    HierarchicalCar first = car_by_cos(ifindex_of("eth1101"));
    first.children[0].meter.Cir = 2000000;
    HierarchicalCar second = car_by_cos(ifindex_of("eth1102"));
    ASSERT_EQ(set(Command::HierarchicalCar, no_interface, first), 0);
    ASSERT_EQ(set(Command::HierarchicalCar, no_interface, second), 0);
    const auto children = [] { return sim::rules_with(0, sim::Action::YpDropPrecedence); };
    ASSERT_EQ(children().size(), 6U);
    EXPECT_EQ(sim::policer_config(0, children().at(0).policers[0]).committed_kbps, 1048576U) << "the port's speed";
    EXPECT_EQ(sim::policer_config(0, children().at(0).policers[0]).flags, BCM_POLICER_COLOR_BLIND)
        << "a child whose ColorMode is 0";

    ASSERT_EQ(del(Command::HierarchicalCar, no_interface, first), 0);
    EXPECT_EQ(first.config.context, 0U);
    EXPECT_EQ(children().size(), 3U);
    EXPECT_EQ(children().at(0).policers[1], static_cast<int>(second.config.context));
    ASSERT_EQ(del(Command::HierarchicalCar, no_interface, second), 0);
    EXPECT_THAT(children(), IsEmpty());
}

TEST_P(Policed, HierarchicalChildrenShareTheirParent)
{
    HierarchicalCar car = car_by_cos(make_interface());
    const sim::ChipSnapshot before;
    ASSERT_EQ(set(Command::HierarchicalCar, no_interface, car), 0);
    EXPECT_EQ(car.config.HieCosCarInfo, sizeof(HieCarCfg));
    EXPECT_EQ(sim::policer_config(1, static_cast<int>(car.config.context)).committed_burst_kbit, 32U);
    const auto children = sim::rules_with(0, sim::Action::YpDropPrecedence);
    ASSERT_EQ(children.size(), 3U);
    for (const sim::Rule& child : children)
        EXPECT_EQ(child.policers[1], static_cast<int>(car.config.context));
    EXPECT_LT(passing("eth1101", large_frame(10, 1)), 5);
    EXPECT_EQ(passing("eth1101", large_frame(10, 3)), 10);

    ASSERT_EQ(del(Command::HierarchicalCar, no_interface, car), 0);
    expect_nothing_left(before);
}

// The egress stage matches no source trunk and checks no range, so there a limit takes one VLAN and no group.
TEST_P(Policed, EgressLimitsTakeOneVlanButNoGroup)
{
    const u32 ifindex = make_interface();
    const sim::ChipSnapshot before;
    const size_t rules_before = sim::installed_rules(0).size();
    RateLimitRequest limit = {ifindex, 10, 10, egress, 8, 16};
    CarRequest car = {ifindex, 5, 10, 10, egress, 0, {.Cir = 8, .Cbs = 2, .Eir = 8, .Ebs = 1}};
    const int answer = GetParam() == Kind::Group ? -1 : 0;
    EXPECT_EQ(set(Command::RateLimit, no_interface, limit), answer);
    EXPECT_EQ(set(Command::Car, no_interface, car), answer);
    const size_t made = GetParam() == Kind::Group ? 0 : GetParam() == Kind::Port ? 1 : 2;
    EXPECT_EQ(sim::installed_rules(0).size(), rules_before + made);
    if (made != 0) {
        EXPECT_EQ(del(Command::Car, no_interface, car) | del(Command::RateLimit, no_interface, limit), 0);
    }
    expect_nothing_left(before);
}

INSTANTIATE_TEST_SUITE_P(Interfaces, Policed,
                         testing::Values(Kind::Port, Kind::Group, Kind::VlanInterface, Kind::Subinterface));

// What the first child has made red takes no tokens from a colour-aware parent. Unlike its children, the parent is
// colour-blind when its ColorMode is not 0.
TEST_F(Qos, AHierarchicalParentIsColourBlindWhenItsColourModeIsSet)
{
    for (const auto& [colour_mode, second_child_passes] : {std::pair{0U, 1}, {1U, 0}}) {
        SCOPED_TRACE(colour_mode);
        HierarchicalCar car = car_by_cos(ifindex_of("eth1101"));
        car.config.HieCarInfo.ColorMode = colour_mode;
        ASSERT_EQ(set(Command::HierarchicalCar, no_interface, car), 0);
        EXPECT_EQ(passing("eth1101", large_frame(10, 0)), 3);
        EXPECT_EQ(passing("eth1101", large_frame(10, 1)), second_child_passes);
        ASSERT_EQ(del(Command::HierarchicalCar, no_interface, car), 0);
    }
}

// The ingress CAR marks its yellow frames, and an egress CAR that is not colour-blind lets them use only its second
// bucket.
TEST_F(Qos, AnEgressCarSeesTheIngressColourUnlessItIsColourBlind)
{
    for (const auto& [colour_mode, leaving] : {std::pair{0U, 10}, {1U, 1}}) {
        SCOPED_TRACE(colour_mode);
        CarRequest marking = {
            ifindex_of("eth1101"), any_cos, 0, 0, ingress, 0, {.Cir = 8, .Cbs = 1, .Eir = 8, .Ebs = 10}};
        CarRequest limit = {
            ifindex_of("eth1102"), any_cos, 0, 0, egress, 0, {.Cir = 8, .Cbs = 10, .Eir = 8, .ColorMode = colour_mode}};
        ASSERT_EQ(set(Command::Car, no_interface, marking) | set(Command::Car, no_interface, limit), 0);
        int left_by_eth1102 = 0;
        for (int i = 0; i < 10; ++i)
            left_by_eth1102 += std::ranges::count(receive("eth1101", large_frame(10)).out, "eth1102");
        EXPECT_EQ(left_by_eth1102, leaving);
        ASSERT_EQ(del(Command::Car, no_interface, marking) | del(Command::Car, no_interface, limit), 0);
    }
}

TEST_F(Qos, EgressIsShapedOrPolicedWithinThePortsSpeed)
{
    const ShapingRequest which = {ifindex_of("eth1102"), egress, 0, 0};
    ASSERT_EQ(set(Command::Shaping, no_interface, ShapingRequest{which.ifindex, egress, 2000000, 4}), 0);
    EXPECT_EQ(sim::rate_state[0].egress.get(chip_port("eth1102").port), (sim::Limit{1048576, 32}));
    ASSERT_EQ(del(Command::Shaping, no_interface, which), 0);
    EXPECT_EQ(answer_to(Command::Shaping, no_interface, which).cir, 0U);

    CarRequest car = {which.ifindex, any_cos, 0, 0, egress, 0, {.Cir = 8, .Cbs = 1, .Eir = 2000000}};
    ASSERT_EQ(set(Command::Car, no_interface, car), 0);
    EXPECT_EQ(car.meter.Eir, 1048576U);
    EXPECT_THAT(receive("eth1101", large_frame(10)).out, ElementsAre("eth1102", "eth1125"));
    EXPECT_THAT(receive("eth1101", large_frame(11)).out, ElementsAre("eth1125"));
}

TEST_F(Qos, NoLimitIsKeptForAnInterfaceWithoutDevice)
{
    const Baseline before;
    RateLimitRequest limit = {0x7777, 0, 0, ingress, 8, 8};
    ShapingRequest shaping = {0x7777, egress, 8, 8};
    EXPECT_EQ(set(Command::RateLimit, no_interface, limit), -1);
    EXPECT_EQ(get(Command::RateLimit, no_interface, limit), -1);
    EXPECT_EQ(del(Command::RateLimit, no_interface, limit), -1);
    EXPECT_EQ(set(Command::Shaping, no_interface, shaping), -1);
    EXPECT_EQ(get(Command::Shaping, no_interface, shaping), -1);
    EXPECT_EQ(del(Command::Shaping, no_interface, shaping), -1);
    before.expect_restored();
}

TEST_F(Qos, ChildrenBeforeABadOneStayUntilTheyAreDeleted)
{
    HierarchicalCar car = {
        {hiecar_by_vlan | hiecar_by_cos, ifindex_of("eth1101"), 2, 0, 0, frames(1), sizeof(HieCarCfg), 0, 0},
        {{{11, frames(1)}, {10, {.Mode = 2}}}}};
    const Baseline before;
    EXPECT_EQ(set(Command::HierarchicalCar, no_interface, car), -1);
    EXPECT_EQ(sim::rules_with(0, sim::Action::YpDropPrecedence).at(0).value(sim::Field::OuterVlanId), 11U);
    ASSERT_EQ(del(Command::HierarchicalCar, no_interface, car), 0);
    before.expect_restored();
}

TEST_F(Qos, APortsStormRateSwitchesItsTypeOnAndOff)
{
    const u32 port = ifindex_of("eth1125");
    const std::pair<int, u32> multicast = {chip_port("eth1125").port, BCM_RATE_MCAST};
    const std::pair<int, u32> dlf = {chip_port("eth1125").port, BCM_RATE_DLF};
    const sim::RateState& chip = sim::rate_state[1];
    // Broadcast starts on, at 1024 frames a second that nothing programmed; so a rate does not switch it on first.
    ASSERT_EQ(set(Command::StormBitRate, no_interface, storm(port, StormType::Broadcast, 0, 6400, 4)), 0);
    EXPECT_EQ(chip.packet_storms.get({chip_port("eth1125").port, BCM_RATE_BCAST}), sim::PacketStorm{});
    ASSERT_EQ(set(Command::StormBitRate, no_interface, storm(port, StormType::Broadcast, 0)), 0);

    ASSERT_EQ(set(Command::StormPacketRate, no_interface, storm(port, StormType::Multicast, 500)), 0);
    EXPECT_EQ(chip.packet_storms.get(multicast), (sim::PacketStorm{500, true}));
    EXPECT_EQ(answer_to(Command::StormPacketRate, no_interface, storm(port, StormType::Multicast, 0)).ulStormControlPps,
              500U);
    ASSERT_EQ(set(Command::StormPacketRate, no_interface, storm(port, StormType::Multicast, 0)), 0);
    EXPECT_EQ(chip.packet_storms.get(multicast), (sim::PacketStorm{0, false})) << "rate 0 switches the type off";
    ASSERT_EQ(set(Command::StormPacketRate, no_interface, storm(port, StormType::Multicast, 500)), 0);
    EXPECT_EQ(chip.packet_storms.get(multicast), (sim::PacketStorm{500, true}));
    ASSERT_EQ(bcm_dax_stormctrl_port_enable_set(device("eth1125"), BCM_RATE_MCAST, kel_disabled), 0);
    EXPECT_EQ(chip.packet_storms.get(multicast), (sim::PacketStorm{500, false}));
    ASSERT_EQ(set(Command::StormPacketRate, no_interface, storm(port, StormType::Multicast, 0)), 0);
    EXPECT_EQ(chip.packet_storms.get(multicast), (sim::PacketStorm{500, false})) << "a type that is off is left alone";

    ASSERT_EQ(set(Command::StormBitRate, no_interface, storm(port, StormType::Multicast, 0, 6400, 4)), 0);
    EXPECT_EQ(chip.bit_storms.get(multicast), (sim::Limit{6400, 32}));
    EXPECT_EQ(answer_to(Command::StormBitRate, no_interface, storm(port, StormType::Multicast, 0)).ulStormControlCbs,
              4U);
    // The last rate command sets the unit of every type, here for DLF at its first rate.
    ASSERT_EQ(bcm_dax_stormctrl_port_enable_set(device("eth1125"), BCM_RATE_DLF, kel_enabled), 0);
    EXPECT_EQ(chip.bit_storms.get(dlf), (sim::Limit{1024, 0}));
    ASSERT_EQ(bcm_dax_stormctrl_port_enable_set(device("eth1125"), BCM_RATE_DLF, kel_disabled), 0);
    ASSERT_EQ(set(Command::StormBitRate, no_interface, storm(port, StormType::Multicast, 0)), 0);
    EXPECT_THAT(chip.bit_storms, IsEmpty());

    EXPECT_EQ(set(Command::StormPacketRate, no_interface, storm(port, StormType{4}, 1)), -1);
    const u32 vlan_interface = sim::create_vlan_interface(10).ifindex;
    for (const StormType type : {StormType::Dlf, StormType{4}})
        EXPECT_EQ(set(Command::StormPacketRate, no_interface, storm(vlan_interface, type, 1)), 0) << "no port";
}

TEST_F(Qos, AVlansStormLimitSurvivesAFilter)
{
    const Frame plain = large_frame(10);
    const Frame ip = ethernet().tag(10).ipv4().udp(1000, 2000);
    const size_t rules = sim::installed_rules(0).size();
    ASSERT_EQ(set(Command::StormVlanPacketRate, no_interface, storm(10, StormType::Dlf, 3)), 0);
    EXPECT_EQ(passing("eth1101", plain) + passing("eth1101", ip), 3);
    EXPECT_EQ(passing("eth1101", large_frame(10, 0, broadcast)), 10);

    ASSERT_EQ(set(Command::StormVlanFilter, no_interface, storm(10, StormType::Dlf, kel_enabled)), 0);
    ASSERT_EQ(set(Command::StormVlanPacketRate, no_interface, storm(10, StormType::Dlf, 5)), 0);
    EXPECT_EQ(passing("eth1101", plain) + passing("eth1101", ip), 0);
    ASSERT_EQ(set(Command::StormVlanFilter, no_interface, storm(10, StormType::Dlf, kel_disabled)), 0);
    EXPECT_EQ(passing("eth1101", ip), 5);

    ASSERT_EQ(set(Command::StormVlanPacketRate, no_interface, storm(10, StormType::Dlf, 0)), 0);
    EXPECT_EQ(sim::installed_rules(0).size(), rules);
    EXPECT_EQ(set(Command::StormVlanFilter, no_interface, storm(10, StormType::Dlf, kel_disabled)), -1);

    // Multicast is an unknown group of either kind.
    const Frame group = ethernet("01:00:5e:00:00:05").tag(10).type(0x88b5).pad_to(990);
    const Frame ip_group = ethernet("01:00:5e:01:01:01").tag(10).ipv4("10.0.0.1", "239.1.1.1").udp(1, 2);
    EXPECT_EQ(passing("eth1101", group) + passing("eth1101", ip_group), 20);
    ASSERT_EQ(set(Command::StormVlanFilter, no_interface, storm(10, StormType::Multicast, kel_enabled)), 0);
    EXPECT_EQ(passing("eth1101", group) + passing("eth1101", ip_group), 0);
    ASSERT_EQ(set(Command::StormVlanFilter, no_interface, storm(10, StormType::Multicast, kel_disabled)), 0);

    // A limit in kbit/s returns after a filter too, and a filter set twice is set once.
    ASSERT_EQ(set(Command::StormVlanBitRate, no_interface, storm(11, StormType::Broadcast, 0, 8, 1)), 0);
    log_everything();
    for (int twice = 0; twice < 2; ++twice)
        ASSERT_EQ(set(Command::StormVlanFilter, no_interface, storm(11, StormType::Broadcast, kel_enabled)), 0);
    EXPECT_THAT(sim::take_console(), HasSubstr("ulStormControlenable is not changed."));
    ASSERT_EQ(set(Command::StormVlanFilter, no_interface, storm(11, StormType::Broadcast, kel_disabled)), 0);
    EXPECT_LT(passing("eth1101", large_frame(11, 0, broadcast)), 10);
    ASSERT_EQ(set(Command::StormVlanBitRate, no_interface, storm(11, StormType::Broadcast, 0)), 0);
    EXPECT_EQ(sim::installed_rules(0).size(), rules);
    for (const Command command : {Command::StormVlanFilter, Command::StormVlanPacketRate, Command::StormVlanBitRate}) {
        EXPECT_EQ(set(command, no_interface, storm(4095, StormType::Dlf, 1, 1)), -1);
        EXPECT_EQ(set(command, no_interface, storm(10, StormType{0}, 1, 1)), -1);
    }
}

TEST_F(Qos, AStormBurstIsRaisedOnlyInTheMeterAndNoStaleRuleIdIsKept)
{
    const StormRequest limit = storm(10, StormType::Broadcast, 0, 1000000, 5);
    const StormRequest lift = storm(10, StormType::Broadcast, 0);
    ASSERT_EQ(set(Command::StormVlanBitRate, no_interface, limit), 0);
    EXPECT_EQ(sim::policer_config(0, sim::installed_rules(0).back().policers[0]).committed_burst_kbit, 13U);
    EXPECT_EQ(answer_to(Command::StormVlanBitRate, no_interface, lift).ulStormControlCbs, 5U);

    const size_t rules = sim::installed_rules(0).size();
    sim::fail_call("bcm_field_entry_destroy", {.times = 1});
    EXPECT_EQ(set(Command::StormVlanBitRate, no_interface, limit), -1);
    EXPECT_EQ(sim::installed_rules(0).size(), rules);

    // The limit's rule goes, the filter's fails, and the freed id is given to another VLAN's filter.
    sim::fail_call("bcm_field_entry_install", {.times = 1});
    EXPECT_EQ(set(Command::StormVlanFilter, no_interface, storm(10, StormType::Broadcast, kel_enabled)), -1);
    ASSERT_EQ(set(Command::StormVlanFilter, no_interface, storm(11, StormType::Broadcast, kel_enabled)), 0);
    ASSERT_EQ(set(Command::StormVlanBitRate, no_interface, lift), 0);
    EXPECT_EQ(passing("eth1101", large_frame(11, 0, broadcast)), 0);
}

TEST_F(Qos, TheStormDumpListsTheVlansThatHaveRulesOldestFirst)
{
    ASSERT_EQ(set(Command::StormVlanBitRate, no_interface, storm(11, StormType::Multicast, 0, 6400, 4)), 0);
    ASSERT_EQ(set(Command::StormVlanFilter, no_interface, storm(10, StormType::Broadcast, kel_enabled)), 0);
    sim::take_console();
    bcm_storm_vlan_debug_show();
    EXPECT_THAT(sim::take_console(),
                testing::ContainsRegex("VlanId=11:.* PktType=Mcast: StormControlenable=2; Pps=0; Cir=6400; Cbs=4; "
                                       "AclId.0.=[1-9][0-9]*; AclId.1.=[1-9].*"
                                       "VlanId=10:.* PktType=Bcast: StormControlenable=1;"));

    ASSERT_EQ(set(Command::StormVlanBitRate, no_interface, storm(11, StormType::Multicast, 0)), 0);
    ASSERT_EQ(set(Command::StormVlanFilter, no_interface, storm(10, StormType::Broadcast, kel_disabled)), 0);
    bcm_storm_vlan_debug_show();
    EXPECT_THAT(sim::take_console(), IsEmpty());
}

TEST_F(Qos, VlanCountersCountWhatPassedSinceTheLastRead)
{
    const sim::ChipSnapshot before;
    const size_t before_rules = sim::installed_rules(0).size();
    PerfVlanStat counters = {.port = ifindex_of("eth1101"), .ulVlan = 10, .ulCos = 3};
    ASSERT_EQ(set(Command::VlanCounting, no_interface, counters), 0);
    for (const Frame& frame : {large_frame(10, 3), large_frame(10, 2), large_frame(11, 3)})
        passing("eth1101", frame);
    receive("eth1102", ethernet(broadcast, peer_mac).tag(10, 3).type(0x88b5));
    // What the ingress rule counts as dropped is the chip's to say; here it says three.
    const sim::Rule counting = sim::installed_rules(0).at(before_rules);
    ASSERT_EQ(counting.stage, sim::Stage::Ingress);
    sim::field_state[0].counters.find(counting.counter)->values[BCM_FIELD_STAT_DROPPED_PACKETS] += 3;
    ASSERT_EQ(get(Command::VlanStatistics, no_interface, counters), 0);
    EXPECT_EQ(counters.InPkt.value(), 10U);
    EXPECT_GE(counters.InBytes.value(), 9900U);
    EXPECT_EQ(counters.InDroppedPkt.value(), 3U);
    EXPECT_EQ(counters.OutPkt.value(), 1U);
    const PerfVlanStat again = answer_to(Command::VlanStatistics, no_interface, counters);
    EXPECT_EQ(again.InPkt.value() + again.InDroppedPkt.value(), 0U);

    // Without its rule record the delete keeps the rule, which goes on counting.
    sim::fail_call("KEL_Malloc", {.times = 1});
    EXPECT_EQ(del(Command::VlanCounting, no_interface, counters), -1);
    sim::clear_faults();
    passing("eth1101", large_frame(10, 3));
    EXPECT_EQ(answer_to(Command::VlanStatistics, no_interface, counters).InPkt.value(), 10U);
    ASSERT_EQ(del(Command::VlanCounting, no_interface, counters), 0);
    EXPECT_EQ(counters.ulInAclId | counters.ulOutAclId, 0U);

    PerfVlanStat any_priority = {.port = ifindex_of("eth1101"), .ulVlan = 11, .ulCos = any_cos};
    ASSERT_EQ(set(Command::VlanCounting, no_interface, any_priority), 0);
    passing("eth1101", large_frame(11, 5));
    EXPECT_EQ(answer_to(Command::VlanStatistics, no_interface, any_priority).InPkt.value(), 10U);
    ASSERT_EQ(del(Command::VlanCounting, no_interface, any_priority), 0);
    EXPECT_FALSE(before.changed_tables().contains("field entry"));
    log_everything();
    EXPECT_EQ(bcm_lom_performance_vlan_delete(nullptr), -1);
}

class VlanCounters : public OnBoard {};

TEST_P(VlanCounters, OnlyFamiliesOneAndTwoHaveAnEgressRule)
{
    PerfVlanStat counters = {.port = ifindex_of("eth1101"), .ulVlan = 1, .ulCos = any_cos, .OutPkt = {1, 1}};
    ASSERT_EQ(set(Command::VlanCounting, no_interface, counters), 0);
    EXPECT_EQ(counters.ulOutAclId != 0, GetParam() != family4_board);
    EXPECT_EQ(answer_to(Command::VlanStatistics, no_interface, counters).OutPkt.value(), 0U);
}

INSTANTIATE_TEST_SUITE_P(Families, VlanCounters, testing::Values(family1_board, family2_board, family4_board));

TEST_F(OneChipSwitch, AFailedPolicerLeavesNothing)
{
    const u32 subinterface = sim::create_subinterface(device("eth1101"), 9, 10).ifindex;
    RateLimitRequest limit{subinterface, 10, 10, egress, 8, 8};
    sweep_set_and_delete(Command::RateLimit, no_interface, limit, empty_rule_group);
    HierarchicalCar car = car_by_cos(subinterface);
    car.config.SubHieCarNum = 2;
    sweep_set_and_delete(Command::HierarchicalCar, no_interface, car, empty_rule_group);
    sweep([] { return set(Command::StormVlanPacketRate, no_interface, storm(10, StormType::Multicast, 3)); },
          [] { set(Command::StormVlanPacketRate, no_interface, storm(10, StormType::Multicast, 0)); },
          empty_rule_group);
}

} // namespace
} // namespace dax::test
