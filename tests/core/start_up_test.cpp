// Loading the module, on good and bad hardware, and the later events of its life.
#include "bcm_dax/core/internal.h"
#include "kernel/module.h"
#include "sim/kel/hwapi.h"
#include "sim/kel/route.h"
#include "sim/kernel/files.h"
#include "sim/sdk/soc.h"
#include "sim/sdk/switch.h"
#include "tests/support/fixture.h"

namespace dax::test {
namespace {

using testing::Contains;
using testing::ContainsRegex;
using testing::IsSupersetOf;

// Loads the module on simulated boards and checks the console text, the recorded calls and the
// state of the chips. A test picks a board, changes its model or makes a call fail, and then
// loads; some go on to send the start-up-done command or to use the running switch. The choice and
// the faults have to come before loading, since loading acts on them. Most tests expect loading to
// reach its end even when a part of it fails.
constexpr char inner_tpid_line[] = "modify SYSTEM_CONFIG_TABLE 0 4096 INNER_TPID_ENABLE=1";
constexpr char sdk_error_line[] = "ERR:init_module:SDK INIT ERROR!\n";
// Used twice: to pick the one bcmx_switch_control_set call that is to fail, and to read back that
// no chip got the setting.
constexpr int directed_mirroring_control = 125;

// The dots fill the name up to a fixed width, so the verdicts line up: "bcm_acl_init" has 12
// characters and gets 23 dots. A name may have at most 35 characters, because the subtraction is
// unsigned.
std::string announcement(const std::string& name)
{
    return "\r" + name + " " + std::string(35 - name.size(), '.') + " ";
}

// Matches a step that printed nothing between its name and its verdict; for one that did, use
// output_of_step.
std::string step_line(const std::string& name, const char* verdict)
{
    return announcement(name) + verdict + "\r\n";
}

// What a step printed, from its name to its verdict; empty if it is not there.
std::string output_of_step(const std::string& console, const std::string& name)
{
    const size_t start = console.find(announcement(name));
    // A step ends where a line break is followed by the \r of the next announcement. A complaint's
    // own line break does not end it, because the verdict follows there. If the name was not
    // found, start is npos, and this search gives npos too.
    const size_t end = console.find("\r\n\r", start);
    // The + 2 keeps the line break after the verdict but not the \r, which belongs to the next
    // step.
    return start == std::string::npos || end == std::string::npos ? "" : console.substr(start, end + 2 - start);
}

// The recorded calls of these names, in the order in which they were made.
std::vector<sim::Call> calls_among(std::initializer_list<std::string_view> names)
{
    std::vector<sim::Call> calls = sim::recorded_calls();
    // Erasing keeps the remaining calls in their order, which the tests compare.
    std::erase_if(
        calls, [&](const sim::Call& call) { return std::find(names.begin(), names.end(), call.name) == names.end(); });
    return calls;
}

// Builds the expected record of a call that belongs to no particular chip, hence any_unit.
sim::Call board_call(std::string name, std::vector<int64_t> arguments = {})
{
    return {std::move(name), sim::any_unit, std::move(arguments)};
}

class StartUp : public Switch {
protected:
    // Gives what loading printed.
    static std::string load()
    {
        // Loading reports 0 even in the tests where a step fails; the console is where a failure
        // shows.
        EXPECT_EQ(sim::load_module(), 0);
        return sim::take_console();
    }

    // For tests that need the board as it comes. The others select it themselves, change it, and
    // then call load() without a name.
    static std::string load(std::string_view board)
    {
        sim::select_board(board);
        return load();
    }
};

TEST_F(StartUp, PrintsOneLineForEachStepInOrder)
{
    const std::string console = load("ebony_g_4c");

    std::vector<std::string> lines = {"********* system_init OK ************\n", "<6>DEV DAX init......"};
    for (const char* name : {"bcm_stack_init", "bcm_dax_port_init", "bcm_acl_init", "bcm_dax_mac_init",
                             "bcm_lom_mcast_init", "bcm_dax_route_init", "bcm_lom_syscfg_init", "bcm_lom_ntp_Init",
                             "bcm_dax_oam_init", "bcm_dax_qos_init", "bcm_lom_Dai_Init", "bcm_lom_mirror_init",
                             "bcm_dax_vlan_init", "bcm_dax_vxlan_init", "bcm_dax_iptunnel_init"})
        lines.push_back(step_line(name, "OK"));
    for (const char* name : {"bcm_lom_cfm_init", "dax_stginit", "dax_hwapi_init", "bcm_dax_timestmap_init"})
        lines.push_back(step_line(name, "PASSED"));
    lines.emplace_back("<6>Done!\r\n");

    size_t position = 0;
    // Each search starts where the last line was found, so a line that is present but too early
    // counts as missing.
    for (const std::string& line : lines) {
        position = console.find(line, position);
        ASSERT_NE(position, std::string::npos) << line;
    }
}

TEST_F(StartUp, PreparesTheBoardAndWaitsForKel)
{
    // Static, because the hook is a lambda without captures. It adds 1 only if the SDK already
    // runs, so the 1 expected below covers both that the hook ran and that it ran late enough.
    static int hook_calls = 0;
    sim::Board& board = sim::select_board("birch_g_4c_pwr");
    board.descriptor.board_hook = [](bsp_t*) { hook_calls += sim::soc(0).initialised; };
    load();

    EXPECT_EQ(hook_calls, 1);
    EXPECT_TRUE(board.memory_monitor && board.port_leds && board.poe_task && board.los_irq_enabled);
    EXPECT_NE(sim::sdk_print_hook(), nullptr);
    // None of the four may be set yet: they wait for the start-up-done command, which sets all of
    // them and ends the bypass.
    EXPECT_FALSE(kel_init_end || board.watchdog || board.los_irq_started || board.poe_knows_kel_is_up);
    EXPECT_TRUE(board.bypass);

    ASSERT_EQ(set(Command::StartupDone), 0);
    EXPECT_TRUE(kel_init_end && board.watchdog && board.los_irq_started && board.poe_knows_kel_is_up);
    EXPECT_FALSE(board.bypass);
}

// The board's record is read before anything else, the PHYs leave reset before the SDK probes them, the board hook
// finds the SDK running, KEL can send commands only once every feature is ready, and frames arrive only after that.
TEST_F(StartUp, BringsTheBoardUpInOrder)
{
    sim::Board& board = sim::select_board("birch_g_4c_pwr");
    // The hook enters itself in the record, so that its place among the board's calls can be
    // checked like theirs.
    board.descriptor.board_hook = [](bsp_t*) { sim::note_call("board_hook"); };
    sim::record_calls();
    load();

    // The whole filtered list has to match, so a call made twice fails the test just as a wrong
    // order does.
    EXPECT_THAT(calls_among({"bsp_get", "hal_sysinfo_get", "MemMonInit", "hal_cpld_phy_unreset", "system_init",
                             "hal_port_led_enable", "board_hook", "hal_poe_check", "poe_task_start",
                             "KEL_hwapiModuleFuncReg", "hal_los_irq_enable", "bcm_rx_start"}),
                ElementsAre(board_call("bsp_get", {0}), board_call("hal_sysinfo_get"), board_call("MemMonInit", {0}),
                            board_call("hal_cpld_phy_unreset"), sim::Call{"system_init", 0, {}},
                            board_call("hal_port_led_enable", {1}), board_call("board_hook"),
                            board_call("hal_poe_check"), board_call("poe_task_start"),
                            board_call("KEL_hwapiModuleFuncReg", {0}), board_call("hal_los_irq_enable"),
                            sim::Call{"bcm_rx_start", 0, {16384}}));
}

// The aging test, which can run for hours, comes after everything that KEL waits for.
TEST_F(StartUp, StartUpDoneTellsTheBoardInOrder)
{
    // Asks for the aging test. The file has to exist before the start-up-done command, which runs
    // the test and writes the verdict into the same file.
    sim::write_file("/config/aging.test", "aging_test=1\naging_time_lb=1");
    load("birch_g_4c_pwr");
    sim::record_calls();
    sim::fail_call("hal_bypass_enable"); // which ends nothing
    ASSERT_EQ(set(Command::StartupDone), 0);

    EXPECT_THAT(calls_among({"hal_wtd_get_mode", "hal_wtd_enable", "hal_los_irq_start", "hal_poe_kel_init_status_set",
                             "hal_bypass_enable"}),
                ElementsAre(board_call("hal_wtd_get_mode"), board_call("hal_wtd_enable"),
                            board_call("hal_los_irq_start", {1}), board_call("hal_poe_kel_init_status_set", {1}),
                            board_call("hal_bypass_enable", {0})));

    // Only the aging test asks the chips for anything.
    const std::vector<sim::Call> calls = sim::recorded_calls();
    // Splits the record at the last thing KEL waits for. If that call were missing, the second
    // range would be empty and any_of would fail the test.
    const auto bypass_off = std::find(calls.begin(), calls.end(), board_call("hal_bypass_enable", {0}));
    const auto of_sdk = [](const sim::Call& call) { return call.name.starts_with("bcm_"); };
    EXPECT_TRUE(std::none_of(calls.begin(), bypass_off, of_sdk));
    EXPECT_TRUE(std::any_of(bypass_off, calls.end(), of_sdk));
    EXPECT_THAT(sim::read_file("/config/aging.test"), testing::Optional(HasSubstr("Loopback Aging: FAIL")));
}

// Their results are not judged: the steps pass, and loading goes on.
TEST_F(StartUp, GoesOnWhenKelRefusesTheTables)
{
    sim::fail_call("KEL_hwapiModuleFuncReg");
    sim::fail_call("KEL_hwRouteSetFuncReg");
    const std::string console = load("ebony_g_4c");

    EXPECT_THAT(console, AllOf(HasSubstr(step_line("bcm_dax_route_init", "OK")),
                               HasSubstr(step_line("dax_hwapi_init", "PASSED")), HasSubstr("<6>Done!\r\n")));
    // The steps above report success although KEL took neither table, so their verdicts do not
    // tell whether KEL can call the module.
    EXPECT_FALSE(sim::hwapi_registered());
    EXPECT_EQ(sim::route_functions().dest_set, nullptr);
}

// One refused call and its expected effect. first_argument narrows the fault to calls with that
// argument, so that other uses of the same function still succeed; left empty, it sets no such
// condition.
struct RefusedCall {
    const char* call;
    std::optional<int64_t> first_argument;
    const char* step;
    const char* complaint;
};

// googletest finds this by its name and argument type, so it has to stay in the namespace of
// RefusedCall. Without it a row would be printed as raw bytes.
void PrintTo(const RefusedCall& row, std::ostream* out)
{
    *out << row.call;
}

// Joins load() of StartUp with GetParam(), which hands a test its row.
class RefusedStartUpCall : public StartUp, public testing::WithParamInterface<RefusedCall> {};

// The chip's refusal fails its own step alone: the others pass, and loading goes on.
TEST_P(RefusedStartUpCall, FailsItsStepAndNoOther)
{
    const RefusedCall& row = GetParam();
    sim::fail_call(row.call, {.first_argument = row.first_argument});
    const std::string console = load("ebony_g_4c");

    EXPECT_THAT(output_of_step(console, row.step), AllOf(HasSubstr(row.complaint), testing::EndsWith("FAIL\r\n")));
    // The first and the last match are the same, so there is exactly one; that there is one at all
    // follows from the check above.
    EXPECT_EQ(console.find("FAIL\r\n"), console.rfind("FAIL\r\n")) << "another step failed too";
    EXPECT_THAT(console, HasSubstr("<6>Done!\r\n"));
    // A refused mirror mode does not go on to direct the mirroring.
    for (const int unit : {0, 1})
        EXPECT_EQ(sim::switch_control(unit, directed_mirroring_control), 0) << unit;
}

// The call's name becomes part of the test's name, so it has to be unique among the rows and
// consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Calls, RefusedStartUpCall,
    testing::Values(
        RefusedCall{"bcmx_mirror_mode_set", {}, "bcm_lom_mirror_init", "Error, set mirror mode failed,rc:-1\r\n"},
        RefusedCall{"bcmx_switch_control_set", directed_mirroring_control, "bcm_lom_mirror_init",
                    "Error, DirectedMirroring failed,rc:-1\r\n"}),
    [](const auto& row) { return std::string(row.param.call); });

TEST_F(StartUp, ConfiguresEachChipBeforeStartingIt)
{
    sim::record_calls();
    load("ebony_g_4c");

    // The complete list in its order: the LEDs start after the last configuration line.
    EXPECT_THAT(sim::soc(1).shell_lines,
                ElementsAre("config add pbmp_xport_xe=0x0c000000", "config add port_phy_addr_xe0=0x2a",
                            "config add xgxs_rx_lane_map=0x0123", "config add mmu_red_drop_percent=100",
                            "config add mmu_yellow_drop_percent=100", "config add bcm_num_cos=8",
                            "config add mmu_lossless=0", "config add num_queues_pci=40", "config add num_queues_uc0=4",
                            "config add num_queues_uc1=4", "config add bcm_linkscan_interval=0", "led start",
                            "led 1 start"));
    EXPECT_THAT(sim::soc(0).shell_lines, Contains("config add phy_port_primary_and_offset_ge9=0x0a01"));
    for (const int unit : {0, 1}) {
        EXPECT_TRUE(sim::soc(unit).initialised && sim::soc(unit).in_multi_unit_layer);
        // Member 1 has module 1 on unit 0 and 11 on unit 1.
        EXPECT_EQ(sim::soc(unit).module_id, 1 + 10 * unit);
        EXPECT_EQ(sim::soc(unit).led_program.size(), 512U);
        EXPECT_EQ(sim::soc(unit).counter_presets.size(), 28U);
        EXPECT_THAT(sim::soc(unit).counter_presets, testing::Each(testing::Pair(testing::_, 0U)))
            << "counters start at 0";
    }
    // Looks for these two calls anywhere in the record, whatever their order and whatever else was
    // called.
    EXPECT_THAT(sim::recorded_calls(), IsSupersetOf({sim::Call{"bcm_port_pfm_set", 1, {29, 2}},
                                                     sim::Call{"bcm_switch_control_port_set", 1, {29, 18, 1}}}));
    EXPECT_FALSE(sim::board().poe_task);
}

TEST_F(StartUp, TheInnerTpidLineGoesToUnit0OnceForEachChip)
{
    EXPECT_THAT(load("larch"), HasSubstr("\r\n -------is larch board!!!--------------\r\n"));
    // Two chips give two lines, both on unit 0; the second chip gets none itself.
    EXPECT_THAT(sim::soc(0).shell_lines, Contains(inner_tpid_line).Times(2));
    EXPECT_THAT(sim::soc(1).shell_lines, Not(Contains(inner_tpid_line)));
}

TEST_F(StartUp, ABoardWithoutLedProgramStartsNoLeds)
{
    load("alder_gf_4c");
    EXPECT_THAT(sim::soc(0).led_program, IsEmpty());
    // Shows that shell lines were run at all, so that the missing LED lines below mean something.
    EXPECT_THAT(sim::soc(0).shell_lines, Contains(inner_tpid_line));
    EXPECT_THAT(sim::soc(0).shell_lines, Not(Contains(testing::StartsWith("led"))));
}

TEST_F(StartUp, PresetsThePortsOfOccupiedSlots)
{
    sim::record_calls();
    load("hazel_g");

    EXPECT_THAT(sim::soc(0).shell_lines, Contains("modify FP_METER_CONTROL 0 128 PACKET_IFG_BYTES=20"));
    std::vector<sim::Call> expected;
    // A port is switched off before its control is changed and on again afterwards. The unused
    // lanes are switched off and stay off.
    for (const int cage_40g : {28, 29, 2, 3}) {
        expected.push_back({"bcm_port_enable_set", 0, {cage_40g, 0}});
        expected.push_back({"bcm_port_control_set", 0, {cage_40g, 55, 4}});
        expected.push_back({"bcm_port_enable_set", 0, {cage_40g, 1}});
    }
    for (const int unused_lane : {4, 5})
        expected.push_back({"bcm_port_enable_set", 0, {unused_lane, 0}});

    std::vector<sim::Call> calls = sim::recorded_calls("bcm_port_");
    // Compares the first 4 * 3 + 2 = 14 port calls and ignores later ones. If fewer were recorded,
    // resize adds empty calls and the comparison fails.
    calls.resize(expected.size());
    EXPECT_EQ(calls, expected);
}

TEST_F(StartUp, PresetsThePhysOfSlowUplinks)
{
    sim::record_calls();
    load("birch_g_4ge");
    EXPECT_THAT(sim::recorded_calls(), Contains(sim::Call{"bcm_port_phy_control_set", 0, {26, 43, 2}}));
}

TEST_F(StartUp, HandsOverThePhyIdTableDespiteARefusedRow)
{
    // Static, because the information object keeps a pointer to the rows. The first row is refused
    // and the second is taken; the empty third one ends the table, so 0x23 never arrives.
    static constexpr PhyIdRow rows[] = {{1, 0, 0, 0x21, 7}, {1, 1, 0, 0x22, 0}, {}, {1, 0, 0, 0x23, 0}};
    dax_get()->phyid_table = rows;

    const std::string console = load("ebony_g_4c");
    const std::string refusal = "ERROR: miim_phyid_unit_config: transed unit set error!\n";
    EXPECT_THAT(console, HasSubstr(refusal));
    // Searches again from one character after the first match, so that a second refusal would be
    // found.
    EXPECT_EQ(console.find(refusal, console.find(refusal) + 1), std::string::npos) << "only for the refused row";
    EXPECT_THAT(sim::soc(0).mdio_unit_of_phy, IsEmpty());
    EXPECT_THAT(sim::soc(1).mdio_unit_of_phy, ElementsAre(testing::Pair(0x22, 0)));
}

TEST_F(StartUp, AChipThatTheSdkMissedStillGetsItsModuleId)
{
    // For unit 1 the SDK claims to have no chip. That chip stays uninitialised, but the module ids
    // are still given out, and the SDK step as a whole does not count as failed.
    sim::fail_call("soc_attached", {.unit = 1});
    const std::string console = load("ebony_g_4c");

    EXPECT_THAT(console, HasSubstr("bcm_sdk_init:load sdk config error! unit:1\n"));
    EXPECT_THAT(console, Not(HasSubstr(sdk_error_line)));
    EXPECT_FALSE(sim::soc(1).initialised);
    EXPECT_EQ(sim::soc(1).module_id, 11);
}

TEST_F(StartUp, GoesOnWithoutAModuleId)
{
    sim::fail_call("bcm_stk_modid_set", {.status = BCM_E_PARAM});
    sim::record_calls();
    const std::string console = load("ebony_gf_4c");

    EXPECT_THAT(console, ContainsRegex("\\[DRV_LOG\\]file:.*sdk_init.cpp -func:bcm_sdk_init -Line:[0-9]+:"));
    EXPECT_THAT(console,
                HasSubstr(std::string("bcm_esw_stk_modid_set error, unit:0,rv = -4\r\n\r\n") + sdk_error_line));
    // The port presets come after the module ids and are left out when those fail. The network
    // devices are still created.
    EXPECT_THAT(sim::recorded_calls(), Not(Contains(sim::Call{"bcm_port_phy_control_set", 0, {28, 1, 0x7c00}})));
    EXPECT_THAT(console, HasSubstr("<6>Done!\r\n"));
    EXPECT_NE(sim::find_device("eth1148"), nullptr);
}

TEST_F(StartUp, GoesOnWithoutTheMultiUnitLayer)
{
    // The SDK has no text for -99, so the message must fall back to "unknown error" and still show
    // the number.
    sim::fail_call("bcmx_device_attach", {.unit = 1, .status = -99});
    EXPECT_THAT(load("ebony_g_4c"),
                HasSubstr(std::string("Error returned by BCMX attach -99: unknown error\n") + sdk_error_line));
    EXPECT_TRUE(sim::hwapi_registered());
}

// The SDK may have attached a chip itself: attaching it again would be refused, and the ports would get no presets.
TEST_F(StartUp, AChipAlreadyInTheMultiUnitLayerIsNotAttachedAgain)
{
    sim::soc(1).in_multi_unit_layer = true;
    sim::record_calls();
    EXPECT_THAT(load("ebony_gf_4c"), Not(HasSubstr(sdk_error_line)));

    // The single attachment is the one for unit 0; unit 1 is already in the layer.
    EXPECT_THAT(calls_among({"bcmx_device_attach"}), ElementsAre(sim::Call{"bcmx_device_attach", 0, {}}));
    EXPECT_TRUE(sim::soc(0).in_multi_unit_layer);
    EXPECT_THAT(sim::recorded_calls(), Contains(sim::Call{"bcm_port_phy_control_set", 1, {26, 1, 0x7c00}}))
        << "the ports get their presets";
}

TEST_F(StartUp, GoesOnWhenTheSdkFindsNoChip)
{
    sim::select_board("ebony_g_4c").model.chips.clear();
    EXPECT_THAT(load(), HasSubstr(sdk_error_line));
    sim::finish_start_up();
    // Lets three simulated seconds pass, so that whatever runs by the clock meets the missing
    // chips as well.
    sim::advance(3s);
    EXPECT_EQ(kel_init_end, 1U);
}

TEST_F(StartUp, AnUnknownBoardLoadsWithoutTables)
{
    sim::Board& board = sim::select_board("ebony_g_4c");
    // This type and the identifier below match no board table, so the pointers and counts that
    // come from tables stay empty.
    board.model.type = BSP_FAMILY_WILLOW;
    strcpy(board.eeprom.oid, "77");

    EXPECT_THAT(load(), HasSubstr("<6>Done!\r\n"));
    EXPECT_EQ(board.descriptor.callbacks, nullptr);
    EXPECT_EQ(dax_switch_num_get(), 0);
    EXPECT_EQ(card_of_slot(1), nullptr);
    EXPECT_EQ(bcm_dax_switch_name_cmp(), ChipFamily::Unknown);
    // Reading the console also empties it, so the same message further down can come only from the
    // second comparison.
    EXPECT_EQ(sim::take_console(), "device switch name error!!\r\n");
    EXPECT_EQ(bcm_board_init(*dax_get()), -1);
    const ChipDesc unnamed{};
    dax_get()->ic_desc = &unnamed;
    EXPECT_EQ(bcm_dax_switch_name_cmp(), ChipFamily::Unknown);
    EXPECT_EQ(sim::take_console(), "device switch name error!!\r\n") << "a chip table without a family";
    // The description is a local variable of this test, so the pointer to it is taken back before
    // start-up goes on.
    dax_get()->ic_desc = nullptr;
    sim::finish_start_up();
    sim::advance(3s);
}

TEST_F(StartUp, StopsWithoutABoardDescriptorOrMemory)
{
    // Only the first allocation fails, the one for the information object. The load below gets its
    // memory and stops at the missing descriptor, without a message.
    sim::fail_call("kmalloc", {.times = 1});
    EXPECT_EQ(init_module(), 0);
    EXPECT_EQ(sim::take_console(), "<6>dax info object malloc error!\n");

    sim::board().has_descriptor = false;
    EXPECT_EQ(load(), "");
    EXPECT_FALSE(sim::hwapi_registered());
}

using RunningSwitch = TwoChipSwitch;

TEST_F(RunningSwitch, ReportsFailingPower)
{
    EXPECT_EQ(sim::board_callbacks().power_off(), 0);
    ASSERT_EQ(sim::events().size(), 1U);
    EXPECT_EQ(sim::events()[0].number, KEL_HW_EVENT_POWER_OFF);
    EXPECT_EQ(sim::events()[0].as<u32>(), 1U);

    // The event cannot be delivered now, and the callback still returns 0.
    sim::fail_call("KEL_hwEventInvoke");
    EXPECT_EQ(sim::board_callbacks().power_off(), 0);
}

TEST_F(RunningSwitch, DetachesTheSdkOnlyOnce)
{
    const auto transmit_thread = Contains(testing::Field(&sim::ThreadInfo::name, "bnetTX"));
    ASSERT_THAT(sim::threads(), transmit_thread);

    ASSERT_EQ(user_ioctl(Command::SdkDetach), 0);
    EXPECT_EQ(bcm_sdk_detached(), 1U);
    for (const int unit : {0, 1})
        EXPECT_TRUE(sim::soc(unit).api_shut_down && sim::soc(unit).shut_down);
    EXPECT_THAT(sim::threads(), Not(transmit_thread));

    // Recording starts after the first detach, so any shutdown in the list would come from the
    // second.
    sim::record_calls();
    EXPECT_EQ(user_ioctl(Command::SdkDetach), 0);
    EXPECT_THAT(sim::recorded_calls("soc_shutdown"), IsEmpty());
}

} // namespace
} // namespace dax::test
