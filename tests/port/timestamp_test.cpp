#include "sim/sdk/switch.h"
#include "sim/sdk/time.h"
#include "tests/port/port_test.h"

namespace dax::test {
namespace {

TEST_F(TwoChipSwitch, TimeSynchronisationIsSwitchedPortByPort)
{
    EXPECT_EQ(sim::time_state[0].interfaces.find(0)->flags, 1U);
    const auto [unit, port] = chip_port("eth1125");
    for (const u32 enable : {2, 0}) {
        ASSERT_EQ(bcm_switch_control_port_set(unit, port, 904, 1), 0);
        ASSERT_EQ(set(Command::PtpEnable, "eth1125", enable), 0);
        EXPECT_EQ(sim::time_state[unit].port_configs.get(port),
                  std::vector(enable ? 1 : 0, bcm_port_timesync_config_t{29}));
        EXPECT_EQ(sim::switch_control(unit, port, 904), 0);
    }
    ASSERT_EQ(set(Command::PtpLinkDelay, "eth1125", 450), 0);
    EXPECT_EQ(sim::port_state[unit].controls.get({port, 302}), 450);

    ASSERT_EQ(bcm_port_control_set(unit, port, 76, -2), 0);
    EXPECT_THAT(answer_to(Command::PortTimestamp, "eth1125", std::array<u32, 4>{1, 2, 3, 4}),
                ElementsAre(1, 2, 0, 0xfffffffe));

    EXPECT_EQ(set(Command::PtpMode, no_interface, 3) | set(Command::PtpStep, no_interface, 2), 0);
    EXPECT_EQ(std::pair(ptp_tc.clock_mode, ptp_tc.step_mode), std::pair(3U, 2U));
}

TEST_F(TwoChipSwitch, TimeCommandsSpareOurPortsForAnotherMembersAndReportFailures)
{
    ASSERT_EQ(set(Command::PortDevice, no_interface, RemoteMemberRequest{.member = 2}), 0);
    const Baseline before;
    EXPECT_EQ(set(Command::PtpEnable, "eth2101", 1) | set(Command::PtpLinkDelay, "eth2101", 1), 0);
    EXPECT_EQ(get(Command::PortTimestamp, "eth2101", TimestampReply{}), -1);
    EXPECT_EQ(set(Command::PtpEnable, no_interface, 1), -1);

    for (const char* call : {"bcm_port_timesync_config_set", "bcm_port_control_set", "bcm_port_control_get"})
        sim::fail_call(call, {.status = BCM_E_UNAVAIL});
    EXPECT_EQ(set(Command::PtpEnable, "eth1101", 1), -1);
    EXPECT_EQ(set(Command::PtpLinkDelay, "eth1101", 1), -1);
    EXPECT_EQ(get(Command::PortTimestamp, "eth1101", TimestampReply{}), -1);
    before.expect_restored();
}

} // namespace
} // namespace dax::test
