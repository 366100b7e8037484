// The stack identity and its file.
#include "bcm_dax/core/internal.h"
#include "common/debug.h"
#include "common/log.h"
#include "sim/kernel/files.h"
#include "sim/sdk/soc.h"
#include "tests/support/fixture.h"

#include <unistd.h>

namespace dax::test {
namespace {

using namespace std::string_literals;

// Checks how the stack settings travel between commands, this file and the running identity in
// sys_info. Commands rewrite the file but leave the running unit number alone; stk_unit_init, or
// the next start, turns the content into an identity. The tests therefore write a file and read
// sys_info, or send commands and read the file, with faults set in between to see the errors.
constexpr char path[] = "/config/config.dax";

TEST_F(Switch, SettingsOfOneRunHoldInTheNext)
{
    const auto first_run = [] {
        start("ebony_g_4c");
        drv_dbg_ctrl("vlan", "warn", 1);
        // The single | makes both commands run even if the first one fails. The member number is
        // still 1 afterwards, because a new unit number takes effect at the next start.
        const int status = set(Command::StackUnit, no_interface, 3) | set(Command::StackMode, no_interface, 1);
        _exit(status == 0 && local_member_id() == 1 ? 0 : 1);
    };
    // Called before ASSERT_EXIT starts its child process, so that the second run finds the files
    // that the child wrote.
    sim::file_root();
    ASSERT_EXIT(first_run(), testing::ExitedWithCode(0), "");

    start("ebony_g_4c");
    // Member 3 has module id 3 + 10 * 1 = 13 on unit 1, and its port names begin with 3.
    EXPECT_EQ(sim::soc(1).module_id, 13);
    EXPECT_NE(sim::find_device("eth3101"), nullptr);
    EXPECT_TRUE(sim::board().master_led);
    EXPECT_TRUE(log_enabled(LogModule::Vlan, LogLevel::Warning));
    EXPECT_FALSE(sim::board().watchdog);
}

using StackFile = OneChipSwitch;

TEST_F(StackFile, AnyContentGivesAnIdentity)
{
    struct Case {
        std::string content;
        std::array<u32, 4> member_unit_mode_upgrade;
        MacAddress mac = {};
    };
    // Pads the text to exactly 4096 bytes, so whatever is added lies beyond them and must be
    // ignored. "unit=2" ends at byte 4096 and the "5" is byte 4097, so the unit is 2 and not 25.
    const auto at_the_end = [](const std::string& text) { return std::string(4096 - text.size(), '#') + text; };
    // Without stacking the member number is 1 whatever the unit says; with it, both are equal, and
    // community wins over unit. An address counts when stk_upgrade is not 0. The s suffix keeps
    // the bytes after the zero byte, so that file really holds "unit=5".
    const Case cases[] = {
        {"", {1, 1, 0, 0}},
        {"unit=3\nstk_mode=false\n", {1, 3, 0, 0}},
        {"stk_mode=true\nunit=0x8\n", {8, 8, 1, 0}},
        {"community=7\nunit=3\nstk_mode=true\n", {7, 7, 1, 0}},
        {"stk_upgrade=0\nstk_mac=0211223344ff\n", {1, 1, 0, 0}},
        {"stk_upgrade=2\nstk_mac=0211223344ff\n", {1, 1, 0, 2}, {0x02, 0x11, 0x22, 0x33, 0x44, 0xff}},
        {"stk_mode=true\nunit", {1, 1, 1, 0}},
        {"unit=2\nstk_mode=tr", {1, 2, 0, 0}},
        {"\xff\xfe\0unit=5\n"s, {1, 1, 0, 0}},
        {std::string(5000, '='), {1, 1, 0, 0}},
        {at_the_end("unit=2") + "5", {1, 2, 0, 0}},
        {at_the_end("stk_mode=t") + "rue", {1, 1, 0, 0}},
        {at_the_end("stk_upgrade=1\nstk_mac=0211") + "223344ff", {1, 1, 0, 1}},
    };
    for (const Case& file : cases) {
        SCOPED_TRACE(&file - cases);
        sim::write_file(path, file.content);
        // Clears what the row before may have left, so that a row is judged by its own file.
        sys_info.stk_mac = {};
        sim::board().master_led = false;
        EXPECT_EQ(stk_unit_init(), 0);
        EXPECT_EQ(sim::board().master_led, sys_info.stk_mode == 1) << "the master LED is on while stacking";
        EXPECT_EQ((std::array{sys_info.member_id, sys_info.unit_number, sys_info.stk_mode, sys_info.stk_upgrade}),
                  file.member_unit_mode_upgrade);
        EXPECT_EQ(sys_info.master_member_id, sys_info.member_id);
        EXPECT_EQ(sys_info.stk_mac, file.mac);
    }
}

TEST_F(StackFile, EachCommandKeepsTheOtherSettings)
{
    const int syncs = sim::board().syncs;
    ASSERT_EQ(set(Command::StackMode, no_interface, 2), 0);
    EXPECT_EQ(sim::read_file(path), "stk_mode=false\n");

    ASSERT_EQ(set(Command::StackUpgrade, no_interface, StackUpgradeRequest{1, {2, 0, 0, 0, 0xab, 0xcd}}), 0);
    ASSERT_EQ(set(Command::StackUnit, no_interface, 4), 0);
    // The order of the lines is fixed: unit comes first although it was set last.
    EXPECT_EQ(sim::read_file(path), "unit=4\nstk_mode=false\nstk_upgrade=1\nstk_mac=02000000abcd\n");

    ASSERT_EQ(set(Command::StackUpgrade, no_interface, StackUpgradeRequest{}), 0);
    EXPECT_EQ(sim::read_file(path), "unit=4\nstk_mode=false\nstk_upgrade=0\n");
    EXPECT_EQ(sys_info.stk_mac, (MacAddress{2, 0, 0, 0, 0xab, 0xcd})) << "an upgrade's end keeps its address";
    // Four commands succeeded, and each of them synced once.
    EXPECT_EQ(sim::board().syncs, syncs + 4);
    EXPECT_EQ(sys_info.unit_number, 1U);
}

TEST_F(StackFile, ASettingThatWasNotStoredIsAnError)
{
    const std::pair<sim::FileFaults, const char*> cases[] = {
        {{.open = true}, "open"},   {{.open_for_truncation = true}, "open"}, {{.read = true}, "read"},
        {{.write = true}, "write"}, {{.short_write = true}, "write"},        {{.close = true}, "write"},
    };
    for (const auto& [faults, operation] : cases) {
        sim::file_faults() = faults;
        for (const Command command : {Command::StackUnit, Command::StackMode}) {
            EXPECT_EQ(set(command, no_interface, 1), -1);
            EXPECT_EQ(sim::take_console(), "\r\n file "s + operation + " error.\r\n");
        }
    }
    // The close fault of the last row is still set, so the exact text shows that the command gives
    // up before it gets that far.
    sim::fail_call("kmalloc");
    EXPECT_EQ(set(Command::StackUnit, no_interface, 1), -1);
    EXPECT_EQ(sim::take_console(), "\r\n malloc error.\r\n");
}

TEST_F(Switch, LoadsAsMember1WhenNoFileCanBeOpened)
{
    // The file would make this member 3; the result of 1 shows that the default replaces what
    // cannot be read.
    sim::write_file(path, "unit=3\nstk_mode=true\n");
    sim::file_faults().open = true;
    sim::start_box("birch_g_4c");

    EXPECT_THAT(sim::take_console(), HasSubstr("\r\n file open error.\r\n"));
    EXPECT_EQ(local_member_id(), 1U);
    EXPECT_TRUE(sim::board().watchdog);
}

} // namespace
} // namespace dax::test
