/*
 * Checks the services around a port's network device: shutting it, reporting link and PoE changes
 * as events, finding its panel port, answering ioctls, and computing rates and code conversions.
 * Commands and board callbacks go in, and the results are read from the device's record, its
 * carrier, the board's CPLD registers and the recorded events. The management port's test runs
 * once per board, because the reset line differs between them. The rate and conversion tests call
 * their functions directly and need no switch.
 */
#include "bcm_dax/core/core.h"
#include "bcm_dax/net/net.h"
#include "sim/kel/interface.h"
#include "tests/support/fixture.h"

namespace dax::test {
namespace {

using DeviceServices = TwoChipSwitch;

TEST_F(DeviceServices, ShutTakesOnlyZeroAndOne)
{
    const dev_priv_t& port = *priv_of(device("eth1101"));
    EXPECT_EQ(set(Command::Shutdown, "eth1101", 0), 0);
    EXPECT_EQ(port.admstat, 0U);
    EXPECT_EQ(user_ioctl(Command::UserShutdown, "eth1101", 1), 0);
    EXPECT_EQ(port.admstat, 1U);
    EXPECT_THAT(sim::take_console(), Not(HasSubstr("para error")));

    EXPECT_EQ(set(Command::Shutdown, "eth1101", 2), -1);
    EXPECT_THAT(sim::take_console(), HasSubstr("dev_shut para error:shut=2\n"));
    // A refused value leaves the state of the last accepted command in place.
    EXPECT_EQ(port.admstat, 1U);
    EXPECT_EQ(set(Command::Shutdown, sim::create_vlan_interface(10), 1), 0);
    EXPECT_EQ(set(Command::Shutdown, no_interface, 1), -1);
}

TEST_F(DeviceServices, ARemotePortReportsEachChangeOfItsLinkOnce)
{
    const u32 ifindex = sim::port_ifindex(2, 1, 5);
    ASSERT_EQ(set(Command::PortDevice, ifindex), 0);
    // The first shut finds the carrier already off, and the repeats and the value 2 change
    // nothing. That leaves two changes in six commands: up at the second and down at the fifth.
    for (const auto& [shut, carrier] :
         {std::pair(1U, false), {0U, true}, {0U, true}, {2U, true}, {1U, false}, {1U, false}}) {
        EXPECT_EQ(set(Command::RemoteShutdown, ifindex, shut), 0);
        EXPECT_EQ(netif_carrier_ok(&device("eth2105")), carrier) << shut;
    }

    const std::vector<sim::Event> events = sim::events(KEL_HW_EVENT_LINK_STATE);
    ASSERT_EQ(events.size(), 2U);
    // The second word is 0 for a link that came up and 1 for one that went down.
    EXPECT_THAT(events[0].words(), ElementsAre(ifindex, 0));
    EXPECT_THAT(events[1].words(), ElementsAre(ifindex, 1));
    EXPECT_TRUE(netif_queue_stopped(&device("eth2105")));
}

struct ResetLine {
    const char* board;
    size_t cpld_register;
    // What the register must read while the port is shut, starting from 0xff. The line is active
    // low: 0xfe clears bit 0 and 0xdf clears bit 5, while 0xff means that the register does not
    // change on that board.
    u8 in_reset;
};

class ManagementPort : public Switch, public testing::WithParamInterface<ResetLine> {};

TEST_P(ManagementPort, IsShutThroughItsPhyAndTheResetLine)
{
    start(GetParam().board);
    if (!sim::find_device("ob0"))
        sim::create_management_port();
    auto& cpld = sim::board().cpld;
    // With all bits set beforehand, a bit cleared in the wrong register or position shows up in
    // the comparison.
    cpld.fill(0xff);
    auto expected = cpld;
    expected[GetParam().cpld_register] = GetParam().in_reset;

    EXPECT_EQ(set(Command::Shutdown, "ob0", 1), 0);
    EXPECT_EQ(set(Command::Shutdown, "ob0", 2), -1);
    EXPECT_TRUE(sim::management_phy_is_shut());
    EXPECT_EQ(cpld, expected);

    sim::record_calls();
    bcm_ob_reset();
    EXPECT_FALSE(sim::management_phy_is_shut());
    EXPECT_THAT(sim::recorded_calls("genphy_shut"),
                ElementsAre(sim::Call{"genphy_shut", sim::any_unit, {ifindex_of("ob0"), 1}},
                            sim::Call{"genphy_shut", sim::any_unit, {ifindex_of("ob0"), 0}}))
        << "a reset pulses the PHY";
    EXPECT_THAT(cpld, testing::Each(0xff));

    // The register holds other lines too; and the PHY's own answer is not KEL's.
    sim::fail_call("hal_cpld_read");
    // With the read failing, the other lines' state is unknown, so the register must not be
    // written. The PHY call fails too, yet the command returns 0.
    sim::fail_call("genphy_shut");
    sim::record_calls();
    EXPECT_EQ(set(Command::Shutdown, "ob0", 1), 0);
    EXPECT_THAT(cpld, testing::Each(0xff));
    EXPECT_THAT(sim::recorded_calls("genphy_shut"),
                ElementsAre(sim::Call{"genphy_shut", sim::any_unit, {ifindex_of("ob0"), 1}}));
}

INSTANTIATE_TEST_SUITE_P(Boards, ManagementPort,
                         testing::Values(ResetLine{"larch", 9, 0xfe}, ResetLine{"ebony_g_4c", 10, 0xdf},
                                         ResetLine{"birch_g_4c", 10, 0xdf}, ResetLine{"cedar", 10, 0xff}),
                         [](const auto& line) { return line.param.board; });

TEST_F(DeviceServices, PoeChangesBecomeEventsOfThePortsInterface)
{
    const auto report = [](u32 port, u32 state) {
        poe_port_change change = {.port = port, .state = state, .error_code = 9};
        // Fills the text to its end without a terminator; the event must cut it to 63 characters
        // and end it itself.
        std::memset(change.text, 'x', sizeof(change.text));
        sim::board_callbacks().poe_port_changed(&change);
    };
    report(0, 1);
    report(53, 1);
    EXPECT_THAT(sim::events(), IsEmpty());

    // States 1 and 3 are both reported as 1, and the all-ones state as 2.
    for (const auto& [state, flag] : {std::pair{0U, 0U}, {1U, 1U}, {3U, 1U}, {0xffffffffU, 2U}}) {
        report(30, state);
        const auto event = sim::events(KEL_HW_EVENT_POE_PORT_STATE).back().as<PoePortEvent>();
        EXPECT_EQ(event.ifindex, ifindex_of("eth1130"));
        EXPECT_EQ(event.error_code, 9U);
        EXPECT_EQ(event.state, PoeState{flag});
        EXPECT_EQ(event.text.data(), std::string(63, 'x'));
    }
    ASSERT_EQ(del(Command::PortDevice, "eth1130"), 0);
    sim::clear_events();
    report(30, 1);
    EXPECT_THAT(sim::events(), IsEmpty()) << "the port has no device";
}

TEST_F(DeviceServices, OnlyADeviceWithARecordHasAPanelPort)
{
    const auto panel_port = sim::board_callbacks().netdev_to_port;
    EXPECT_EQ(panel_port(&device("eth1130")), 30U);
    // A subinterface does not inherit its parent's panel port; 0 stands for none.
    EXPECT_EQ(panel_port(&sim::create_subinterface(device("eth1130"), 10, 12)), 0U);
    EXPECT_EQ(panel_port(nullptr), 0U);
}

TEST_F(DeviceServices, OnlyMiiQueriesAreAccepted)
{
    net_device& dev = device("eth1101");
    // The request pointer is null, so the accepted calls have to return 0 without reading through
    // it.
    EXPECT_EQ(dev.netdev_ops->ndo_do_ioctl(&dev, nullptr, 0x8947), 0);
    EXPECT_EQ(dev.netdev_ops->ndo_do_ioctl(&dev, nullptr, 0x8948), 0);
    EXPECT_EQ(dev.netdev_ops->ndo_do_ioctl(&dev, nullptr, 0x8949), -95);
}

TEST(TrafficRates, ComeFromTheCountersGrowthAndSurviveAClear)
{
    net_device dev{};
    dev.stats.rx_bytes = 10'000'000'000;
    dev.stats.tx_packets = 50;
    // No time has passed, so no rate can be computed, and the saved counters must stay as they are
    // for the next call.
    dev_traffic_update(dev, 0);
    EXPECT_EQ(dev.stats.saved.rx_bytes, 0U);

    dev_traffic_update(dev, 2);
    // 10,000,000,000 bytes in 2 seconds; the rate itself no longer fits in 32 bits.
    EXPECT_EQ(dev.stats.rate.rx_bytes, 5'000'000'000U);
    dev.stats.rx_bytes = 100;
    dev.stats.tx_packets = 80;
    dev_traffic_update(dev, 10);
    // The byte counter fell to 100, so it was cleared. The old rate is kept and counting restarts
    // from 100, while the packet counter gives (80 - 50) / 10 = 3.
    EXPECT_EQ(dev.stats.rate.rx_bytes, 5'000'000'000U);
    EXPECT_EQ(dev.stats.saved.rx_bytes, 100U);
    EXPECT_EQ(dev.stats.rate.tx_packets, 3U);
}

TEST(PortCodes, ConvertKnownValuesAndFallBackOnOthers)
{
    EXPECT_EQ(com_port_speed_xform(SpeedCode{2}), 10);
    EXPECT_EQ(com_port_speed_xform(SpeedCode{6}), 40000);
    EXPECT_EQ(com_port_speed_xform(SpeedCode{7}), 0);
    EXPECT_EQ(com_port_duplex_xform(DuplexCode{1}), 3);
    EXPECT_EQ(com_port_duplex_xform(DuplexCode{3}), 1);
    EXPECT_EQ(com_port_duplex_xform(DuplexCode{9}), 0);
    EXPECT_EQ(com_phy_type_get(10000), 4U);
    EXPECT_EQ(com_phy_type_get(-1), 0U);

    SfpKind kind{};
    int speed = 0;
    EXPECT_EQ(sfp_port_type_trans(100, kind, speed), 0);
    EXPECT_EQ(sfp_port_type_trans(31, kind, speed), -1);
    // Code 31 is refused, but the outputs still hold a usable kind and speed.
    EXPECT_EQ(kind, SfpKind::CopperAuto);
    EXPECT_EQ(speed, 1000);
}

} // namespace
} // namespace dax::test
