#include "sim/kel/interface.h"
#include "sim/sdk/stat.h"
#include "tests/port/port_test.h"

namespace dax::test {
namespace {

using Attributes = Switch;
using CopperPort = TwoChipSwitch;

TEST_F(CopperPort, SpeedAndDuplexAreNegotiatedOrForced)
{
    bring_up({"eth1130"});
    const struct {
        SpeedCode speed;
        DuplexCode duplex;
        u32 advert; // 0: forced
        int running_speed;
        bool full_duplex;
    } modes[] = {
        {SpeedCode::M100, DuplexCode::Auto, 0x0c, 100, true},  {SpeedCode::M100, DuplexCode::Half, 0, 100, false},
        {SpeedCode::Auto, DuplexCode::Half, 0x05, 100, false}, {SpeedCode::M10, DuplexCode::Full, 0, 10, true},
        {SpeedCode::G1, DuplexCode::Full, 0x20, 1000, true},   {SpeedCode::Auto, DuplexCode::Full, 0x2a, 1000, true},
        {SpeedCode{99}, DuplexCode::Auto, 0x2f, 1000, true},
    };
    for (const auto& mode : modes) {
        SCOPED_TRACE(&mode - modes);
        ASSERT_EQ(set(Command::Speed, "eth1130", setting(mode.speed)), 0);
        ASSERT_EQ(set(Command::Duplex, "eth1130", setting(mode.duplex)), 0);
        EXPECT_EQ(chip_mode("eth1130").autoneg ? chip_mode("eth1130").advert : 0, mode.advert);
        const sim::RunningMode running = sim::running_mode(1, chip_port("eth1130").port);
        EXPECT_EQ(std::tuple(running.speed, running.full_duplex), std::tuple(mode.running_speed, mode.full_duplex));
        EXPECT_EQ(medium_of("eth1130").IF_SPEED, mode.speed);
        EXPECT_TRUE(is_enabled("eth1130"));
    }

    // A forced change happens while the port is off.
    ASSERT_EQ(set(Command::Duplex, "eth1130", setting(DuplexCode::Full)), 0);
    sim::record_calls();
    ASSERT_EQ(set(Command::Speed, "eth1130", setting(SpeedCode::M10)), 0);
    std::vector<std::string> steps;
    for (const sim::Call& call : sim::recorded_calls("bcm_port_")) {
        if (call.name == "bcm_port_enable_set")
            steps.push_back(call.arguments.at(1) != 0 ? "on" : "off");
        else if (call.name == "bcm_port_speed_set")
            steps.emplace_back("speed");
    }
    EXPECT_THAT(steps, ElementsAre("off", "speed", "on"));
}

TEST_F(CopperPort, ImpossibleModesAreRefusedWithKelsCode)
{
    ASSERT_EQ(set(Command::Speed, "eth1101", setting(SpeedCode::G1)), 0);
    const Baseline before;
    EXPECT_EQ(static_cast<u32>(set(Command::Speed, "eth1101", setting(SpeedCode::G10))), 0x80810014);
    EXPECT_EQ(set(Command::Duplex, "eth1101", setting(DuplexCode::Half)), kel_error_speed_duplex);
    EXPECT_EQ(set(Command::Speed, "eth1149", setting(SpeedCode::M100)), kel_error_speed_duplex);
    EXPECT_EQ(set(Command::Duplex, "eth1149", setting(DuplexCode::Half)), kel_error_speed_duplex);
    EXPECT_EQ(medium_of("eth1101").IF_SPEED, SpeedCode::G1);
    EXPECT_EQ(medium_of("eth1101").IF_DUPLEX, DuplexCode::Auto);
    before.expect_restored();
}

TEST_F(CopperPort, AForcedSpeedDoesNotEnableAShutPort)
{
    ASSERT_EQ(set(Command::Duplex, "eth1101", setting(DuplexCode::Full)), 0);
    ASSERT_EQ(set(Command::Speed, "eth1101", setting(SpeedCode::M100)), 0);
    EXPECT_EQ(std::tuple(chip_mode("eth1101").speed, chip_mode("eth1101").interface), std::tuple(100, 4U));
    EXPECT_FALSE(is_enabled("eth1101"));
    EXPECT_EQ(medium_of("eth1101").IF_APPLY_PENDING, 0U) << "what KEL reads of the medium: nothing left to apply";
}

TEST_F(Attributes, SomePhysHaveTheirOwnWayToASpeed)
{
    start(card_board);
    insert("eth1101", "1g-copper-auto");
    sim::record_calls();
    ASSERT_EQ(set(Command::Duplex, "eth1101", setting(DuplexCode::Auto)), 0);
    EXPECT_EQ(chip_mode("eth1101").speed, 1000) << "the configured 10G is revised";
    ASSERT_EQ(set(Command::Speed, "eth1101", setting(SpeedCode::Auto)), 0);
    EXPECT_EQ(sim::soc(0).shell_lines.back(), "phy xe26 AN_X4_ENSr 0xc0");
    EXPECT_THAT(sim::recorded_calls("bcm_port_advert_set"), IsEmpty());

    sim::set_transceiver(panel_port("eth1101"), std::nullopt);
    sim::settle();
    insert("eth1101", "1g");
    ASSERT_EQ(set(Command::Speed, "eth1101", setting(SpeedCode::Auto)), 0);
    EXPECT_EQ(sim::soc(0).shell_lines.back(), "phy xe26 AN_X4_ENSr 0x40");
}

TEST_F(CopperPort, AStackingPortGetsItsTransmitterSettingsWithItsSpeed)
{
    ASSERT_EQ(set(Command::Speed, "eth1151", setting(SpeedCode::G10)), 0);
    EXPECT_EQ(chip_mode("eth1151").preemphasis, 0U);
    device("eth1151").ifflags |= IFF_KIND_STACK;
    ASSERT_EQ(set(Command::Speed, "eth1151", setting(SpeedCode::G10)), 0);
    EXPECT_EQ(std::tuple(chip_mode("eth1151").preemphasis, chip_mode("eth1151").driver_current), std::tuple(6U, 10U));
}

TEST_F(CopperPort, FlowControlIsSetAndAdvertisedByDirection)
{
    const struct {
        Entry entry;
        Command command;
        u32 on;
        bool transmit;
        bool receive;
        u32 advert;
    } steps[] = {
        {Entry::Set, Command::TxPause, 1, true, false, 0x42f},
        {Entry::Set, Command::RxPause, 1, true, true, 0xc2f},
        {Entry::User, Command::UserTxPause, 2, false, true, 0x82f},
        {Entry::User, Command::UserRxPause, 2, false, false, 0x2f},
    };
    for (const auto& step : steps) {
        sim::record_calls();
        PortSetting<u32> record = setting(step.on);
        ASSERT_EQ(send_command(step.entry, step.command, "eth1101", {reinterpret_cast<u8*>(&record), sizeof(record)}),
                  0);
        const sim::PortMode& mode = chip_mode("eth1101");
        EXPECT_EQ(std::tuple(mode.pause_transmit, mode.pause_receive, mode.advert),
                  std::tuple(step.transmit, step.receive, step.advert));
        EXPECT_EQ(medium_of("eth1101").IF_FLOW_CTRL, step.transmit ? 1U : 2U);
        // Only transmitted pause frames carry the address.
        const bool sends_pause = step.command == Command::TxPause && step.on == 1;
        EXPECT_EQ(sim::recorded_calls("bcm_port_pause_addr_set").size(), sends_pause ? 1U : 0U);
    }
    sweep([] { return set(Command::TxPause, "eth1101", setting(1U)); },
          [] { set(Command::TxPause, "eth1101", setting(2U)); });
}

TEST_F(CopperPort, MdixBouncesAGigabitLinkAndNeverLeavesItDown)
{
    bring_up({"eth1101"});
    ASSERT_EQ(set(Command::Mdix, "eth1101", setting(3U)), 0);
    EXPECT_EQ(chip_mode("eth1101").mdix, 3U);
    EXPECT_THAT(take_events(), ElementsAre("eth1101 down", "eth1101 up"));

    EXPECT_EQ(set(Command::Mdix, "eth1101", setting(4U)), -1);
    sim::fail_call("bcm_port_mdix_set", {.times = 1});
    EXPECT_EQ(set(Command::Mdix, "eth1101", setting(2U)), -1);
    EXPECT_TRUE(is_enabled("eth1101"));
    EXPECT_EQ(medium_of("eth1101").IF_MDIX, 3U);

    ASSERT_EQ(set(Command::Speed, "eth1101", setting(SpeedCode::M100)), 0);
    sim::clear_events();
    ASSERT_EQ(user_ioctl(Command::UserMdix, "eth1101", setting(2U)), 0);
    EXPECT_EQ(chip_mode("eth1101").mdix, 2U);
    EXPECT_THAT(take_events(), IsEmpty());
}

TEST_F(CopperPort, EeeAndFrameSizeReachTheChip)
{
    EXPECT_EQ(set(Command::Eee, "eth1101", 1U), 0);
    EXPECT_EQ(port_control("eth1101", 94), 1);
    EXPECT_EQ(static_cast<u32>(set(Command::Eee, "eth1149", 1U)), 0x8081001f);

    EXPECT_EQ(set(Command::FrameMax, "eth1101", 9216U), 0);
    EXPECT_EQ(user_ioctl(Command::InterfaceFrameMax, "eth1101", 1U << 20), -1);
    EXPECT_EQ(chip_mode("eth1101").frame_max, 9216);
}

TEST_F(CopperPort, OtherDevicesLeaveTheChipsAlone)
{
    ASSERT_EQ(set(Command::PortDevice, no_interface, RemoteMemberRequest{.member = 2}), 0);
    const net_device& vlan = sim::create_vlan_interface(1);
    const struct {
        Command command;
        int on_remote_port;
        int on_vlan_interface;
    } answers[] = {
        {Command::Speed, 0, 0},
        {Command::Duplex, 0, 0},
        {Command::PortType, 0, 0},
        {Command::RxPause, 0, 0},
        {Command::Eee, 0, 0},
        {Command::Fefi, 0, 0},
        {Command::FrameMax, 0, 0},
        {Command::PortStatistics, 0, 0},
        {Command::Mdix, 0, -1},
        {Command::ComboMedium, 0, -1},
        {Command::Unidirectional, 0, -1},
        {Command::QuickLinkscan, 0, -1},
        {Command::ComboPriority, -1, -1},
        {Command::AutoPowerDown, -1, -1},
    };
    const Baseline before;
    const std::array<u32, 3> on = {1, 1, 1};
    for (const auto& answer : answers) {
        SCOPED_TRACE(&answer - answers);
        EXPECT_EQ(set(answer.command, "eth2149", on), answer.on_remote_port);
        EXPECT_EQ(set(answer.command, vlan, on), answer.on_vlan_interface);
        EXPECT_EQ(set(answer.command, no_interface, on), -1);
    }
    before.expect_restored();
}

TEST_F(CopperPort, AnotherMembersPortTakesItsAddressesWithIt)
{
    ASSERT_EQ(set(Command::PortDevice, no_interface, RemoteMemberRequest{.member = 2}), 0);
    sim::record_calls();
    ASSERT_EQ(del(Command::PortDevice, "eth2125"), 0);
    const auto flush_on = [](int unit) { return sim::Call{"bcm_l2_addr_delete_by_port", unit, {12, 2, 0}}; };
    EXPECT_THAT(sim::recorded_calls("bcm_l2_addr_delete"), testing::IsSupersetOf({flush_on(0), flush_on(1)}));
}

TEST_F(CopperPort, StatisticsKeepACounterThatCannotBeRead)
{
    std::map<int, u64>& counters = sim::port_counters[1][chip_port("eth1125").port];
    counters = {{0, 1ULL << 40}, {52, 7}, {104, 9}};
    device("eth1125").stats.rx_packets = 5;
    using Block = std::array<u64, 536 / 8>;
    Block block = answer_to<Block>(Command::PortStatistics, "eth1125");
    EXPECT_THAT((std::array{block[0], block[216 / 8], block[80 / 8], block[464 / 8]}),
                ElementsAre(5, 1ULL << 40, 7, 9));

    counters = {{0, 1}, {52, 8}};
    sim::fail_call("bcm_stat_get", {.times = 1});
    block = answer_to<Block>(Command::PortStatistics, "eth1125");
    EXPECT_THAT((std::array{block[216 / 8], block[80 / 8]}), ElementsAre(1ULL << 40, 8));

    ASSERT_EQ(set(Command::PortStatistics, "eth1125"), 0);
    EXPECT_THAT(answer_to<Block>(Command::PortStatistics, "eth1125"), testing::Each(0));
}

TEST_F(Attributes, AutoPowerDownDisablesOnlyAnEmptyCage)
{
    start(fibre_board);
    bring_up({"eth1102"});
    ASSERT_EQ(set(Command::Shutdown, "eth1101", 0U), 0);
    for (const char* port : {"eth1101", "eth1102"})
        ASSERT_EQ(set(Command::AutoPowerDown, port, 1U), 0);
    EXPECT_EQ(answer_to(Command::AutoPowerDown, "eth1101"), 1U);
    EXPECT_FALSE(is_enabled("eth1101"));
    EXPECT_TRUE(is_enabled("eth1102"));
    ASSERT_EQ(set(Command::AutoPowerDown, "eth1101", 0U), 0);
    EXPECT_TRUE(is_enabled("eth1101"));
    EXPECT_EQ(set(Command::AutoPowerDown, "eth1121", 1U), -1);
    EXPECT_EQ(get(Command::AutoPowerDown, "eth1121"), -1);

    sim::set_transceiver(panel_port("eth1102"), std::nullopt);
    sim::settle();
    EXPECT_EQ(bcm_dax_port_auto_power_down_update(device("eth1102")), 0);
    EXPECT_FALSE(is_enabled("eth1102"));
}

TEST_F(Attributes, FefiGoesToThePhyOfThePortsRowIfThereIsOne)
{
    start(fibre_board);
    sim::record_calls();
    // Chip ports up to 25 are rows 1 to 24; eth1128's chip port 29 would be row 52, beyond the table.
    for (const char* port : {"eth1101", "eth1121", "eth1124", "eth1128"})
        EXPECT_EQ(set(Command::Fefi, port, 1U), 0);
    EXPECT_THAT(sim::recorded_calls("phy_"), ElementsAre(sim::Call{"phy_serdes65lp_fefi_enable", 0, {2, 1}},
                                                         sim::Call{"phy_54640_fefi_enable", 0, {22, 1}},
                                                         sim::Call{"phy_54640_fefi_enable", 0, {25, 1}}));
}

TEST_F(Attributes, FefiOnTheSecondChipLooksAtTheRowsAfterTheFirstChips)
{
    start("ebony_gf_4c");
    sim::record_calls();
    // Unit 1's chip port 25 is row 48, a SerDes port; row 49 is a 10G cage.
    for (const char* port : {"eth1148", "eth1149"})
        EXPECT_EQ(set(Command::Fefi, port, 1U), 0);
    EXPECT_THAT(sim::recorded_calls("phy_"), ElementsAre(sim::Call{"phy_serdes65lp_fefi_enable", 1, {25, 1}}));
}

TEST_F(Attributes, UnidirectionalTransmitKeepsADarkPortUpEveryTime)
{
    start(fibre_board);
    for (const std::string port : {"eth1101", "eth1125", "eth1101"}) {
        bring_up({port});
        ASSERT_EQ(set(Command::Unidirectional, port, 1U), 0);
        cable(port, false);
        sim::advance(3s);
        EXPECT_THAT(take_events(), IsEmpty());
        EXPECT_TRUE(sim::has_link(0, chip_port(port).port));
        EXPECT_EQ(std::pair(port_control(port, 72), port_control(port, 81)), std::pair(0, 1));
        EXPECT_EQ(chip_mode(port).forced_transmit, port == "eth1101");

        ASSERT_EQ(set(Command::Unidirectional, port, 2U), 0);
        sim::advance(1s);
        EXPECT_THAT(take_events(), ElementsAre(port + " down"));
        EXPECT_EQ(std::pair(port_control(port, 72), port_control(port, 81)), std::pair(1, 0));
        EXPECT_FALSE(chip_mode(port).forced_transmit);
    }
    sweep([] { return set(Command::Unidirectional, "eth1101", 1U); },
          [] { set(Command::Unidirectional, "eth1101", 2U); });
}

TEST_F(Attributes, OnlyLinkOamsUnidirectionalModeStopsSendingWithoutSignal)
{
    start(card_board);
    bring_up({"eth1101", "eth1102"});
    ASSERT_EQ(set(Command::Unidirectional, "eth1101", 1U), 0);
    ASSERT_EQ(user_ioctl(Command::OamUnidirectional, "eth1102", 1U), 0);
    cable("eth1101", false);
    cable("eth1102", false);
    EXPECT_FALSE(cage("eth1101").transmitter_disabled);
    EXPECT_TRUE(cage("eth1102").transmitter_disabled);

    EXPECT_EQ(set(Command::Unidirectional, "eth1401", 1U), -1);
    EXPECT_EQ(set(Command::OamUnidirectional, "eth1401", 1U), 0);
}

} // namespace
} // namespace dax::test
