// Log switches, the watchdog, lock statistics and the packet dump.
#include "common/config.h"
#include "common/debug.h"
#include "common/log.h"
#include "sim/kernel/files.h"
#include "tests/support/fixture.h"

namespace dax::test {
namespace {

using testing::Each;

// Drives the log switches, the lock statistics and the packet dump on a simulated board, and
// compares what they print, store and return. A test mostly starts the switch from a settings
// file, changes something through a debug call, then reads the console, the stored file or the log
// arrays. The arrays and the console outlast a single call, so a check depends on the steps before
// it.
class Debugging : public Switch {
protected:
    static void start_with(const std::string& settings)
    {
        // The settings have to be in the file before the switch starts, because loading reads
        // them.
        sim::write_file(dax_config_file, settings);
        start(family4_board);
    }

    static std::string stored() { return sim::read_file(dax_config_file).value(); }
};

TEST_F(Debugging, AModuleLogsUpToItsLevel)
{
    start_with("");
    drv_dbg_ctrl("vxlan", "warn", 1);
    DAX_NOTICE(Vxlan, "too fine");
    DAX_ERR(Tunnel, "another module");
    // The expected text holds the source line of the DAX_WARN call, so this line must stay
    // directly above it. Even a comment between the two would make the numbers differ.
    const int line = __LINE__ + 1;
    DAX_WARN(Vxlan, "vni %d", 5);

    EXPECT_EQ(sim::take_console(), sim::format("<6>\n[DRV_WARNING][debug_test.cpp, %d, TestBody] vni 5\n", line));
    EXPECT_THAT(stored(), HasSubstr("log_module=53\nlog_level=4\nlog_on_off=1\n"));
}

TEST_F(Debugging, TheWatchdogRunsOnlyWhileNothingIsLogged)
{
    start_with("");
    drv_dbg_ctrl("all", "err", 1);
    EXPECT_THAT(dax_log_on_off, Each(1));
    EXPECT_THAT(dax_log_level, Each(3));
    EXPECT_THAT(stored(), HasSubstr("log_module=59\n"));
    EXPECT_FALSE(sim::board().watchdog);

    // One module goes off while the others stay on, so the watchdog must still be held back.
    drv_dbg_ctrl("port", "err", 0);
    EXPECT_FALSE(log_enabled(LogModule::Port, LogLevel::Err));
    EXPECT_THAT(stored(), HasSubstr("log_on_off=0\n"));
    EXPECT_FALSE(sim::board().watchdog);

    drv_dbg_ctrl("all", "err", 0);
    drv_dbg_ctrl("all", "err", 0);
    EXPECT_TRUE(sim::board().watchdog);
}

TEST_F(Debugging, ABoardCanForbidTheWatchdog)
{
    // The descriptor is changed between selecting the board and loading the module, which is why
    // the test takes these steps one by one.
    sim::select_board(family4_board).descriptor.no_watchdog = 1;
    sim::load_module();
    sim::finish_start_up();
    drv_dbg_ctrl("all", "all", 0);
    EXPECT_FALSE(sim::board().watchdog);
}

TEST_F(Debugging, UnknownNamesChangeNothing)
{
    start_with("");
    const std::string before = stored();
    // "vla" is the beginning of "vlan" and must not match it. The null level is treated as an
    // empty name, hence the two spaces in the third message.
    drv_dbg_ctrl("vla", "err", 1);
    drv_dbg_ctrl("vlan", "loud", 1);
    drv_dbg_ctrl("vlan", nullptr, 1);

    EXPECT_EQ(sim::take_console(),
              "<6>\r\nmodule vla not found.\r\n<6>\r\nlevel loud not found.\r\n<6>\r\nlevel  not found.\r\n");
    EXPECT_THAT(dax_log_on_off, Each(0));
    EXPECT_EQ(stored(), before);
}

TEST_F(Debugging, TheStoredModuleMayBeAllButNoMore)
{
    // 59 stands for all modules and is accepted below; 60 is the first number past it. A refused
    // number must not switch on even one module, although the file says log_on_off=1.
    for (const char* module : {"60", "0x7ffff"}) {
        sim::write_file(dax_config_file, "log_on_off=1\nlog_level=7\nlog_module=" + std::string(module) + "\n");
        dax_log_init();
        EXPECT_THAT(dax_log_on_off, Each(0));
    }
    start_with("log_on_off=1\nlog_level=7\nlog_module=59\n");
    EXPECT_THAT(dax_log_on_off, Each(1));
    EXPECT_THAT(dax_log_level, Each(7));
}

TEST_F(Debugging, WritesTheLogDaemonsScript)
{
    ASSERT_EQ(dax_log_script_create(), 0);
    EXPECT_THAT(sim::read_file("/config/dax.sh").value(),
                testing::EndsWith("\nsyslogd -L -O /log/dax.log -s 15360 -b 2\n"));

    sim::file_faults() = {.short_write = true};
    EXPECT_EQ(dax_log_script_create(), -1);
    sim::file_faults() = {.open = true};
    EXPECT_EQ(dax_log_script_create(), -1);
    // The exact match also shows that the good run and the short write printed nothing.
    EXPECT_EQ(sim::take_console(), "<6>open file error: config/dax.sh");
}

TEST_F(Debugging, CountsLocksByFunction)
{
    ASSERT_EQ(dax_lock_on_off_set(1), 0);
    start(family4_board);
    EXPECT_EQ(dax_lock_on_off, 1U);

    // Both names made from this have 64 characters and differ in the last. An entry keeps 63, so
    // they share one, shown with a count of 1 in both columns.
    const std::string stem(63, 'f');
    dax_lock_info_set("leaky", true);
    dax_lock_info_set((stem + "a").c_str(), true);
    dax_lock_info_set((stem + "b").c_str(), false);
    // A known name needs no new entry and still counts, which gives "leaky" its 2. A new name
    // needs memory and gets -1.
    sim::fail_call("KEL_Malloc");
    EXPECT_EQ(dax_lock_info_set("leaky", true), 0);
    EXPECT_EQ(dax_lock_info_set("new", true), -1);

    dax_lock_info_show();
    EXPECT_THAT(sim::take_console(),
                testing::EndsWith(sim::format("-\n%-64s%15d%15d\n%-64s%15d%15d\n", "leaky", 2, 0, stem.c_str(), 1, 1)));
}

TEST_F(Debugging, TheDumpGoesByDirectionPortAndKelsFilter)
{
    const net_device port{.ifindex = 7};
    const sk_buff on_port{.pkt_info = {.apindex = 7}};
    const sk_buff on_group{.pkt_info = {.agindex = 7}};
    const sk_buff elsewhere{.pkt_info = {.agindex = 8, .apindex = 8}};

    EXPECT_NE(dax_dbg_rxtx(&port, "receive", 3), 0);
    EXPECT_TRUE(dax_eth_dbg(on_port, dump_receive) && dax_eth_dbg(on_group, dump_receive));
    EXPECT_FALSE(dax_eth_dbg(elsewhere, dump_receive) || dax_eth_dbg(on_port, dump_send));

    // A null port lifts the port condition: this packet belongs to index 8 and now passes.
    EXPECT_EQ(dax_dbg_rxtx(nullptr, "send", 0), 0);
    EXPECT_TRUE(dax_eth_dbg(elsewhere, dump_send));
    sim::board().packet_filter_passes = false;
    EXPECT_FALSE(dax_eth_dbg(elsewhere, dump_send));

    dax_rxtx_show();
    // Asking whether to dump uses up nothing: two packets matched, and rx_cnt is still 3.
    EXPECT_EQ(sim::take_console(), "<6>tx_dis:1\r\n<6>debug:0x00000003\r\n<6>rx_cnt:3\r\n<6>tx_cnt:0\r\n");
}

TEST_F(Debugging, DumpsAsManyPacketsAsAskedAndNoMoreThanTheyHold)
{
    // 0x3f contains the bits of 0x01 and 0x0c, yet must get its own name.
    const std::pair<u32, std::string> kinds[] = {
        {0x40, "UNKNOWN"}, {0x01, "DEST IF"}, {0x0c, "ARL"}, {0xa0, "FORWARD TO"}, {0x3f, "NAT"}};
    std::vector<u8> bytes = {0xaa, 0xbb, 0xcc};
    dax_dbg_rxtx(nullptr, "send", std::size(kinds));

    for (const auto& [flag, name] : kinds) {
        const sk_buff skb{.data = bytes.data(), .len = 3, .pkt_info = {.flag = flag, .dst_unit = 4}};
        ASSERT_TRUE(dax_eth_dbg(skb, dump_send));
        dax_tx_dbg(skb, "swi_up0");
        EXPECT_THAT(sim::take_console(),
                    testing::AllOf(HasSubstr("swi_up0: tx len=3 "), HasSubstr("type:" + name + ","),
                                   testing::EndsWith("dst unit:4 dest mod:4>\naa bb cc\n")));
    }
    // The five dumps asked for are used up, so a sixth packet is refused.
    EXPECT_FALSE(dax_eth_dbg({}, dump_send));
}

} // namespace
} // namespace dax::test
