// The debug console: keyword lines, dumps, and the commands that answer into user space.
#include "bcm_dax/net/net.h"
#include "bcm_dax/protocol/control_frames.h"
#include "common/config.h"
#include "common/debug.h"
#include "common/log.h"
#include "sim/sdk/link.h"
#include "sim/sdk/rate.h"
#include "tests/diag/diag_test.h"
#include "tests/support/macs.h"

namespace dax::test {
namespace {

using Debug = TwoChipSwitch;
using DebugOnBoard = Switch;

// What the line prints.
std::string debug(std::string line, Interface interface = no_interface)
{
    const auto [status, console] = run_text(Command::Debug, std::move(line), interface);
    EXPECT_EQ(status, 0);
    return console;
}

// The user's buffer after the command, up to its first NUL.
std::string show(std::string command, Interface interface = no_interface)
{
    command.resize(102400);
    const sim::Mapping buffer(command.data(), command.size());
    sim::take_console();
    EXPECT_EQ(user_ioctl(Command::DebugShow, interface, DebugShowRequest{buffer.address()}), 0);
    return command.c_str();
}

// The user's buffer has a further byte behind the size that it tells, and is filled with '?'.
std::string numbered(u32 command_class, u32 id1, u32 id2, u32 size, u32 argument = 0)
{
    std::string text(size + 1, '?');
    const sim::Mapping buffer(text.data(), text.size());
    const DebugCmdRequest request = {.command_class = command_class,
                                     .id1 = id1,
                                     .id2 = id2,
                                     .first_argument = argument,
                                     .buffer = buffer.address(),
                                     .buffer_bytes = size};
    EXPECT_EQ(user_ioctl(Command::DebugCommand, no_interface, request), 0);
    return text.substr(0, text.find_last_not_of('?') + 1);
}

std::vector<std::string> take_shell_lines(int unit)
{
    return std::exchange(sim::soc(unit).shell_lines, {});
}

TEST_F(Debug, SwitchesFollowTheLineAndItsNegativeForm)
{
    debug("updown");
    EXPECT_TRUE(sim::board().link_messages);
    debug("no");
    EXPECT_TRUE(sim::board().link_messages);
    debug("nix  updown");
    EXPECT_FALSE(sim::board().link_messages);

    debug("vlan  err");
    EXPECT_TRUE(log_enabled(LogModule::Vlan, LogLevel::Err));
    debug("no vlan err");
    EXPECT_FALSE(log_enabled(LogModule::Vlan, LogLevel::Err));
    EXPECT_EQ(debug("vlan"), "<6>\r\nlevel  not found.\r\n");
    EXPECT_EQ(debug("rx_cpu_idle"), "");
}

TEST_F(Debug, APacketDumpShowsSoManyFramesOfItsPort)
{
    bring_up({"eth1101", "eth1102"});
    debug("send 1", "eth1102");
    EXPECT_FALSE(sim::board().watchdog);
    for (const char* port : {"eth1101", "eth1102", "eth1102"})
        transmit(port, Frame(60, 2));
    EXPECT_EQ(count_of("tx len=60", sim::take_console()), 1U);

    debug("receive 0x10");
    EXPECT_EQ(std::pair(eth_dbg.rx_cnt, eth_dbg.rx_ifindex), std::pair(16, 0U));
}

TEST_F(DebugOnBoard, LinkscanAndEyeActOnThePort)
{
    start(family3_board);
    const std::tuple<const char*, u32, bcm_linkscan_mode_t> cases[] = {{"linkscan poll", 2, BCM_LINKSCAN_OFF},
                                                                       {"linkscan intr", 1, BCM_LINKSCAN_HARDWARE},
                                                                       {"linkscan", 0, BCM_LINKSCAN_OFF},
                                                                       {"linkscan both", 3, BCM_LINKSCAN_HARDWARE}};
    for (const auto& [line, mode, scan] : cases) {
        debug(line, "eth1101");
        EXPECT_EQ(record_of("eth1101").update_mode, mode);
        EXPECT_EQ(sim::link_state[0].scan_modes.get(2), scan);
        EXPECT_NE(record_of("eth1102").update_mode, 0U);
    }
    debug("linkscan none");
    EXPECT_EQ(record_of("eth1128").update_mode, 0U);

    take_shell_lines(0);
    sim::record_calls();
    debug("eye", "eth1101");
    EXPECT_THAT(sim::recorded_calls("bcm_port_medium_config_set"), IsEmpty()) << "not a combo port";
    take_shell_lines(0);
    debug("eye");
    debug("eye", "eth1121");
    EXPECT_THAT(take_shell_lines(0), ElementsAre("phy BCM54640E 0x0 0x40", "phy BCM54640E 0x9 0x2600"));
    EXPECT_EQ(sim::port_mode(0, 22).media_in_use, BCM_MEDIUM_COPPER);
    EXPECT_THAT(sim::recorded_calls("bcm_port_medium_config_set"),
                ElementsAre(sim::Call{"bcm_port_medium_config_set", 0, {22, BCM_MEDIUM_COPPER, BCM_MEDIUM_USE, 0}}))
        << "without negotiation";

    EXPECT_EQ(debug("jumbo enable"), "\r\nDo not support this command!\r\n");
    EXPECT_EQ(config_number("rx_dma_buf_len"), 16384U);
}

TEST_F(Debug, JumboFramesLiftTheQueueLimitsAndChangeTheChipLinks)
{
    const auto encapsulations_by = [](const char* line) {
        sim::record_calls();
        debug(line);
        return sim::recorded_calls("bcm_port_encap_set");
    };
    const auto higig = encapsulations_by("hg-port higig");
    const auto higig2 = encapsulations_by("hg-port higig2");
    EXPECT_EQ(higig.size(), 4U);
    EXPECT_NE(higig, higig2);
    EXPECT_THAT(encapsulations_by("hg-port"), IsEmpty());

    take_shell_lines(1);
    EXPECT_EQ(encapsulations_by("jumbo enable"), higig);
    EXPECT_THAT(take_shell_lines(1), ElementsAre("m op_queue_config_cell.ge q_limit_enable_cell=0",
                                                 "m op_queue_config_cell.xe q_limit_enable_cell=0",
                                                 "m op_queue_config_cell.hg q_limit_enable_cell=0"));
    EXPECT_THAT(encapsulations_by("jumbo"), IsEmpty());
    EXPECT_EQ(config_number("rx_dma_buf_len"), 0U);
    EXPECT_EQ(encapsulations_by("jumbo disable"), higig2);
    EXPECT_THAT(take_shell_lines(1), AllOf(testing::SizeIs(3), testing::Each(EndsWith("=1"))));
}

TEST_F(Debug, DumpsAreChosenByPrefixAndReadTheirArguments)
{
    debug("cpucos queue 5 len 200");
    debug("cpucos global len 0x40");
    debug("cpucos other 5 len 300");
    const std::pair<const char*, const char*> cases[] = {
        {"show cpucos-pktlen queue 5", "\r\nQueue ID  Length\n\r\n    5       200\r\n"},
        {"show  cpucos-pktlen  global", "\r\nQueue ID  Length\n\r\n global      64\r\n"},
        {"show cpucos-cosinfo global", "cpu port: rate       5000 pps"},
        {"show cpucos-cosinfo queue 010", "cos   10: rate        100 pps"},
        {"show cpucos-cosinf q 10", "cos   10: rate        100 pps"},
        {"show cpucos-aclid 1 0x10", "UNIT: 1, BCMPORT: 16"},
        {"show cpucos-cosmapping 0 3", "UNIT: 0, BCMPORT: 3"},
        {"show dot1x 1 7", "Dot1x: unit 1 bcmport 7"},
        {"show ", "L3_INTF TABLE(4095 is hidden)"},
        {"acl-show", "ACL:1.\n"},
        {"acl-clear 999", "group id: 999"},
    };
    for (const auto& [line, text] : cases)
        EXPECT_THAT(debug(line), HasSubstr(text)) << line;
    EXPECT_EQ(take_shell_lines(0).back(), "l3 intf show");
    EXPECT_EQ(count_of("\r\n", debug("show cpucos-pktlen all")), 1 + 2 * 49U);
    EXPECT_EQ(debug("show vx"), debug("show vxlan-info"));
    for (const char* line : {"show", "show cpucos", "show dot1x -1 2", "show dot1", "show nothing", "show syn state"})
        EXPECT_EQ(debug(line), "") << line;

    // Another scope, or none, is queue -1, which the setter refuses.
    log_everything();
    for (const char* line : {"cpucos other 5 len 300", "cpucos len 300"})
        EXPECT_THAT(debug(line), HasSubstr("Error, cpucos=4294967295 is invalid")) << line;
}

TEST_F(Debug, NoTruncatedOrHostileLineDoesHarm)
{
    ASSERT_EQ(set(Command::StackMacSync, no_interface, kel_enabled), 0);
    const std::string lines[] = {
        "no receive 4294967295",
        "linkscan both",
        "eye",
        "cpucos queue 99999999999 len -1",
        "show cpucos-pktlen queue 2147483647",
        "show cpucos-cosinfo queue -5",
        "show cpucos-aclid 0x7fffffff 77",
        "show cpucos-cosmapping 1 30",
        "show dot1x 2 2",
        "show syn-avltree invoke-entry vmac 10 mac 0011.2233.4455.6677",
        "show syn-avltree invoke-entry port 4294967295",
        "show syn-avltree move-entry mac ..0g",
        "show syn-avltree remote-entry tgid 1",
        "show syn-avltree round-up display",
        "show syn-avltree syn state",
        std::string(300, 'x') + " %s%n",
    };
    for (const std::string& line : lines) {
        for (size_t length = 0; length <= line.size(); ++length) {
            // On the heap and no longer than it must be, so that the sanitizer sees any read past the terminator.
            const std::vector<char> text(line.c_str() + line.size() - length, line.c_str() + line.size() + 1);
            std::vector<char> start(length + 1);
            line.copy(start.data(), length);
            for (net_device* dev : {static_cast<net_device*>(nullptr), &device("swi_up0"), &device("cpu0")}) {
                drv_dbg(dev, text.data());
                drv_dbg(dev, start.data());
            }
        }
    }
    EXPECT_THAT(debug(std::string(1024, 'x')), HasSubstr("not found"));
    for (const char* command : {"sfp-eeprom", "csfp-phy"}) {
        EXPECT_EQ(show(command), command);
        EXPECT_EQ(show(command, "swi_up0"), command);
    }
    EXPECT_EQ(run(Command::DebugShow, DebugShowRequest{sim::unmapped_user_address}).console, "");
    EXPECT_EQ(run(Command::DebugCommand, DebugCmdRequest{.buffer_bytes = 0xffffffff}).console,
              "<6>\r\n malloc err. \r\n");
}

TEST_F(Debug, MemoryIsDumpedOnlyWhereAllOfItCanBeRead)
{
    std::string memory = "AB" + std::string(31, 'c');
    const sim::Mapping kernel(memory.data(), memory.size(), sim::AddressSpace::Kernel);
    const sim::Mapping user(memory.data(), memory.size());
    const auto dump = [](u32 address, const char* count) {
        show(sim::format("addr %#x %s", address, count));
        return sim::take_console();
    };
    const std::string heading = sim::format("<6>\n addr 0x%x\n", kernel.address());
    EXPECT_EQ(dump(kernel.address(), "2"), heading + "<6>41 <6>42 <6>\n<6>A <6>B <6>\n");
    EXPECT_EQ(dump(kernel.address(), ""), heading + "<6>\n<6>\n");
    // 32 bytes a line.
    std::string thirty_cs;
    for (int i = 0; i < 30; ++i)
        thirty_cs += "<6>63 ";
    EXPECT_THAT(dump(kernel.address(), "041"),
                StartsWith(heading + "<6>41 <6>42 " + thirty_cs + "<6>\n<6>63 <6>\n<6>A "));
    EXPECT_EQ(dump(kernel.address(), "34"), "");
    EXPECT_EQ(dump(kernel.address() + 1, "0xffffffff"), "");
    EXPECT_EQ(dump(user.address(), "1"), "");
}

TEST_F(Debug, ShowsListDevicesAndModules)
{
    bring_up({"eth1126"});
    const std::string devices = show("ifp");
    EXPECT_THAT(devices, HasSubstr("\n" + long_name("eth1126") + ", eth1126, dev->flags:0x"));
    EXPECT_THAT(devices, HasSubstr("\t unit:1, bcmport:3, modid:11, usp_unit: 1, usp_slot:1, usp_port:26 tgid: 0\n"));
    EXPECT_THAT(devices, HasSubstr("ifindex:0x100011a, carrier_ok:1, if_up:1\n"));
    EXPECT_EQ(show("ifp "), "ifp ");

    sim::set_transceiver(panel_port("eth1149"), sim::make_transceiver("1g-copper"));
    for (const char* command : {"sfp-eeprom", "csfp-phy", "dma"}) {
        show(command, "eth1149");
        EXPECT_THAT(sim::take_console(), AllOf(Not(IsEmpty()), Not(HasSubstr("not exist")))) << command;
    }
    sweep(
        [] {
            std::string text = "ifp";
            text.resize(102400);
            const sim::Mapping buffer(text.data(), text.size());
            const int status = user_ioctl(Command::DebugShow, no_interface, DebugShowRequest{buffer.address()});
            return status != 0 || text.starts_with("ifp") ? -1 : 0;
        },
        [] {});
}

TEST_F(Debug, NumberedCommandsAnswerWithinTheSizeThatWasAsked)
{
    const std::string all = numbered(2, 2, 7, 8192);
    EXPECT_THAT(all, AllOf(StartsWith("cos    0: rate"), EndsWith("pps\r\n\n")));
    EXPECT_EQ(count_of("\r\n", all), 49U);
    EXPECT_EQ(count_of("\r\n", numbered(2, 2, 7, 256)), 1U);
    EXPECT_EQ(numbered(2, 2, 7, 1), "\n");
    EXPECT_EQ(numbered(2, 2, 7, 0), "");
    EXPECT_EQ(numbered(2, 2, 8, 8192), "");

    EXPECT_EQ(numbered(0, 3, 9, 16, 512), "\n");
    EXPECT_EQ(config_number("lpm_num_ipv6_128b"), 512U);
    numbered(1, 3, 0, 16);
    EXPECT_EQ(config_number("lpm_num_ipv6_128b"), 0U);
    numbered(1, 0, 0, 16, 999);
    EXPECT_THAT(sim::take_console(), HasSubstr("group id: 999"));

    sim::fail_call("bcm_rx_rate_get");
    EXPECT_EQ(numbered(2, 2, 7, 8192), "");
}

class CpuRates : public OnBoard {};
INSTANTIATE_TEST_SUITE_P(PacketsAndShaped, CpuRates, testing::Values(family1_board, family4_board),
                         [](const auto& each) { return each.param; });

TEST_P(CpuRates, AreSetClearedAndRestored)
{
    const Baseline defaults;
    run(Command::CpuRateLimit, CpuRateRequest{.queue = 48, .cir = 1, .cbs = 1});
    defaults.expect_restored();

    run(Command::CpuRateLimit, CpuRateRequest{.queue = cpu_rate_whole_port, .cir = 700, .cbs = 80});
    run(Command::CpuRateLimit, CpuRateRequest{.queue = 7, .cir = 30, .cbs = 40});
    const std::string dashes = std::string(41, '-') + "\r\n";
    EXPECT_THAT(show("rate_limit"),
                AllOf(StartsWith("cpu rate-limit info:\r\n" + dashes +
                                 "cpu port rate-limit:\r\n cir:700 \t cbs:80\r\ncpu cos rate-limit:\r\ncos: 0"),
                      EndsWith("cos: 7  cir:   30      cbs:   40\r\n" + dashes)));

    run(Command::CpuRateLimitEnable, 2U); // any value but 1
    EXPECT_THAT(show("rate_limit"), HasSubstr(" cir:0 \t cbs:0\r\n"));
    EXPECT_EQ(count_of("cir:    0      cbs:    0", show("rate_limit")), 8U);
    EXPECT_EQ(sim::rate_state[sim::unit_count - 1].cpu.get(7), sim::Limit{});
    run(Command::CpuRateLimitEnable, 1U);
    defaults.expect_restored();

    // A queue beyond 7 goes to the chip as KEL gives it.
    run(Command::CpuRateLimit, CpuRateRequest{.queue = 9, .cir = 5, .cbs = 6});
    const int last = sim::unit_count - 1;
    if (GetParam() == std::string_view(family1_board))
        EXPECT_EQ(sim::rate_state[last].cpu.get(9), (sim::Limit{5, 6}));
    else
        EXPECT_EQ(sim::cosq_state[last].bandwidths.get({soc_cpu_port(last), 9}), (sim::Bandwidth{5, 6}));
}

TEST_F(DebugOnBoard, CpuStatisticsShowWhatHappenedSinceTheLastShow)
{
    start(family4_board);
    bring_up({"eth1101"});
    ASSERT_EQ(set(Command::L2cp, no_interface, L2cpRequest{ifindex_of("eth1101"), 0x42, 0, 0, L2cpAction::ToCpu}), 0);
    Frame bpdu = {0x01, 0x80, 0xc2, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 38, 0x42, 0x42, 3};
    const std::optional<int> queue = receive("eth1101", bpdu).cpu_queue;
    ASSERT_TRUE(queue);
    receive("eth1101", bpdu);
    transmit("eth1101", Frame(60, 2));
    transmit("swi_up0", Frame(60, 2), {.flag = static_cast<u32>(TxKind::VlanBroadcast), .usVlan = 1});

    EXPECT_THAT(show("cpu"),
                AllOf(HasSubstr("TX(sw): BC = 1        Bypass = 1        Ether = 0        TX_OK = 2\r\n"
                                "TX(hw): BC = 1        Bypass = 1        Ether = 0       \r\n"),
                      HasSubstr(sim::format("-\r\n %d   \t    2        \t    0        \t    \r\nSum:\t    2 ", *queue)),
                      EndsWith("rx     :\t    2        \ntx_intr:\t    2        \ntx     :\t    2        \n")));
    // The second show: the counts since the first, beside the chip's bypass register and the totals of the driver.
    EXPECT_EQ(show("cpu"), " CPU counters:\r\n" + std::string(68, '-') +
                               "\r\n"
                               "TX(sw): BC = 0        Bypass = 0        Ether = 0        TX_OK = 2\r\n"
                               "TX(hw): BC = 0        Bypass = 1        Ether = 0       \r\n"
                               "\r\n CPU Queue Statistics(hw): \r\n"
                               " Queue\t    Ok\t\t   Drop\t\t    Pkt_type\r\n" +
                               std::string(98, '-') +
                               "\r\n"
                               "Sum:\t    0       \t    0       \r\n"
                               "rx_intr:\t    2        \nrx     :\t    2        \n"
                               "tx_intr:\t    2        \ntx     :\t    2        \n");

    ASSERT_EQ(soc_counter_set(0, sim::cpu_port, SOC_COUNTER_QUEUE_PACKETS, *queue, 0), 0);
    receive("eth1101", bpdu);
    EXPECT_THAT(show("cpu"), HasSubstr("Sum:\t    1  "));
}

std::string sync_debug(const std::string& words)
{
    return debug("show syn-avltree " + words);
}

TEST_F(Debug, OnlyDeviceSyncCanBeSteeredWhileStackSyncIsOff)
{
    EXPECT_THAT(sync_debug("round-up display"), HasSubstr("please enable mac-synchronizing first"));
    EXPECT_THAT(sync_debug("what"), HasSubstr("invalid cmd."));

    bring_up({"eth1101"});
    EXPECT_THAT(sync_debug("syn disable"), HasSubstr("device mac-synchronizing disabled!"));
    EXPECT_FALSE(m_macSyncInfo.device_sync_registered);
    ASSERT_EQ(set(Command::StackMacSync, no_interface, kel_enabled), 0);
    EXPECT_THAT(sync_debug("syn state"), HasSubstr("device syn state disable, stk syn state enable!"));
    EXPECT_THAT(sync_debug("syn enable"), HasSubstr("device mac-synchronizing enabled!"));
    EXPECT_TRUE(m_macSyncInfo.device_sync_registered);
    for (const char* remote : {"count", "mac 0200.0001.0002", "tgid 1", "all"})
        EXPECT_THAT(sync_debug(std::string("remote-entry ") + remote), HasSubstr("unvalid command!")) << remote;
}

TEST_F(Debug, TheSyncQueueAndTheMovesAreLookedUp)
{
    bring_up({"eth1101", "eth1102", "eth1103"});
    ASSERT_EQ(set(Command::StackMacSync, no_interface, kel_enabled), 0);
    announce("eth1101", station(0xab));
    announce("eth1102", station(2));

    const std::pair<const char*, size_t> lookups[] = {{"mac 0200.0001.00ab", 1},
                                                      {"mac 0200000100ac", 0},
                                                      {"port 3", 1},
                                                      {"port 4", 0},
                                                      {"vlan 1", 2},
                                                      {"vlan 2", 0},
                                                      {"vmac 1 mac 0200.0001.0002", 1},
                                                      {"vmac 2 mac 0200.0001.0002", 0}};
    for (const auto& [key, matches] : lookups) {
        const std::string text = sync_debug(std::string("invoke-entry ") + key);
        EXPECT_EQ(count_of(" L2addr: unit=0, vlan=1, ", text), matches) << key;
        EXPECT_EQ(count_of("condition lookup execute over.", text), 2U) << key;
    }
    EXPECT_EQ(sync_debug("invoke-entry port 1"), "");
    EXPECT_THAT(sync_debug("invoke-entry count"), HasSubstr("stack_sync_invoke[0]->count = 2!"));
    EXPECT_THAT(sync_debug("invoke-entry all"),
                HasSubstr("L2addr:vlan=1, port=16777473,tgid=0, MAC=<02:00:00:01:00:ab>"));
    EXPECT_THAT(sync_debug("round-up display"), HasSubstr("drv_invoke_add = 2 "));
    EXPECT_THAT(sync_debug("round-up reset"), HasSubstr("drv_invoke_add = 0 "));

    announce("eth1103", station(2));
    EXPECT_THAT(sync_debug("move-entry count"), HasSubstr("mac_move_entry->count = 1!"));
    EXPECT_THAT(sync_debug("move-entry mac 0200.0001.0002"),
                HasSubstr("vlan=1 mac=<02:00:00:01:00:02> lookup entry success"));
    EXPECT_EQ(count_of("rv=0 mac_move_entry->count = 0!", sync_debug("move-entry free")), 2U);
    EXPECT_EQ(count_of("no find..", sync_debug("move-entry mac 0200.0001.0002")), 2U);
}

TEST(DebugValues, AnIndexBeyondThemIsHarmless)
{
    dax_dbg_set_value(0, 6);
    dax_dbg_set_value(58, 7);
    dax_dbg_set_value(59, 8);
    EXPECT_EQ(std::pair(dax_dbg_get_value(58), dax_dbg_get_value(59)), std::pair(7U, 0U));
}

} // namespace
} // namespace dax::test
