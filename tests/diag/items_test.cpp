// The numbered factory items, the sub-card test, the temperature and the environment.
#include "bcm_dax/route/route.h"
#include "sim/sdk/link.h"
#include "sim/sdk/vlan.h"
#include "tests/diag/diag_test.h"
#include "tests/support/macs.h"
#include "tests/support/vlans.h"

namespace dax::test {
namespace {

using Items = TwoChipSwitch;
using ItemsOnBoard = Switch;

Printed item(TestItem number)
{
    return run(Command::FactoryTest, number);
}

void fill_cages()
{
    for (const sim::PanelPort& port : sim::board().model.ports) {
        if (port.connector == sim::Connector::Copper)
            continue;
        // The factory test refuses a module below 1 Gbit/s, whatever the cage.
        sim::set_transceiver(port, port.speed < 1000 ? sim::make_transceiver("1g") : sim::fitting_transceiver(port));
    }
}

sim::Transceiver& module_in(std::string_view port)
{
    return *sim::cage_of(panel_port(port)).transceiver;
}

class GoodBoard : public Switch, public testing::WithParamInterface<std::string> {};
INSTANTIATE_TEST_SUITE_P(Every, GoodBoard, testing::ValuesIn(board_names()),
                         [](const auto& each) { return each.param; });

TEST_P(GoodBoard, PassesEveryItem)
{
    start(GetParam());
    fill_cages();
    for (const u32 number : {20, 21, 22, 23, 24, 25, 26, 28}) {
        const auto [status, console] = item(TestItem{number});
        EXPECT_EQ(status, 0) << number << console;
        EXPECT_THAT(console, Not(HasSubstr("fail"))) << number;
    }
}

TEST_F(Items, AnUnknownItemIsRefused)
{
    const auto [status, console] = item(TestItem{27});
    EXPECT_EQ(status, -1);
    EXPECT_EQ(console, "NO Such Test Option \n");
}

TEST_F(Items, AWrongMissingOrExtraChipFails)
{
    std::vector<std::string>& chips = sim::board().model.chips;
    chips[1] = "BCM56134_B0";
    const auto [status, console] = item(TestItem::Switch);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(console, "\nTest switch ...\n"
                       "Chip(0)=BCM56334_B1 id=0xb334 Rev=0x11  ->Test pass !\n"
                       "Chip(1)=BCM56134_B0 id=0xb134 Rev=0x10  ->Test fail !\n"
                       "Chip number = 2   ");

    chips.assign(1, "BCM56334_B1");
    EXPECT_EQ(item(TestItem::Switch).status, 1);
    chips.assign(3, "BCM56334_B1");
    EXPECT_EQ(item(TestItem::Switch).status, 2);
}

TEST_F(ItemsOnBoard, TheChecksThatNoItemSelectsWork)
{
    start(family2_board);
    sim::board().model.chips[0] = "BCM56860_A1";
    EXPECT_EQ(bcm_test_switch_maple_xf(), 0);
    sim::board().model.chips[0] = "BCM56860_B0";
    EXPECT_EQ(bcm_test_switch_maple_xf(), 1);
    EXPECT_THAT(sim::take_console(), EndsWith("Chip number = 1   ->Test fail !\n"));

    sim::record_calls();
    const sim::Duration before = sim::now();
    EXPECT_EQ(bcm_test_bypass(), 0);
    EXPECT_GE(sim::now() - before, 1s);
    EXPECT_THAT(sim::recorded_calls("hal_bypass_enable"),
                ElementsAre(sim::Call{"hal_bypass_enable", sim::any_unit, {1}},
                            sim::Call{"hal_bypass_enable", sim::any_unit, {0}}));
    EXPECT_FALSE(sim::board().bypass);

    // Only switching the relay off is judged.
    sim::take_console();
    sim::fail_call("hal_bypass_enable", {.times = 1});
    EXPECT_EQ(bcm_test_bypass(), 0);
    sim::fail_call("hal_bypass_enable", {.status = -3, .first_argument = 0});
    EXPECT_EQ(bcm_test_bypass(), -3);
    EXPECT_EQ(sim::take_console(), "\nTest bypass ...\n->Test pass !\n\nTest bypass ...\n->Test fail !\n");
    EXPECT_TRUE(sim::board().bypass);
}

TEST_F(Items, AWrongPhyIsNamed)
{
    sim::board().model.ports[2].phy_name = "BCM52681E";
    const auto [status, console] = item(TestItem::Phy);
    EXPECT_EQ(status, 1);
    EXPECT_THAT(console, testing::ContainsRegex("ge4\\(  4\\) +[0-9a-f]+ +[0-9a-f]+ BCM52681E +->Test fail"));
    EXPECT_EQ(count_of("->Test pass", console), 51U);

    sim::fail_call("soc_has_phy_info", {.unit = 0});
    EXPECT_EQ(item(TestItem::Phy).status, 0);
}

TEST_F(ItemsOnBoard, PoeAndOidGiveTheirVerdicts)
{
    start("ebony_g_4c_pwr");
    sim::fail_call("poe_port_current_voltage_get", {.status = -5});
    const Printed poe = item(TestItem::Poe);
    EXPECT_EQ(poe.status, -5);
    EXPECT_EQ(poe.console, "\nTest poe ...\n->Test fail !\n");

    *dax_get()->oid_table = {3, {1, 3, 6}};
    EXPECT_EQ(item(TestItem::Oid).console, "\nTest oid ...\n\r\n{ 1, 3, 6 }\r\n->Test pass !\n");
    dax_get()->oid_table->arc_count = 0;
    EXPECT_EQ(item(TestItem::Oid).status, -1);
}

TEST_F(Items, AModuleIsJudgedByItsRateAndCode)
{
    struct Case {
        u8 rate;
        u8 code;
        const char* type;
        bool passes;
    };
    fill_cages();
    std::copy_n("PART-OF-16-CHARSx", 17, &module_in("eth1150").memory[40]);
    std::copy_n("SN1", 4, &module_in("eth1150").memory[68]);
    for (const auto [rate, code, type, passes] : {Case{100, 0, "10G_BASE-X", true},
                                                  {99, 1, "1000BASE-SX", true},
                                                  {13, 2, "1000BASE-LX", true},
                                                  {13, 4, "1000BASE-CX", true},
                                                  {10, 8, "1000BASE-T", true},
                                                  {13, 0, "---", true},
                                                  {9, 1, "---", false}}) {
        module_in("eth1150").memory[12] = rate;
        module_in("eth1150").memory[6] = code;
        const auto [status, console] = item(TestItem::Sfp);
        EXPECT_EQ(status == 0, passes);
        EXPECT_THAT(console, HasSubstr(sim::format("\n50        PART-OF-16-CHARS    SN1                 %-20s->Test %s",
                                                   type, passes ? "pass" : "fail")));
    }
}

TEST_F(Items, AnEmptyCageOrAFailedReadFailsOnlyThatPort)
{
    fill_cages();
    module_in("eth1149").memory[12] = 13;
    for (const int good_reads : {0, 1, 2, 3}) {
        sim::fail_call("hal_port_sfp_read", {.skip = good_reads, .times = 1});
        const auto [status, console] = item(TestItem::Sfp);
        sim::clear_faults();
        EXPECT_NE(status, 0);
        EXPECT_EQ(count_of("->Test pass", console), 3U);
        EXPECT_EQ(count_of("\n49 ", console), good_reads == 3 ? 0U : 1U);
    }
    sim::set_transceiver(panel_port("eth1152"), std::nullopt);
    const std::string head = "\nTest sfp ...\n"
                             "Port No.  Version             Serial No.          Compatibility Type  Result    \n" +
                             std::string(84, '-') + "\n49        ";
    EXPECT_THAT(item(TestItem::Sfp).console, AllOf(StartsWith(head), EndsWith("offline   \n->Test fail !\n")));
}

TEST_F(ItemsOnBoard, AQsfpIsReadOnPageZero)
{
    start(family2_board);
    fill_cages();
    module_in("eth1103").memory[127] = 3;
    std::copy_n("ELEVEN-BYTEx", 12, &module_in("eth1103").memory[168]);
    EXPECT_THAT(item(TestItem::Sfp).console, testing::ContainsRegex("\n3 +ELEVEN-BYTE [^\n]*40G_BASE-X +->Test pass"));
    EXPECT_EQ(module_in("eth1103").memory[127], 0);
}

TEST_F(ItemsOnBoard, TheSubcardTestNamesThePartsThatFail)
{
    const auto failures_of = [](SubcardTestRecord record) {
        EXPECT_EQ(user_ioctl(Command::SubcardTest, no_interface, record), 0);
        std::string names = std::to_string(record.failure_count);
        for (const auto& name : record.failures)
            names += std::string(",") + name.data();
        return names;
    };
    start(family2_board);
    fill_cages();
    unshut_all();
    for (const char* port : {"eth1501", "eth1502", "eth1503", "eth1504"})
        plug(port);
    sim::take_console();
    EXPECT_EQ(failures_of({.slot = 5}), "0,,,");
    // Each part is announced before its own output.
    const std::string console = sim::take_console();
    EXPECT_THAT(console, StartsWith("\r\ntest slot :5 \r\n\r\ntest slot :5 ic phy\r\n\nTest phy ...\n"));
    size_t at = 0;
    for (const char* head :
         {"\r\ntest slot :5 ic sfp\r\n\nTest sfp ...\n", "\r\ntest slot :5 ext loopback\r\n\r\ntest continue time"}) {
        at = console.find(head, at);
        ASSERT_NE(at, std::string::npos) << head;
    }

    sim::fail_call("hal_port_sfp_read", {.times = 1});
    EXPECT_EQ(failures_of({.slot = 5}), "1,sfp,,");
    EXPECT_EQ(count_of("->Test fail", sim::take_console()), 1U);

    const_cast<sim::PanelPort&>(panel_port("eth1502")).phy_name = "TSCE";
    lose("eth1503", 1);
    EXPECT_EQ(failures_of({.slot = 5}), "2,phy,ext loopback,");
    EXPECT_EQ(failures_of({.slot = 5, .failure_count = 1000}), "1001,,,");
}

TEST_F(Items, TheChainJoinsPortsInPairsAndRemovesOtherVlans)
{
    bring_up({"eth1101", "eth1102", "eth1103", "eth1147", "eth1148"});
    create_vlan(7);
    // Learning comes back on routed ports only.
    device("eth1148").ifflags |= IFF_KIND_ROUTED;
    for (const char* port : {"eth1101", "eth1148"})
        ASSERT_EQ(set(Command::PortLearn, port, kel_disabled), 0);
    const auto [status, console] = item(TestItem::VlanChain);
    EXPECT_EQ(status, 0);
    EXPECT_THAT(console, AllOf(HasSubstr("\r\n101   1/1/1  1/1/2\n"), EndsWith("last@\n")));
    EXPECT_EQ(announce("eth1101", station(1)), forwarded_to({"eth1102"}));
    EXPECT_EQ(announce("eth1148", station(2)), forwarded_to({"eth1147"}));
    EXPECT_THAT(units_knowing(station(1), 101), IsEmpty());
    EXPECT_THAT(units_knowing(station(2), chip_setup("eth1148").pvid), Not(IsEmpty()));
    EXPECT_EQ(sim::find_vlan(1, 7), nullptr);
}

TEST_F(Items, TheChainStopsAtItsFirstFailure)
{
    sim::fail_call("bcmx_vlan_create", {.skip = 1, .times = 1});
    const Printed no_vlan = item(TestItem::VlanChain);
    EXPECT_EQ(no_vlan.status, 1);
    EXPECT_THAT(no_vlan.console, HasSubstr("create vlan102 failed, return: -1\n"));
    EXPECT_EQ(chip_setup("eth1102").pvid, 101);
    EXPECT_EQ(chip_setup("eth1105").pvid, 1);

    sim::fail_call("bcm_port_untagged_vlan_set", {.status = -4});
    EXPECT_THAT(item(TestItem::VlanChain).console, HasSubstr("vlan101 add port failed, return: -4\n"));
}

TEST_F(ItemsOnBoard, TheLedsBlinkAndReturnToTheLinks)
{
    start(family2_board);
    bring_up({"eth1101"});
    sim::record_calls();
    EXPECT_EQ(item(TestItem::Led).status, 0);

    std::string alarm;
    for (const sim::Call& call : sim::recorded_calls("hal_alarm_set"))
        alarm += std::to_string(call.arguments[0]);
    EXPECT_EQ(alarm, "01010101010");
    EXPECT_THAT(sim::link_state[0].leds_lit, ElementsAre(chip_port("eth1101").port));
    EXPECT_EQ(chip_setup("eth1102").loopback, sim::Loopback::None);
    EXPECT_EQ(record_of("eth1102").update_mode, 3U);
    EXPECT_THAT(sim::events(), IsEmpty());
}

TEST_F(ItemsOnBoard, ComboPortsGetASecondBlinkCycle)
{
    start(family3_board);
    sim::cage_of(panel_port("eth1121")).combo_led = 1;
    sim::record_calls();
    EXPECT_EQ(bcm_led_test(), 0);
    EXPECT_EQ(sim::recorded_calls("hal_alarm_set").size(), 22U);
    EXPECT_EQ(sim::cage_of(panel_port("eth1121")).combo_led, 0U);
}

TEST_F(Items, TheTemperatureIsTheMeanOfTwentySamplesAtMost)
{
    std::vector<int> many(20, 456);
    many.push_back(9000);
    const std::pair<std::vector<int>, const char*> cases[] = {
        {many, " 45.6"}, {{-50, -57}, " -5.3"}, {{-5}, " -0.5"}, {{5}, "  0.5"}};
    for (const auto& [samples, text] : cases) {
        sim::diag_state[1].temperatures = samples;
        EXPECT_EQ(answer_to(Command::Temperature, no_interface, 1U), 1U);
        EXPECT_EQ(sim::take_console(), sim::format("\n\r unit 1 current temperature is %s C\n", text));
    }
    sim::diag_state[1].temperatures = {};
    EXPECT_EQ(get(Command::Temperature, no_interface, 1U), BCM_E_UNAVAIL);
    EXPECT_EQ(get(Command::Temperature, no_interface, 2U), 0);
    EXPECT_EQ(sim::take_console(), "\n\r not support 1 \n\n\r unit 2 is invaild\n");
}

TEST_F(Items, TheBoardTemperatureIsAdjusted)
{
    const auto adjusted_by = [](s32 adjustment) {
        EXPECT_EQ(set(Command::TemperatureAdjust, no_interface, adjustment), 0);
        u32 degrees = 99;
        EXPECT_EQ(bcm_temperature_get(degrees), 0);
        return degrees;
    };
    sim::diag_state[0].temperatures = {409};
    sim::diag_state[1].temperatures = {509};
    EXPECT_EQ(adjusted_by(5), 40U);
    EXPECT_EQ(adjusted_by(-1), 40U);
    EXPECT_EQ(sim::take_console(), "This temperature is unavail\r\n");
    EXPECT_EQ(adjusted_by(46), 0U);
}

TEST_F(Items, TheEnvironmentIsComparedByPrefix)
{
    auto& environment = sim::board().environment;
    for (const auto& [text, stored] : {std::pair{"abc", "abc"}, {"ab", "abc"}, {"abcd", "abcd"}}) {
        EXPECT_EQ(run_text(Command::BufferModeSet, text).status, 0);
        EXPECT_EQ(environment["buffer_mode"], stored);
    }
    std::array<char, 7> value{"xxxxxx"};
    EXPECT_EQ(user_ioctl(Command::BufferModeGet, no_interface, value), 0);
    EXPECT_STREQ(value.data(), "abcdxx");

    for (const auto& [text, stored, flag] : {std::tuple{"128", "128", 1U}, {"80", "80", 0U}, {"8", "80", 0U}}) {
        EXPECT_EQ(run_text(Command::Ipv6PrefixLength, text).status, 0);
        EXPECT_EQ(environment["ipv6_length"], stored);
        EXPECT_EQ(ip6_mask_flag, flag);
    }
    sim::fail_call("hal_sys_env_set", {.status = -5});
    EXPECT_EQ(run_text(Command::Ipv6PrefixLength, "64").status, -5);
    EXPECT_EQ(ip6_mask_flag, 1U);
    EXPECT_EQ(run_text(Command::BufferModeSet, "abcd").status, 0);
    sim::fail_call("hal_sys_env_get", {.times = 1});
    EXPECT_EQ(run_text(Command::BufferModeSet, "abcd").status, -5) << "a value that cannot be read is written again";
}

} // namespace
} // namespace dax::test
