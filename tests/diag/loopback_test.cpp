// The port loopback test, and the aging test that drives it.
#include "bcm_dax/qos/qos.h"
#include "common/lock.h"
#include "kernel/time.h"
#include "kernel/timer.h"
#include "sim/kernel/cpu.h"
#include "sim/sdk/port_mode.h"
#include "sim/sdk/rate.h"
#include "sim/sdk/vlan.h"
#include "tests/diag/diag_test.h"
#include "tests/support/groups.h"
#include "tests/support/macs.h"

namespace dax::test {
namespace {

class Loopback : public TwoChipSwitch {
protected:
    void SetUp() override
    {
        TwoChipSwitch::SetUp();
        unshut_all();
    }
};
using LoopbackOnBoard = Switch;

LoopbackTestRecord request(Interface port, TestLoop mode = TestLoop::Mac, u32 frames = 40)
{
    return {.ifindex = port.ifindex, .mode = mode, .frame_bytes = 128, .frame_count = frames};
}

int set_up(const LoopbackTestRecord& record)
{
    return user_ioctl(Command::LoopbackTestSetup, no_interface, record);
}

int restore(const LoopbackTestRecord& record)
{
    return user_ioctl(Command::LoopbackTestRestore, no_interface, record);
}

// What the set-up changes for good: the CPU CAR and broadcast storm control.
const Leftovers left_by_test = {.tables = {"queue bandwidth", "storm packet rate", "storm bit rate"}};

TEST_F(Loopback, AllPortsPassInEachModeAndTrafficReturns)
{
    bring_up({"eth1101", "eth1148"});
    // The test's broadcasts pass the port's storm control.
    const StormRequest storm = {{ifindex_of("eth1128")}, StormType::Broadcast, 0, {500}};
    ASSERT_EQ(set(Command::StormPacketRate, no_interface, storm), 0);
    const auto storm_in_force = [] {
        return sim::rate_state[1].packet_storms.get({chip_port("eth1128").port, BCM_RATE_BCAST}).in_force;
    };
    ASSERT_TRUE(storm_in_force());
    for (const TestLoop mode : {TestLoop::Mac, TestLoop::Phy, TestLoop::External}) {
        for (const std::string& port : local_ports())
            plug(port, mode == TestLoop::External);
        const LoopbackTestRecord all = request(no_interface, mode);
        ASSERT_EQ(set_up(all), 0);
        EXPECT_EQ(chip_setup("eth1128").pvid, 51);
        EXPECT_FALSE(storm_in_force());
        EXPECT_TRUE(sim::rate_state[0].cpu.empty());
        // The CPU CAR is lifted on every queue and on the whole CPU port.
        const auto car_kbps = [](int queue) {
            return sim::cosq_state[1].bandwidths.get({soc_cpu_port(1), queue}).max_kbps;
        };
        EXPECT_EQ(car_kbps(BCM_COSQ_WHOLE_PORT), car_kbps(0));
        EXPECT_EQ(car_kbps(47), car_kbps(0));
        EXPECT_EQ(car_kbps(0), 500'000U) << "1000000 kbit/s, shared by the two chips";

        const auto [status, console] = run(Command::LoopbackTest, all);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(count_of("(packets):        40->40        (bytes):           5280->5280", console), 52U);
        EXPECT_THAT(console,
                    AllOf(StartsWith("\r\ntest continue time: 00h:00m:00s:"), EndsWith("=\nLoopback test: OK!\n")));
        ASSERT_EQ(restore(all), 0);
        EXPECT_TRUE(storm_in_force());
    }
    EXPECT_THAT(sim::received_frames(), IsEmpty());
    for (const std::string& port : local_ports())
        plug(port, false);
    EXPECT_EQ(announce("eth1101", station(1)), forwarded_to({"eth1148"}));
    EXPECT_EQ(sim::rate_state[0].cpu.get(BCM_COSQ_ALL), (sim::Limit{5000, 5000}));
    EXPECT_EQ(sim::find_vlan(0, 51), nullptr);
}

TEST_F(Loopback, LossesAreReportedAndAddUp)
{
    const LoopbackTestRecord all = request(no_interface);
    ASSERT_EQ(set_up(all), 0);
    lose("eth1130", 1);
    const auto [status, console] = run(Command::LoopbackTest, all);
    EXPECT_EQ(status, -1);
    const std::string name = long_name("eth1130");
    EXPECT_THAT(console, AllOf(HasSubstr("[" + name + "->" + name + "] \t(packets):        40->39 "),
                               EndsWith("Loopback test: Counter ERROR!\n")));

    sim::fail_call("dev_alloc_skb", {.times = 2});
    EXPECT_EQ(
        count_of("test_packet_send: dev_alloc_skb fail!\n", run(Command::LoopbackTest, request("eth1130")).console),
        2U);
    const FactoryTestWords& counters = record_of("eth1130").factory_test;
    EXPECT_EQ(std::tuple(counters.total, counters.send_loss, counters.receive_loss), std::tuple(80U, 2U, 3U));
    EXPECT_EQ(record_of("eth1131").factory_test.receive_loss, 0U);
}

TEST_F(Loopback, TheFrameHoldsNothingButItsPattern)
{
    Frame expected = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02, 0xda, 0, 0, 1, 10, 8, 6, 0, 1, 8, 0, 6, 4, 0, 1};
    expected.resize(32);
    for (const char c : std::string_view("packet send...."))
        expected.push_back(c);
    const std::pair<PayloadFill, Frame> cases[] = {{PayloadFill::Constant, {0x5a, 0x5a, 0x5a}},
                                                   {PayloadFill::Incrementing, {0, 1, 2}},
                                                   {PayloadFill{2}, {0, 0, 0}}};
    for (const auto& [fill, payload] : cases) {
        expected.resize(50);
        expected.insert(expected.end(), payload.begin(), payload.end());
        run(Command::LoopbackTest, LoopbackTestRecord{ifindex_of("eth1101"), TestLoop::Mac, 53, 1, fill, 0x5a});
        const std::vector<sim::Sent> sent = sim::take_sent();
        ASSERT_EQ(sent.size(), 1U);
        EXPECT_EQ(sent[0].frame, expected);
    }
}

TEST_F(Loopback, BadRecordsChangeAndSendNothing)
{
    const u32 group = create_group(1).ifindex;
    const Baseline before;
    for (const u32 length : {0U, 49U, 0xffffffc0U}) {
        LoopbackTestRecord record = request("eth1101");
        record.frame_bytes = length;
        EXPECT_EQ(run(Command::LoopbackTest, record).status, -1);
    }
    for (const Command command : {Command::LoopbackTestSetup, Command::LoopbackTest, Command::LoopbackTestRestore}) {
        for (const u32 ifindex : {ifindex_of("swi_up0"), ifindex_of("cpu0"), group})
            EXPECT_EQ(run(command, request(ifindex)).status, -1);
    }
    EXPECT_THAT(run(Command::LoopbackTest, request(0x7777U)).console, EndsWith("Loopback test: Link ERROR!\n"));
    EXPECT_EQ(restore(request(0x7777U)), 0);
    before.expect_restored();
    EXPECT_THAT(sim::take_sent(), IsEmpty());
    EXPECT_EQ(record_of("eth1101").factory_test.total, 0U);
}

TEST_F(Loopback, PortsWithoutAPlugAreNamedAndEachPhyGetsItsOwnRegistersBack)
{
    for (const std::string& port : local_ports())
        plug(port, port != "eth1102" && port != "eth1140");
    sim::advance(2s);
    auto& registers = sim::diag_state[0].phy_registers;
    registers.set({2, 0}, 0x1140);
    registers.set({3, 0}, 0x2100);

    const LoopbackTestRecord all = request(no_interface, TestLoop::External);
    sim::record_calls();
    const auto [status, console] = run(Command::LoopbackTestSetup, all);
    EXPECT_EQ(status, -1);
    const std::vector<sim::Call> phy_accesses = sim::recorded_calls("bcm_port_phy_");
    ASSERT_THAT(phy_accesses, Not(IsEmpty()));
    for (const sim::Call& access : phy_accesses)
        EXPECT_EQ(access.arguments.at(1), 0) << access.name << ": the PHY in front of the chip, not its own";
    EXPECT_THAT(console, EndsWith(" check port up/down timeout!\n " + long_name("eth1102") + "  Link DOWN!\n " +
                                  long_name("eth1140") + "  Link DOWN!\n\r\n ==================================\r\n" +
                                  "Loopback test: Links ERROR!\n"));
    EXPECT_EQ(run(Command::LoopbackTestSetup, request("eth1102", TestLoop::External)).console,
              "\r\ncheck " + long_name("eth1102") + " up/down timeout!\r\n");
    EXPECT_EQ(std::tuple(registers.get({3, 0}), registers.get({3, 9}), registers.get({3, 24})),
              std::tuple(0x40U, 0x1800U, 0x8400U));
    EXPECT_EQ(registers.get({28, 0}), 0U); // a cage

    EXPECT_EQ(restore(all), 0);
    EXPECT_EQ(std::pair(registers.get({2, 0}), registers.get({3, 0})), std::pair(0x1140U, 0x2100U));
    EXPECT_EQ(sim::rate_state[0].cpu.get(BCM_COSQ_ALL).rate, 5000U);
}

TEST_F(Loopback, TwoSetUpsKeepTheCpuLimitsToRestore)
{
    const Baseline before;
    for (const char* port : {"eth1101", "eth1125"})
        ASSERT_EQ(set_up(request(port, TestLoop::Phy)), 0);
    EXPECT_EQ(sim::cosq_state[1].bandwidths.get({sim::cpu_port, 47}).max_kbps, 500'000U);
    for (const char* port : {"eth1101", "eth1125"})
        ASSERT_EQ(restore(request(port, TestLoop::Phy)), 0);
    sim::advance(2s);
    before.expect_restored(left_by_test);
}

TEST_F(Loopback, ARunThatTimesOutStopsAndDoesNotCutTheNextShort)
{
    // Something else takes the CPU for longer than the run may last.
    ASSERT_EQ(set_up(request("eth1101")), 0);
    sim::defer([] {
        msleep(10);
        const InterruptsOff stall;
        mdelay(121'000);
    });
    const sim::Duration start = sim::now();
    EXPECT_EQ(run(Command::LoopbackTest, request("eth1101", TestLoop::Mac, 0xffffffff)).status, -1);
    EXPECT_LT(sim::now() - start, 122s);

    // 30 us between frames, and 2 jiffies of sleep after the first frame and after the 8193rd.
    const auto [status, console] = run(Command::LoopbackTest, request("eth1101", TestLoop::Mac, 8193));
    EXPECT_EQ(status, 0);
    EXPECT_THAT(console, StartsWith("\r\ntest continue time: 00h:00m:00s:348ms\n"));

    // A run that the CPU holds up for over a minute, but less than the limit, is told in minutes.
    sim::defer([] {
        msleep(10);
        const InterruptsOff stall;
        mdelay(61'000);
    });
    const auto [slow_status, slow_console] = run(Command::LoopbackTest, request("eth1101", TestLoop::Mac, 2));
    EXPECT_EQ(slow_status, 0);
    EXPECT_THAT(slow_console, StartsWith("\r\ntest continue time:00h:01m:01s\n"));

    // Held up past the limit while its last frames come back, a run is still told if its sender runs before the
    // caller: a busy real-time thread keeps the CPU while both wake-ups fall due, the sender's first. On the hour the
    // hours are told.
    const std::pair<u32, const char*> held_runs[] = {
        {3'599'000, "test continue time:00h:59m:59s\n"},
        {3'600'000, "test continus time:01:00:00\n"},
    };
    for (const auto& [stall_ms, time] : held_runs) {
        sim::defer([stall_ms] {
            msleep(40);
            ASSERT_EQ(sched_set_policy(current_task(), sched_fifo, 1), 0);
            mdelay(stall_ms);
            ASSERT_EQ(sched_set_policy(current_task(), sched_normal, 0), 0);
        });
        const auto [held_status, held_console] = run(Command::LoopbackTest, request("eth1101", TestLoop::Mac, 2));
        EXPECT_EQ(held_status, 0);
        EXPECT_THAT(held_console, StartsWith(std::string("\r\n") + time));
    }
}

TEST_F(Loopback, NoFailureOfARunLeavesTrafficStopped)
{
    const LoopbackTestRecord one = request("eth1101", TestLoop::Mac, 2);
    ASSERT_EQ(set_up(one), 0);
    ASSERT_EQ(run(Command::LoopbackTest, one).status, 0);
    sweep([&] { return user_ioctl(Command::LoopbackTest, no_interface, one); },
          [] { EXPECT_EQ(loopback_test_packet_sending, 0U); });
}

TEST_F(LoopbackOnBoard, OnlyComboPortsAreTestedThroughTheirJacks)
{
    start(family3_board);
    unshut_all();
    LoopbackTestRecord combos = request(no_interface, TestLoop::External);
    combos.combo_only = 1;
    for (const char* port : {"eth1121", "eth1122", "eth1123", "eth1124"})
        plug(port);
    ASSERT_EQ(set_up(combos), 0);
    EXPECT_EQ(sim::port_mode(0, 22).media_in_use, BCM_MEDIUM_COPPER);
    EXPECT_EQ(chip_setup("eth1120").pvid, 1);
    const auto [status, console] = run(Command::LoopbackTest, combos);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count_of("(packets)", console), 4U);
    EXPECT_EQ(restore(combos), 0);
    EXPECT_EQ(record_of("eth1121").combo_medium, ComboMedium::Auto);

    combos.slot = 2;
    EXPECT_EQ(set_up(combos), -1);
}

constexpr char aging_file[] = "/config/aging.test";

// A board with few ports, on two chips, of both kinds.
class Aging : public Switch {
protected:
    static void load(std::string_view settings)
    {
        sim::write_file(aging_file, settings);
        sim::load_module("larch");
        unshut_all();
        for (const std::string& port : local_ports())
            plug(port, panel_port(port).connector == sim::Connector::Copper);
    }

    static std::string report_after_start_up()
    {
        sim::finish_start_up();
        return sim::read_file(aging_file).value();
    }
};

TEST_F(Aging, AnArmedTestRunsOnceAndLeavesItsReport)
{
    load("aging_test=1\naging_time_lb=0x6");
    lose("eth1201", 40);
    const std::string report = report_after_start_up();
    EXPECT_THAT(report,
                StartsWith("[" + long_name("eth1101") + "] (packets)total:2000, send loss:0, receive loss:0\r\n"));
    EXPECT_THAT(report, HasSubstr("total:2000, send loss:0, receive loss:40\r\n"));
    EXPECT_THAT(report, EndsWith("\r\n\nRam Aging: No Test\nFlash Aging: No Test\nLoopback Aging: PASS\n"));
    EXPECT_EQ(count_of("(packets)", report), local_ports().size());
    EXPECT_THAT(sim::take_console(), Not(HasSubstr("(packets)")));
    EXPECT_EQ(chip_setup("eth1101").loopback, sim::Loopback::None);

    sim::take_sent();
    EXPECT_EQ(set(Command::StartupDone), 0);
    EXPECT_THAT(sim::take_sent(), IsEmpty());
    EXPECT_EQ(run(Command::AgingTest, AgingTestRecord{.show = 1, .remove = 1}).console, report);
    run(Command::AgingTest, AgingTestRecord{.remove = 1});
    EXPECT_FALSE(sim::read_file(aging_file));
}

TEST_F(Aging, MoreThanTwoPercentOfLossFails)
{
    load("aging_test=1\naging_time_lb=1");
    lose("eth1201", 21);
    EXPECT_THAT(report_after_start_up(),
                AllOf(HasSubstr("total:1000, send loss:0, receive loss:21"), EndsWith("FAIL\n")));
}

TEST_F(Aging, CtrlCEndsTheDefaultTime)
{
    load("aging_test=1" + std::string(5000, ' '));
    sim::board().ctrl_c_pressed = true;
    EXPECT_THAT(report_after_start_up(), AllOf(StartsWith("ctrl+c break \r\n["), EndsWith("FAIL\n")));
}

// The clock leaps to shortly before the end while the links settle; the operator's Ctrl-C after 22 hours comes late.
TEST_F(Aging, WithoutATimeTheTestRunsTwentyTwoHours)
{
    load("aging_test=1");
    timer_list leap = {.expires = jiffies() + 2 * jiffies_per_second,
                       .function = [](unsigned long) { sim::cpu::pass_time(22h - 3s); }};
    add_timer(&leap);
    sim::board().ctrl_c_pressed_from = sim::now() + 22h + 10s;
    EXPECT_THAT(report_after_start_up(), AllOf(StartsWith("["), EndsWith("PASS\n")));
}

TEST_F(Aging, AFailedSetUpFailsAndDisarms)
{
    load("aging_test=1\naging_time_lb=1");
    plug("eth1202", false);
    EXPECT_THAT(report_after_start_up(),
                AllOf(Not(HasSubstr("aging_test")), HasSubstr("total:0,"), EndsWith("FAIL\n")));
    EXPECT_EQ(chip_setup("eth1101").pvid, 1);
}

TEST_F(Aging, ArmingWritesTheSettingsAndAValueOfZeroRunsNothing)
{
    load("aging_test=0\naging_time_lb=1");
    EXPECT_EQ(report_after_start_up(), "aging_test=0\naging_time_lb=1");
    EXPECT_EQ(run(Command::AgingTest, AgingTestRecord{1, 1, 1, 30}).console, "");
    EXPECT_EQ(sim::read_file(aging_file), "aging_test=1\naging_time_lb=1800");

    sim::file_faults().read = true;
    EXPECT_EQ(equip_aging_init(), -1);
    sim::file_faults() = {.write = true};
    EXPECT_EQ(run(Command::AgingTest, AgingTestRecord{1}).console, "write file err\n");
    sim::file_faults() = {.open = true};
    const auto [status, console] = run(Command::AgingTest, AgingTestRecord{1});
    EXPECT_EQ(status, 0);
    EXPECT_THAT(console, EndsWith("\r\n file open error.\r\n"));
}

TEST_F(Aging, OnAWillowBoardTheWatchdogRestsWhileTheFileIsShown)
{
    start(family4_board);
    sim::board().model.type = BSP_FAMILY_WILLOW | 1;
    ASSERT_TRUE(sim::board().watchdog);
    sim::record_calls();
    run(Command::AgingTest, AgingTestRecord{.show = 1});
    EXPECT_EQ(sim::recorded_calls("hal_wtd_disable").size(), 1U);
    EXPECT_TRUE(sim::board().watchdog);
}

} // namespace
} // namespace dax::test
