/*
 * Checks how the port driver reports and controls link state, against a simulated switch whose
 * clock moves when a test advances it. A test starts a board, changes cables, modules or settings,
 * lets time pass, and then compares the queued event texts, the driver's port record, the cage
 * lines and the simulated chip. Reading events with take_events() also empties the queue, so each
 * reading covers what happened since the last one and the order of the calls matters. The later
 * tests use a fixture around one port that has both a cage and a copper jack.
 */
#include "common/lock.h"
#include "kernel/time.h"
#include "kernel/workqueue.h"
#include "sim/kel/board.h"
#include "sim/kel/interface.h"
#include "sim/sdk/switch.h"
#include "tests/port/port_test.h"

namespace dax::test {
namespace {

using PortStartUp = Switch;
using Link = Switch;

TEST_F(PortStartUp, LeavesPortsShutWithTheirDefaults)
{
    // The management port has to exist before the board starts, because the last check is that
    // start-up gave this device the system address.
    net_device& management = sim::create_management_port();
    start(fibre_board);

    for (const char* port : {"eth1101", "eth1121", "eth1128"}) {
        EXPECT_FALSE(is_enabled(port)) << port;
        EXPECT_EQ(record_of(port).admstat, 1U);
        EXPECT_TRUE(cage(port).transmitter_disabled);
        const sim::PortMode& mode = chip_mode(port);
        EXPECT_EQ(mode.frame_max, 12288);
        EXPECT_FALSE(mode.pause_transmit || mode.pause_receive);
        EXPECT_EQ(mode.pause_address, sys_info.system_mac);
    }
    EXPECT_EQ(std::tuple(chip_mode("eth1128").speed, chip_mode("eth1128").autoneg), std::tuple(10000, false));
    EXPECT_EQ(record_of("eth1121").media, media_fibre);
    EXPECT_EQ(cage("eth1121").combo_led, media_fibre);
    for (const if_media_t& medium : record_of("eth1121").if_media)
        EXPECT_EQ(std::tuple(medium.IF_SPEED, medium.IF_DUPLEX), std::tuple(SpeedCode::Auto, DuplexCode::Auto));

    EXPECT_EQ(record_of("eth1101").bcmx_lport, bcm_gport_modport(1, 2));
    // 124 has its two lowest bits clear, so the expected value is 127.
    EXPECT_EQ(sim::switch_control(0, 0, 136), 124 | 3); // routing adds the low bits
    EXPECT_EQ(sim::link_state[0].forwarding.size(), 29U);
    EXPECT_EQ(load_mac(management.dev_addr), sys_info.system_mac);
}

// The kernel changes the address only of a device that is down.
TEST_F(PortStartUp, AManagementPortThatIsUpTakesTheSystemAddressAndStaysUp)
{
    net_device& management = sim::create_management_port();
    {
        // dev_open() must be called with the RTNL lock held. The block ends the guard's life
        // before the module is loaded.
        const RtnlGuard rtnl;
        ASSERT_EQ(dev_open(&management), 0);
    }
    sim::load_module(fibre_board);
    EXPECT_EQ(load_mac(management.dev_addr), sys_info.system_mac);
    EXPECT_TRUE(is_up(management)) << "before KEL opens its devices";
}

TEST_F(PortStartUp, TheChipAcceptsEveryPortsDefaults)
{
    start(card_board);
    // Counts the ports that have a scan mode entry, summed over the units. It is called before and
    // after the second initialisation.
    const auto scanned_ports = [] {
        size_t count = 0;
        for (const sim::LinkState& state : sim::link_state)
            count += state.scan_modes.size();
        return count;
    };
    // Without this check the expected zero further down could pass on a board that never scanned a
    // port.
    ASSERT_NE(scanned_ports(), 0U);
    // What the rest of start-up or KEL changed since is set again.
    const auto [unit, chip_number] = chip_port("eth1101");
    const dev_priv_t& cpu = record_of("cpu0");
    const auto cpu_control = [&](int control) {
        return sim::port_state[cpu.swi_unit].controls.get({cpu.swi_port, control});
    };
    // These writes move the settings away from their defaults, so the checks below can pass only
    // if the second initialisation writes them again: 1518 must return to 12288.
    bcm_port_frame_max_set(unit, chip_number, 1518);
    // The three controls all start at 1 and end as 0, 0 and 1, so 16 and 17 are rewritten while 18
    // keeps what was put there.
    for (const int control : {16, 17, 18})
        bcm_port_control_set(cpu.swi_unit, cpu.swi_port, control, 1);
    for (const int each : units())
        bcm_switch_control_port_set(each, 0, bcmSwitchCpuPortStartUp, 0);
    log_everything();
    ASSERT_EQ(bcm_dax_port_init(), 0);
    const std::string console = sim::take_console();
    EXPECT_THAT(console, Not(HasSubstr("DRV_ERR")));
    EXPECT_THAT(console, Not(HasSubstr("bcm_linkscan_enable_set error"))) << "the handler is registered already";
    EXPECT_EQ(scanned_ports(), 0U) << "the initialisation switches linkscan off";
    EXPECT_EQ(sim::port_mode(unit, chip_number).frame_max, 12288);
    EXPECT_EQ(std::tuple(cpu_control(16), cpu_control(17), cpu_control(18)), std::tuple(0, 0, 1));
    // The control was zeroed above on each unit, so 124 must come from the repeated
    // initialisation.
    for (const int each : units())
        EXPECT_EQ(sim::switch_control(each, 0, bcmSwitchCpuPortStartUp), 124) << each;
}

// Both ports get the same module, but only eth1128 carries the stacking flag, so only its events
// may appear. The further ten seconds show that eth1127 stays unpolled and that the module in
// eth1128 is not reported a second time.
TEST_F(PortStartUp, OnlyStackingPortsArePolledUntilKelIsUp)
{
    sim::load_module(fibre_board);
    device("eth1128").ifflags |= IFF_KIND_STACK;
    for (const char* port : {"eth1127", "eth1128"})
        sim::set_transceiver(panel_port(port), sim::make_transceiver("10g"));
    sim::advance(1500ms);
    EXPECT_THAT(take_events(), ElementsAre("eth1128 media", "eth1128 inserted"));
    sim::advance(10s);
    EXPECT_THAT(take_events(), IsEmpty());
}

// One way in which a link change can reach the driver, with the timing expected of it. "At once"
// means that the event is queued when cable() returns, before the test advances the clock.
struct Source {
    const char* name;
    const char* board;
    const char* port;
    bool quick_linkscan;
    bool up_at_once;
    bool down_at_once;
    bool dark_at_once;            // the lost light switches the transmitter off until the next poll
    const char* module = nullptr; // else one that fits the cage
};

class LinkSource : public Switch, public testing::WithParamInterface<Source> {};

// Takes a port that is up through unplugged, plugged and unplugged again. The events are first
// counted without being removed, to see whether the source reports at once, and are read after
// three more seconds, when exactly one must be there. A poll that repeated what an interrupt had
// already reported would show up as a second event.
TEST_P(LinkSource, ReportsEachChangeOnce)
{
    const Source& source = GetParam();
    const std::string port = source.port;
    start(source.board);
    if (source.module)
        insert(port, source.module);
    bring_up({port});
    ASSERT_TRUE(netif_carrier_ok(&device(port)));
    // Rows without quick linkscan send no command and compare 0 with 0.
    ASSERT_EQ(source.quick_linkscan ? set(Command::QuickLinkscan, port, 1U) : 0, 0);

    for (const bool plugged : {false, true, false}) {
        cable(port, plugged);
        // The flags count as 0 or 1 here, so a true flag demands exactly one event and not just
        // some.
        EXPECT_EQ(sim::events().size(), plugged ? source.up_at_once : source.down_at_once) << plugged;
        EXPECT_EQ(cage(port).transmitter_disabled, !plugged && source.dark_at_once) << plugged;
        sim::advance(3s);
        EXPECT_THAT(take_events(), ElementsAre(port + (plugged ? " up" : " down")));
        EXPECT_EQ(netif_queue_stopped(&device(port)), !plugged);
        EXPECT_EQ(record_of(port).link_status, plugged);
        EXPECT_EQ(cage(port).poe_led, plugged);
        EXPECT_EQ(sim::link_state[chip_port(port).unit].leds_lit.contains(chip_port(port).port), plugged);
        EXPECT_THAT(sim::link_state[chip_port(port).unit].phy_interrupt_pending, IsEmpty()) << "acknowledged";
        // This is an implication: with the cable out the first half is true and the transmitter is
        // not looked at.
        EXPECT_TRUE(!plugged || !cage(port).transmitter_disabled) << "a port with its light sends";
    }
}

// ChipInterrupt and QuickLinkscan use the same board and port and differ in the command alone.
// With it the link also comes up at once, and the loss of light switches the transmitter off.
INSTANTIATE_TEST_SUITE_P(Each, LinkSource,
                         testing::Values(Source{"Poll", "cedar", "eth1301", false, false, false, false},
                                         Source{"OctalPhy", "ebony_g_4c", "eth1140", false, true, true, false},
                                         Source{"QuadPhy", "cedar", "eth1103", false, true, true, false},
                                         Source{"TenGigPhy", "ebony_g_4c", "eth1150", false, true, true, false},
                                         Source{"ChipInterrupt", fibre_board, "eth1101", false, false, true, false},
                                         Source{"TsceInterrupt", card_board, "eth1101", false, false, true, false,
                                                "10g-dac"},
                                         Source{"QuickLinkscan", fibre_board, "eth1101", true, true, true, true}),
                         [](const auto& test) { return test.param.name; });

// A PHY's list of ports ends at its count, whatever the rows behind it hold.
TEST_F(Link, APhysInterruptsAreSwitchedOnItsCountedPortsOnly)
{
    start("cedar");
    // The count is 2 but three rows are filled in. Port 7 lies behind the count, so it must read
    // as off in each check below.
    const ExternalPhy phy{PhyType::Bcm54640, 2, {ChipPort{0, 5}, ChipPort{0, 6}, ChipPort{0, 7}}};
    const auto enabled = [] {
        std::vector<int> ports;
        for (const int port : {5, 6, 7})
            if (sim::link_state[0].phy_interrupt_enabled.get(port))
                ports.push_back(port);
        return ports;
    };
    // Start-up may have left interrupts on, so switching them off first gives the enabling step a
    // known starting point.
    EXPECT_EQ(phy_interrupt_enable(phy, false), 0);
    EXPECT_THAT(enabled(), IsEmpty());
    EXPECT_EQ(phy_interrupt_enable(phy, true), 0);
    EXPECT_THAT(enabled(), ElementsAre(5, 6));
    EXPECT_EQ(phy_interrupt_enable(phy, false), 0);
    EXPECT_THAT(enabled(), IsEmpty());
}

// A port whose own chip interrupts it is scanned by the hardware. A port that the chip refuses at load is named, and
// the others are scanned all the same.
TEST_F(Link, AChipInterruptIsSwitchedOnTheHardwareScanAndARefusalIsReported)
{
    const sim::PanelPort& refused = sim::find_board_model(fibre_board)->ports.front(); // eth1101
    // The fault has to be in place before the box starts, since the scan mode is set during
    // start-up. It is limited to one unit and chip port, so eth1102 still gets its hardware scan.
    sim::fail_call("bcm_port_linkscan_set", {.unit = refused.unit, .first_argument = refused.chip_port});
    sim::start_box(fibre_board);
    sim::settle();
    EXPECT_THAT(sim::take_console(), HasSubstr("unit:" + std::to_string(refused.unit) + ",port:" +
                                               std::to_string(refused.chip_port) + " bcm_port_linkscan_set error!"));
    const auto scan = [](const char* name) {
        const auto port = chip_port(name);
        return sim::link_state[port.unit].scan_modes.get(port.port);
    };
    EXPECT_EQ(scan("eth1101"), BCM_LINKSCAN_OFF);
    EXPECT_EQ(scan("eth1102"), BCM_LINKSCAN_HARDWARE);

    // With the fault gone, the same port can be switched to the hardware scan and back, so the
    // refusal at load leaves no lasting mark.
    sim::clear_faults();
    net_device& dev = device("eth1101");
    bcm_port_interrupt_enable(dev, true);
    EXPECT_EQ(scan("eth1101"), BCM_LINKSCAN_HARDWARE);
    bcm_port_interrupt_enable(dev, false);
    EXPECT_EQ(scan("eth1101"), BCM_LINKSCAN_OFF);
}

// On this same board bring_up() gives eth1103 and eth1301 a carrier in the LinkSource tests, so
// the missing carrier here belongs to the port and not to the board.
TEST_F(Link, APortWithoutUpdateModeIsNeverLookedAt)
{
    start("cedar");
    bring_up({"eth1104"});
    EXPECT_FALSE(netif_carrier_ok(&device("eth1104")));
}

// The cable is in before the port is opened, so three seconds of silence show that a shut port
// reports nothing. Opening and shutting then give their events without any advance of the clock.
// The shutdown goes through the user's ioctl, while the opening uses KEL's command.
TEST_F(Link, ShutdownTakesTheLinkDownAndKeepsItThere)
{
    start(family1_board);
    cable("eth1101", true);
    sim::advance(3s);
    EXPECT_THAT(take_events(), IsEmpty());

    ASSERT_EQ(set(Command::Shutdown, "eth1101", 0U), 0);
    EXPECT_THAT(take_events(), ElementsAre("eth1101 up"));
    EXPECT_EQ(medium_of("eth1101").IF_LINK_SPEED, SpeedCode::G1);
    ASSERT_EQ(user_ioctl(Command::UserShutdown, "eth1101", 1U), 0);
    EXPECT_THAT(take_events(), ElementsAre("eth1101 down"));

    // Not even a PHY that has its link brings a shut port up.
    bcm_port_enable_set(0, chip_port("eth1101").port, 1);
    // Time has to pass here, or the empty event list would say nothing about later polls.
    sim::advance(3s);
    EXPECT_THAT(take_events(), IsEmpty());
}

// A QSFP module is held in reset while its port is shut; an SFP cage has no such line.
TEST_F(Link, AShutQsfpPortHoldsItsModuleInReset)
{
    start(card_board);
    insert("eth1103", "40g");
    cable("eth1103", true);
    // Throws away whatever inserting the module and plugging the cable queued.
    take_events();
    sim::record_calls();

    ASSERT_EQ(set(Command::Shutdown, "eth1103", 0U), 0);
    sim::advance(3s);
    EXPECT_THAT(take_events(), testing::Contains("eth1103 up"));
    ASSERT_EQ(set(Command::Shutdown, "eth1103", 1U), 0);
    EXPECT_TRUE(cage("eth1103").in_reset);
    EXPECT_THAT(take_events(), ElementsAre("eth1103 down"));
    // Opening an SFP port must add nothing to the recorded reset calls. The two expected ones both
    // belong to eth1103: a last argument of 0 when it is opened and 1 when it is shut.
    ASSERT_EQ(set(Command::Shutdown, "eth1101", 0U), 0);
    EXPECT_THAT(sim::recorded_calls("hal_qsfp_reset"),
                ElementsAre(sim::Call{"hal_qsfp_reset", sim::any_unit, {1, 3, 0}},
                            sim::Call{"hal_qsfp_reset", sim::any_unit, {1, 3, 1}}));
}

TEST_F(Link, LossOfSignalIsReportedBeforeTheCheckAndStopsTheTransmitter)
{
    start(card_board);
    bring_up({"eth1302"});
    cable("eth1302", false);
    // The same text is expected twice: first from the loss of signal itself, then from the link
    // check that follows it.
    EXPECT_THAT(take_events(), ElementsAre("eth1302 down", "eth1302 down"));
    EXPECT_TRUE(cage("eth1302").transmitter_disabled);
    EXPECT_FALSE(cage("eth1302").los_interrupt_pending);
    sim::advance(1s);
    EXPECT_FALSE(cage("eth1302").transmitter_disabled);
}

TEST_F(Link, LossOfSignalLooksOnlyAtItsRangeWithinTheBitmap)
{
    start(card_board);
    // Runs the board's callback in interrupt context, then lets the deferred work finish before
    // the events are read.
    const auto signal = [](hal_los_info lost) {
        sim::run_in_interrupt([&] { sim::board_callbacks().los_interrupt(0, &lost); });
        sim::settle();
        return take_events();
    };
    // Four bits are set, but the range starts at 2 and is 2 long, so two ports are reported and
    // their neighbours are not.
    EXPECT_THAT(signal({2, 2, {0xf, 0}}), ElementsAre("eth1102 down", "eth1103 down"));
    EXPECT_THAT(signal({0, 0xffffffff, {0x1, 0x80000000}}), ElementsAre("eth1101 down"));
    // In 32 bits, 0xfffffff0 plus 0x20 wraps round to 0x10. The low bits are set, so a range that
    // wrapped would report ports that were never named.
    EXPECT_THAT(signal({0xfffffff0, 0x20, {0xf, 0}}), IsEmpty());

    sim::record_calls();
    // The first allocation fails. The events do not matter here; the interrupt must still be
    // cleared, which the recorded calls show.
    sim::fail_call("KEL_Malloc", {.times = 1});
    signal({1, 2, {0x3, 0}});
    EXPECT_THAT(sim::recorded_calls("hal_los_irq_clear"),
                ElementsAre(sim::Call{"hal_los_irq_clear", sim::any_unit, {2}},
                            sim::Call{"hal_los_irq_clear_by_slotport", sim::any_unit, {1, 2}}));
}

// With a delay of 3 s, the cable goes in at 0.5, 2.5 and 4.5 s, counted from the setting of the
// delay. Only 2 s follow each time, so no carrier is reported, although 6.5 s have gone by in the
// end. The last second reaches 7.5 s, which is 3 s after the last flap, and the port comes up.
// Losing the link is not held back.
TEST_F(Link, DelayHoldsAFlapBack)
{
    start(family1_board);
    ASSERT_EQ(set(Command::Shutdown, "eth1101", 0U), 0);
    ASSERT_EQ(set(Command::LinkDelay, "eth1101", 3U), 0);
    sim::advance(500ms);
    for (int flap = 0; flap < 3; ++flap) {
        cable("eth1101", false);
        cable("eth1101", true);
        sim::advance(2s);
        EXPECT_THAT(take_events(), IsEmpty());
    }
    sim::advance(1s);
    EXPECT_THAT(take_events(), ElementsAre("eth1101 up"));
    cable("eth1101", false);
    EXPECT_THAT(take_events(), ElementsAre("eth1101 down"));
}

// The board layer hears of every interrupt, whether or not it is checked.
TEST_F(Link, AFlappingPortGetsThreeInterruptChecksAndThenOneASecond)
{
    start(fibre_board);
    bring_up({"eth1101"});
    // Returns how many link checks five flaps cause. Recording starts afresh on each call, so the
    // two results do not add up.
    const auto checks_in_five_flaps = [] {
        sim::record_calls();
        for (int flap = 0; flap < 5; ++flap) {
            cable("eth1101", false);
            cable("eth1101", true);
        }
        // Five flaps are ten cable changes, and the board layer must be told of all ten even
        // though fewer lead to a check.
        EXPECT_EQ(sim::recorded_calls("hal_irq_overabundance_alarm"),
                  std::vector(10, sim::Call{"hal_irq_overabundance_alarm", sim::any_unit, {0}}));
        return sim::recorded_calls("bcm_linkscan_update").size();
    };
    EXPECT_EQ(checks_in_five_flaps(), 3U);
    sim::advance(1s);
    EXPECT_EQ(checks_in_five_flaps(), 1U);
    EXPECT_THAT(sim::board().interrupt_counts, ElementsAre(testing::Key("bcm_hw_link_changed")));
}

TEST_F(Link, PollsDoNotPileUpAndSurviveAShortageOfMemory)
{
    start(family4_board);
    // The queue keeps a pointer to the work rather than a copy, so the object must stay alive
    // until it has run.
    static work_struct blocker;
    init_work(&blocker, [](work_struct*) { msleep(6500); });
    schedule_work(&blocker);
    sim::advance(6s);
    // The blocker sleeps for 6.5 s, so nothing behind it has run after 6 s. Polls that queued
    // themselves anew on each tick would have left more than this.
    EXPECT_EQ(sim::queued_works(), 3U);

    // This takes the clock to 7 s, past the end of the blocker, so the failing allocations hit
    // polls that are running again.
    sim::advance(1s);
    sim::fail_call("KEL_Malloc", {.times = 5});
    sim::advance(5s);
    sim::record_calls();
    sim::advance(1s);
    EXPECT_EQ(sim::recorded_calls("bcm_port_link_status_get").size(), 28U);
}

TEST_F(Link, TrafficRatesCoverTheTimeSinceTheLastRound)
{
    // The clock is moved on before the board starts, so a first rate that was divided by the
    // kernel's uptime would come out too low.
    sim::advance(10s); // the kernel has been up for a while
    start(family4_board);
    net_device_stats& stats = device("eth1101").stats;
    stats.rx_packets = 300;
    sim::advance(1500ms);
    EXPECT_EQ(stats.rate.rx_packets, 300U) << "the first tick takes the first second";
    // 6400 more packets over 128 s make 50 a second.
    stats.rx_packets += 128 * 50;
    sim::advance(128s);
    EXPECT_EQ(stats.rate.rx_packets, 50U);
    sim::advance(128s);
    EXPECT_EQ(stats.rate.rx_packets, 0U) << "nothing came in since";
    // The counter falls from 6700 to 7. An unsigned difference would wrap to a huge rate, so the
    // round must notice the step back and leave the rate as it was.
    stats.rx_packets = 7;
    sim::advance(128s);
    EXPECT_EQ(stats.rate.rx_packets, 0U) << "a cleared counter keeps the last rate";
}

// The second and third steps switch off ports that this test never switched on, which must not
// stop the thread. A bare count of on and off commands would reach zero there. The interval drops
// to 0 only when eth1102, the last port still on, is switched off.
TEST_F(Link, TheLinkscanThreadRunsWhileAnyPortIsScannedQuickly)
{
    start(family1_board);
    const struct {
        const char* port;
        u32 on;
        int interval_us;
    } steps[] = {{"eth1101", 1, 10000}, {"eth1103", 0, 10000}, {"eth1125", 0, 10000},
                 {"eth1102", 1, 10000}, {"eth1101", 0, 10000}, {"eth1102", 0, 0}};
    for (const auto& step : steps) {
        ASSERT_EQ(set(Command::QuickLinkscan, step.port, step.on), 0);
        EXPECT_EQ(sim::link_state[0].scan_interval_us, step.interval_us) << step.port << ' ' << step.on;
    }
}

TEST_F(Link, TheCableIsDiagnosedOnceBeforeTheCarrierComesUp)
{
    start(family1_board);
    record_of("eth1101").cable_diag.cableDiagNoShut = 1;
    ASSERT_EQ(set(Command::Shutdown, "eth1101", 0U), 0);
    cable("eth1101", true);
    EXPECT_THAT(take_events(), IsEmpty());
    sim::advance(20s);
    cable("eth1101", false);
    cable("eth1101", true);
    // The first "up" comes from the 20 s wait after the held-back carrier. The replugging then
    // gives "down" and "up" with no further wait, so the diagnosis is not run a second time.
    EXPECT_THAT(take_events(), ElementsAre("eth1101 up", "eth1101 down", "eth1101 up"));
}

TEST_F(Link, AnEmptyCageHasACarrierOnlyAsAReflector)
{
    start(fibre_board);
    ASSERT_EQ(set(Command::Shutdown, "eth1101", 0U), 0);
    // Gives the chip port a link although no module was inserted, so the driver has to hold the
    // carrier back itself.
    sim::set_cable(0, chip_port("eth1101").port, true);
    sim::advance(2s);
    EXPECT_THAT(take_events(), IsEmpty());
    record_of("eth1101").mirror_info = mirror_reflector;
    sim::advance(2s);
    EXPECT_THAT(take_events(), ElementsAre("eth1101 up"));
}

TEST_F(Link, WhateverFailsNothingIsLeftAndThePollCatchesUp)
{
    start(fibre_board);
    bring_up({"eth1101"});
    sweep(
        [] {
            // The operation that is made to fail: the link is lost and the port is shut. Its
            // result goes back to sweep().
            cable("eth1101", false);
            return set(Command::Shutdown, "eth1101", 1U);
        },
        [] {
            set(Command::Shutdown, "eth1101", 0U);
            cable("eth1101", true);
            // Long enough for polling to find a link whose change was missed while something
            // failed.
            sim::advance(8s);
            EXPECT_TRUE(netif_carrier_ok(&device("eth1101")));
        });
}

// Starts each test with eth1121 up on fibre, with a module and a cable in its cage. The module and
// the cage's cable go in before the port is brought up, so fibre is there to be chosen from the
// start.
class ComboPort : public Switch {
protected:
    static constexpr const char* port = "eth1121";

    void SetUp() override
    {
        start(fibre_board);
        insert(port, "1g");
        sim::set_cage_cable(panel_port(port), true);
        bring_up({port});
    }

    // Passes the whole of the given time, then demands exactly one "down" followed by one "up",
    // and the new medium in both the record and the LED. It empties the event queue, so calls can
    // follow one another.
    static void expect_move_to(u32 media, sim::Duration within)
    {
        sim::advance(within);
        std::vector<std::string> links = take_events();
        // A change of medium may also queue media or insertion events, which are dropped here so
        // that only the link's own path is compared.
        std::erase_if(links, [](const std::string& text) { return !text.ends_with("up") && !text.ends_with("down"); });
        EXPECT_THAT(links, ElementsAre("eth1121 down", "eth1121 up"));
        EXPECT_EQ(record_of(port).media, media);
        EXPECT_EQ(cage(port).combo_led, media);
    }
};

// Without a link the mode decides, and in automatic mode the preference, if there is one.
TEST_F(ComboPort, WithoutALinkTheModeOrPreferenceChoosesTheMedium)
{
    // In the third and fourth rows there is no preference, so the port stays on the medium it had.
    // In the last two the mode wins over the opposite preference.
    const struct {
        ComboMedium mode;
        u32 preference;
        u32 media_before;
        u32 media_after;
    } cases[] = {
        {ComboMedium::Auto, prefer_fibre, media_copper, media_fibre},
        {ComboMedium::Auto, prefer_copper, media_fibre, media_copper},
        {ComboMedium::Auto, 0, media_copper, media_copper},
        {ComboMedium::Auto, 0, media_fibre, media_fibre},
        {ComboMedium::Fibre, prefer_copper, media_copper, media_fibre},
        {ComboMedium::Copper, prefer_fibre, media_fibre, media_copper},
    };
    dev_priv_t& record = record_of(port);
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        std::tie(record.combo_medium, record.combo_prio, record.media) =
            std::tuple(row.mode, row.preference, row.media_before);
        // The record and the cage must both start with the old medium, so that the LED check below
        // sees a change made by this call.
        record.link.combo_led_media = row.media_before;
        cage(port).combo_led = row.media_before;
        // -1 is neither answer, so a 0 must have been written by the call.
        int changed = -1;
        ASSERT_EQ(bcm_port_combo_media_get(device(port), 0, changed), 0);
        EXPECT_EQ(record.media, row.media_after);
        EXPECT_EQ(changed, row.media_after != row.media_before ? 1 : 0);
        EXPECT_EQ(cage(port).combo_led, row.media_after);
    }
}

// Only a port that may use its jack is helped through a speed change, and after it the chip has KEL's media again.
TEST_F(ComboPort, TheSpeedAssistLeavesAFibreOnlyPortAlone)
{
    ASSERT_TRUE(chip_mode(port).autoneg);
    ASSERT_EQ(chip_mode(port).preferred_medium, BCM_MEDIUM_FIBRE);
    // The copper preference makes the first row tell: in fibre mode the preferred medium must stay
    // fibre all the same.
    record_of(port).combo_prio = prefer_copper;
    const struct {
        ComboMedium mode;
        bcm_medium_t in_use_after;
        bcm_medium_t preferred_after;
    } rows[] = {
        {ComboMedium::Fibre, BCM_MEDIUM_BOTH, BCM_MEDIUM_FIBRE},
        {ComboMedium::Auto, BCM_MEDIUM_BOTH, BCM_MEDIUM_COPPER},
        {ComboMedium::Copper, BCM_MEDIUM_COPPER, BCM_MEDIUM_COPPER},
    };
    for (const auto& [mode, in_use_after, preferred_after] : rows) {
        SCOPED_TRACE(static_cast<int>(mode));
        record_of(port).combo_medium = mode;
        sim::record_calls();
        ASSERT_EQ(bcm_combo_speed_assist_set(device(port), media_copper, 1), 0);
        // A port in fibre mode must see no medium setting and no negotiation call at all.
        const size_t steps = mode == ComboMedium::Fibre ? 0U : 1U;
        const std::vector<sim::Call> calls = sim::recorded_calls("bcm_port_medium_config_set");
        ASSERT_EQ(calls.size(), steps);
        EXPECT_TRUE(calls.empty() || calls[0].arguments.back() == 1) << "the copper medium negotiates as the port does";
        EXPECT_EQ(sim::recorded_calls("bcm_port_autoneg_set").size(), steps) << "negotiation is restored";
        EXPECT_EQ(chip_mode(port).media_in_use, mode == ComboMedium::Fibre ? BCM_MEDIUM_BOTH : BCM_MEDIUM_COPPER);

        // Ending the assist puts back what the mode allows: both media in automatic mode, copper
        // alone in copper mode.
        ASSERT_EQ(bcm_combo_speed_assist_set(device(port), media_copper, 0), 0);
        EXPECT_EQ(chip_mode(port).media_in_use, in_use_after);
        EXPECT_EQ(chip_mode(port).preferred_medium, preferred_after);
    }
}

TEST_F(ComboPort, FailsOverToCopperAndBack)
{
    ASSERT_EQ(record_of(port).media, media_fibre);
    sim::set_cage_cable(panel_port(port), false);
    expect_move_to(media_copper, 2s);
    // Index 1 answers for the jack and index 0 for the cage, so their states are swapped after the
    // move to copper.
    EXPECT_EQ(answer_to(Command::MauStatus, port, MauQuery<MauStatus>{.index = 1}).result, MauStatus::Operational);
    EXPECT_EQ(answer_to(Command::MauStatus, port, MauQuery<MauStatus>{.index = 0}).result, MauStatus::NotOperational);
    sim::set_cage_cable(panel_port(port), true);
    expect_move_to(media_fibre, 2s);
}

TEST_F(ComboPort, ComesUpAgainAfterAMediumChangeUnderALinkDelay)
{
    ASSERT_EQ(set(Command::LinkDelay, port, 2U), 0);
    sim::advance(3s);
    for (const bool fibre : {false, true}) {
        sim::set_cage_cable(panel_port(port), fibre);
        // The window is 6 s here and not 2 s, because the link delay of 2 s comes on top of
        // noticing the change.
        expect_move_to(fibre ? media_fibre : media_copper, 6s);
    }
}

TEST_F(ComboPort, APreferenceBouncesAPortThatIsOnAndLeavesAShutOneOff)
{
    // Recording starts just before the command, so the off and on pair can only come from the
    // change of preference.
    sim::record_calls();
    ASSERT_EQ(set(Command::ComboPriority, port, prefer_fibre), 0);
    const auto [unit, chip_number] = chip_port(port);
    EXPECT_THAT(sim::recorded_calls("bcm_port_enable_set"),
                ElementsAre(sim::Call{"bcm_port_enable_set", unit, {chip_number, 0}},
                            sim::Call{"bcm_port_enable_set", unit, {chip_number, 1}}));

    ASSERT_EQ(set(Command::Shutdown, port, 1U), 0);
    ASSERT_EQ(set(Command::ComboPriority, port, prefer_copper), 0);
    EXPECT_EQ(record_of(port).media, media_copper);
    EXPECT_FALSE(is_enabled(port));
    ASSERT_EQ(set(Command::Speed, port, setting(SpeedCode::G1)), 0);
    EXPECT_EQ(chip_mode(port).preferred_medium, BCM_MEDIUM_COPPER) << "a speed change keeps the preference";
}

TEST_F(ComboPort, FollowsKelsModeAndPreference)
{
    ASSERT_EQ(set(Command::ComboPriority, port, prefer_copper), 0);
    expect_move_to(media_copper, 2s);
    ASSERT_EQ(set(Command::ComboMedium, port, ComboMedium::Fibre), 0);
    expect_move_to(media_fibre, 8s);
    // Outside automatic mode the preference command returns -1.
    EXPECT_EQ(set(Command::ComboPriority, port, prefer_fibre), -1);
    ASSERT_EQ(set(Command::ComboMedium, port, ComboMedium::Copper), 0);
    expect_move_to(media_copper, 2s);

    // An unknown mode is refused and the copper mode set before it stays.
    EXPECT_EQ(set(Command::ComboMedium, port, 4U), -1);
    EXPECT_EQ(record_of(port).combo_medium, ComboMedium::Copper);
    ASSERT_EQ(set(Command::ComboMedium, port, ComboMedium::Auto), 0);
    expect_move_to(media_fibre, 8s);
    // The record holds prefer_fibre here, not the prefer_copper set at the start, and the port has
    // moved to fibre to match.
    EXPECT_EQ(record_of(port).combo_prio, prefer_fibre);
}

// Copper with the link leaves the cage unwatched, so a module is found anew on the way into and out of automatic mode.
TEST_F(ComboPort, TheModuleIsFoundAnewOnlyAcrossAutomaticMode)
{
    // The first step leaves automatic mode for fibre and the fourth enters it again; these two
    // report the module. The fifth also leaves automatic mode, but for copper, and reports none.
    const std::pair<ComboMedium, bool> steps[] = {
        {ComboMedium::Fibre, true}, {ComboMedium::Copper, false}, {ComboMedium::Fibre, false},
        {ComboMedium::Auto, true},  {ComboMedium::Copper, false}, {ComboMedium::Fibre, false},
    };
    take_events();
    for (const auto& step : steps) {
        SCOPED_TRACE(&step - steps);
        const auto [mode, found_anew] = step;
        ASSERT_EQ(set(Command::ComboMedium, port, mode), 0);
        sim::advance(8s);
        const std::vector<std::string> events = take_events();
        EXPECT_EQ(std::count(events.begin(), events.end(), "eth1121 inserted"), found_anew ? 1 : 0);
        EXPECT_THAT(events, testing::Contains("eth1121 up"));
    }
}

TEST_F(ComboPort, ASpeedChangeGivesBothMediaBackEvenIfItFails)
{
    // The duplex setting is made to fail within the speed command. The command must return -1,
    // keep the old speed in the record, and still leave the port on with both media in use.
    sim::fail_call("bcm_port_duplex_set");
    EXPECT_EQ(set(Command::Speed, port, setting(SpeedCode::G1)), -1);
    EXPECT_EQ(medium_of(port).IF_SPEED, SpeedCode::Auto);
    EXPECT_EQ(chip_mode(port).media_in_use, BCM_MEDIUM_BOTH);
    EXPECT_TRUE(is_enabled(port));
}

} // namespace
} // namespace dax::test
