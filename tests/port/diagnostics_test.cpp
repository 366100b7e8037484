#include "sim/sdk/cable.h"
#include "tests/port/port_test.h"

#include <numeric>

namespace dax::test {
namespace {

using Words = std::array<u32, 8>;

constexpr u8 untouched = 0xee;

Words test_cable(Interface port)
{
    Words reply;
    reply.fill(untouched);
    EXPECT_EQ(set(Command::CableDiag, port, reply), 0);
    return reply;
}

void script(std::string_view port, const bcm_port_cable_diag_t& finding)
{
    sim::cable_findings[chip_port(port).unit][chip_port(port).port] = finding;
}

TEST_F(TwoChipSwitch, ACableTestGivesTheDistanceOfAFault)
{
    constexpr auto ok = BCM_CABLE_OK;
    const struct {
        const char* port;
        bcm_port_cable_diag_t finding;
        Words reply;
    } cases[] = {
        {"eth1116", {ok, 4, {ok, ok, BCM_CABLE_OPEN, ok}, {10, 14, 3, 12}}, {14, 14, 5, 14, 1, 1, 2, 1}},
        {"eth1117", {ok, 4, {ok, ok, BCM_CABLE_OPEN, ok}, {10, 14, 3, 12}}, {12, 12, 3, 12, 1, 1, 2, 1}},
        {"eth1101", sim::whole_cable(BCM_CABLE_OPEN, 0), {0, 0, 0, 0, 2, 2, 2, 2}},
        {"eth1101",
         {ok, 4, {BCM_CABLE_SHORT, BCM_CABLE_OPEN_AND_SHORT, BCM_CABLE_CROSSTALK, BCM_CABLE_UNKNOWN}, {0, 0, 7, 0}},
         {2, 2, 9, 2, 3, 5, 6, 4}},
        {"eth1130", {ok, 4, {ok, ok, ok, bcm_cable_state_t{6}}, {8, 8, 9, 1}}, {8, 8, 8, 1, 0, 0, 0, 0}},
    };
    for (const auto& [port, finding, reply] : cases) {
        script(port, finding);
        EXPECT_EQ(test_cable(port), reply) << port;
        EXPECT_EQ(chip_mode(port).mdix, BCM_MDIX_AUTO);
    }
    ASSERT_EQ(set(Command::Mdix, "eth1101", setting<u32>(BCM_MDIX_CROSSED)), 0);
    test_cable("eth1101");
    EXPECT_EQ(chip_mode("eth1101").mdix, BCM_MDIX_CROSSED);
}

TEST_F(TwoChipSwitch, ACableTestThatCannotRunStillSucceeds)
{
    ASSERT_EQ(set(Command::PortDevice, no_interface, RemoteMemberRequest{.member = 2}), 0);
    EXPECT_EQ(test_cable("eth2101"), Words{});
    EXPECT_EQ(test_cable("eth1149"), Words{});
    EXPECT_EQ(set(Command::CableDiag, "swi_up0", Words{}), -1);

    record_of("eth1120").phy_type = PhyType::Bcm54640;
    sim::fail_call("bcm_port_cable_diag", {.status = BCM_CABLE_E_NO_LINK});
    EXPECT_EQ(test_cable("eth1120"), Words{});
    bring_up({"eth1120"});
    EXPECT_EQ(test_cable("eth1120"), (Words{0, 0, 0, 0, 1, 1, 1, 1})) << "this PHY's failure is ignored";

    sim::fail_call("bcm_port_link_status_get");
    EXPECT_EQ(test_cable("eth1101")[0], untouched);
}

TEST_F(OneChipSwitch, TheNoShutModeSparesALiveLink)
{
    const Words sound = {20, 20, 20, 20, 1, 1, 1, 1};
    const Words cut = {7, 7, 7, 7, 2, 2, 2, 2};
    const Words shorted = {5, 5, 5, 5, 3, 3, 3, 3};
    bring_up({"eth1119"});
    script("eth1119", sim::whole_cable(BCM_CABLE_SHORT, 5));
    ASSERT_EQ(set(Command::CableDiagNoShut, no_interface, 1), 0);
    bring_up({"eth1120"});
    sim::advance(10s);
    for (const char* port : {"eth1119", "eth1120"})
        script(port, sim::whole_cable(BCM_CABLE_OPEN, 7));
    EXPECT_EQ(test_cable("eth1119"), shorted) << "from the test as the mode came on";
    EXPECT_EQ(test_cable("eth1120"), sound) << "from the test at link-up";

    cable("eth1120", false);
    EXPECT_EQ(test_cable("eth1120"), cut);
    ASSERT_EQ(set(Command::CableDiagNoShut, no_interface, 2), 0);
    EXPECT_EQ(record_of("eth1120").cable_diag.cable_diag_done, 0U);
    EXPECT_EQ(record_of("eth1120").cable_diag.cableDiagNoShut, 0U);
}

// A test at link-up lets ten checks of the link pass before the next may run, also when the mode is switched on anew.
TEST_F(Switch, TheNoShutModeTestsAtLinkUpTenChecksAfterItsLastTest)
{
    start("cedar");
    const char* const port = "eth1301"; // checked once a second, by the poll alone
    bring_up({port});
    ASSERT_EQ(set(Command::CableDiagNoShut, no_interface, 1), 0);
    const auto tests_at_link_up = [&] {
        cable(port, false);
        sim::advance(1s);
        cable(port, true);
        sim::record_calls();
        sim::advance(1s);
        return !sim::recorded_calls("bcm_port_cable_diag").empty();
    };
    ASSERT_TRUE(tests_at_link_up());
    for (const int checks : {10, 9}) {
        SCOPED_TRACE(checks);
        sim::advance(checks * 1s);
        EXPECT_TRUE(netif_carrier_ok(&device(port)));
        ASSERT_EQ(set(Command::CableDiagNoShut, no_interface, 0), 0);
        ASSERT_EQ(set(Command::CableDiagNoShut, no_interface, 1), 0);
        EXPECT_EQ(tests_at_link_up(), checks == 10);
    }
}

TEST_F(Switch, TheNoShutModeVisitsTheJackOfAnIdleComboPort)
{
    start(fibre_board);
    ASSERT_EQ(set(Command::ComboMedium, "eth1122", ComboMedium::Fibre), 0);
    script("eth1121", sim::whole_cable(BCM_CABLE_SHORT, 4));
    insert("eth1123", "1g");
    sim::set_cage_cable(panel_port("eth1123"), true);
    bring_up({"eth1123"});
    ASSERT_EQ(record_of("eth1123").media, media_fibre);
    sim::record_calls();
    ASSERT_EQ(set(Command::CableDiagNoShut, no_interface, 1), 0);
    // The jack for the test, the cage again for the duplex, and at last what KEL configured.
    std::map<int, std::vector<int64_t>> media_in_use;
    for (const sim::Call& call : sim::recorded_calls("bcm_port_medium_config_set")) {
        if (call.arguments.at(2) == 1)
            media_in_use[static_cast<int>(call.arguments.at(0))].push_back(call.arguments.at(1));
    }
    EXPECT_THAT(media_in_use[chip_port("eth1121").port], ElementsAre(1, 2, 3));
    // Back on the cage, its negotiated duplex is programmed again before the medium is left to the PHY.
    std::vector<std::string> back_on_the_cage;
    bool on_the_cage = false;
    for (const sim::Call& call : sim::recorded_calls("bcm_port")) {
        if (call.unit != chip_port("eth1121").unit || call.arguments.empty() ||
            call.arguments[0] != chip_port("eth1121").port)
            continue;
        if (call.name == "bcm_port_medium_config_set" && call.arguments.at(2) == 1)
            on_the_cage = call.arguments.at(1) == BCM_MEDIUM_FIBRE;
        else if (on_the_cage)
            back_on_the_cage.push_back(call.name);
    }
    EXPECT_THAT(back_on_the_cage, ElementsAre("bcm_port_speed_set", "bcm_port_advert_set", "bcm_port_autoneg_set"));
    EXPECT_THAT(media_in_use[chip_port("eth1123").port], IsEmpty()) << "its cage carries a link";

    const dev_priv_t& idle = record_of("eth1121");
    EXPECT_EQ(idle.cable_diag.cable_diag_result.state[3], PairState::Short);
    EXPECT_EQ(idle.combo_medium, ComboMedium::Auto);
    EXPECT_EQ(chip_mode("eth1121").media_in_use, BCM_MEDIUM_BOTH);
    EXPECT_EQ(record_of("eth1122").cable_diag.cableDiagNoShut, 0U);
}

// Every byte of the modules tells where it lies: it is its offset, and on a QSFP's page 3 a hundred less.
class Modules : public Switch {
protected:
    static constexpr const char* sfp = "eth1101";
    static constexpr const char* qsfp = "eth1103";

    void SetUp() override
    {
        start(card_board);
        for (const char* port : {sfp, qsfp}) {
            sim::set_transceiver(panel_port(port), sim::fitting_transceiver(panel_port(port)));
            std::iota(memory(port).begin(), memory(port).end(), u8{0});
        }
        std::iota(&memory(qsfp)[512], memory(qsfp).end(), u8{28});
        memory(sfp)[0] = 3;
        memory(qsfp)[127] = 0;
        memory(qsfp)[128] = 13;
    }

    static std::array<u8, 640>& memory(std::string_view port) { return cage(port).transceiver->memory; }

    // A reply, built up from the runs of bytes that are expected in it.
    struct Reply {
        Reply() { bytes.fill(untouched); }

        Reply& run(size_t offset, u8 first, size_t count = 1)
        {
            std::iota(&bytes[offset], &bytes[offset + count], first);
            return *this;
        }

        Reply& half(size_t offset, u16 value)
        {
            memcpy(&bytes[offset], &value, sizeof(value));
            return *this;
        }

        alignas(u32) std::array<u8, 256> bytes;
    };

    static auto ask(Command command, const char* port) { return answer_to(command, port, Reply()).bytes; }
};

TEST_F(Modules, AnSfpsPagesArriveUnchanged)
{
    EXPECT_EQ(ask(Command::SfpDiagInfo, sfp), Reply().run(8, 3).half(10, 2).half(16, 1).run(20, 0, 106).bytes);
    EXPECT_EQ(ask(Command::SfpDiagAdditional, sfp), Reply().run(8, 3).run(9, 1, 93).half(102, 1).bytes);

    memory(sfp)[92] = 0x60;
    EXPECT_EQ(answer_to<DigitDiagInfo>(Command::SfpDiagInfo, sfp).calibration, Calibration::Internal);
    memory(sfp)[92] = 0x41;
    EXPECT_EQ(answer_to<DigitDiagInfo>(Command::SfpDiagInfo, sfp).calibration, Calibration::External);
    memory(sfp)[0] = 11;
    memory(sfp)[92] = 0x21; // without monitoring
    EXPECT_EQ(ask(Command::SfpDiagInfo, sfp), Reply().run(8, 11).half(16, 2).bytes);
    memory(sfp)[0] = 4;
    EXPECT_EQ(ask(Command::SfpDiagInfo, sfp), Reply().run(8, 0).bytes);
    EXPECT_EQ(ask(Command::SfpDiagAdditional, sfp), Reply().bytes);

    for (const Command command : {Command::SfpDiagInfo, Command::SfpDiagAdditional, Command::SfpDiagVerify}) {
        EXPECT_EQ(ask(command, "eth1102"), Reply().bytes);
        EXPECT_EQ(ask(command, "swi_up0"), Reply().bytes);
    }
}

TEST_F(Modules, AQsfpArrivesWholeOrAsTheSfpOfOneLane)
{
    const Reply heading = Reply().half(10, 1).half(16, 1);
    EXPECT_EQ(ask(Command::SfpDiagInfo, qsfp),
              Reply(heading).run(8, 13).run(168, 22, 36).run(204, 28, 24).run(228, 76, 24).bytes);
    EXPECT_EQ(memory(qsfp)[127], 0);
    Reply identity;
    identity.run(9, 129, 14)
        .run(28, 148, 16)
        .run(64, 184, 2)
        .run(68, 186, 2)
        .run(76, 196, 16)
        .run(104, 143, 5)
        .run(114, 188, 2);
    EXPECT_EQ(ask(Command::SfpDiagAdditional, qsfp), identity.run(8, 13).bytes);

    record_of(qsfp).split_mode = SplitMode::Lane;
    record_of(qsfp).swi_port = 6;
    Reply lane_2 = heading;
    lane_2.run(8, 3).run(20, 28, 8).run(28, 44, 8).run(36, 84, 8).run(44, 92, 8).run(52, 76, 8);
    lane_2.run(116, 22, 2).run(118, 26, 2).run(120, 44, 2).run(122, 52, 2).run(124, 36, 2);
    EXPECT_EQ(ask(Command::SfpDiagInfo, qsfp), lane_2.bytes);
    EXPECT_EQ(ask(Command::SfpDiagAdditional, qsfp), identity.run(8, 3).bytes);
}

TEST_F(Modules, AnyFailedReadFailsTheRequestAndLeavesPage0)
{
    const std::tuple<Command, const char*, int> cases[] = {
        {Command::SfpDiagInfo, sfp, 3},        {Command::SfpDiagInfo, qsfp, 4},  {Command::SfpDiagAdditional, sfp, 3},
        {Command::SfpDiagAdditional, qsfp, 1}, {Command::SfpDiagVerify, sfp, 2},
    };
    for (const auto& [command, port, reads] : cases) {
        for (int read = 0; read < reads; ++read) {
            sim::fail_call("hal_port_sfp_read", {.skip = read, .times = 1});
            EXPECT_EQ(get(command, port, Reply()), -1) << port << " read " << read;
            EXPECT_EQ(memory(qsfp)[127], 0);
        }
    }
    sim::fail_call("hal_port_sfp_write", {.skip = 1, .times = 1});
    EXPECT_EQ(get(Command::SfpDiagInfo, qsfp, Reply()), -1) << "page 3 was not selected";
}

TEST_F(Modules, OnlyTheMakersAndTheListedPartsAreQualified)
{
    const std::tuple<const char*, const char*, u32> cases[] = {
        {"DAX NETWORKS", "SFP-10G-D", 1},  {"DAX NETWORKS", "0123456789ABCDED", 1},
        {"DAX NETWORKS", "SFP-D-X", 2},    {"DAX NETWORKS", "", 2},
        {"DAX NETWORKS 2", "SFP-D", 2},    {"", "", 2},
        {"EXAMPLE OPTICS", "EO-100FX", 1}, {"EXAMPLE OPTICS", "EO-40GSR-4", 1},
        {"EXAMPLE OPTICS", "EO-40G", 2},   {"EXAMPLE OPTICS", "SFP-10G-D", 2},
        {"DAX NETWORKS", "EO-1GSX", 2},
    };
    for (const auto& [vendor, part, answer] : cases) {
        sim::put_text(std::span(memory(sfp)).subspan(20), vendor);
        sim::put_text(std::span(memory(sfp)).subspan(40), part);
        EXPECT_EQ(answer_to(Command::SfpDiagVerify, sfp), answer) << vendor << ' ' << part;
    }
}

TEST_F(Modules, TheDumpPrintsEachPage)
{
    const auto dump = [](const char* port, u32 page) {
        EXPECT_EQ(bcm_dax_sfp_info_show(device(port), ModulePage{page}), 0);
        std::string text = sim::take_console();
        for (size_t level = 0; (level = text.find("<6>", level)) != text.npos;)
            text.erase(level, 3);
        std::erase(text, '\r');
        return text;
    };
    EXPECT_THAT(dump(sfp, 0), testing::AllOf(HasSubstr("[A0 reg 0~94]:\n03 \n01 02 03 04 05 06 07 08 09 0a \n0b"),
                                             testing::EndsWith("5a \n5b 5c 5d ")));
    EXPECT_THAT(dump(sfp, 1), HasSubstr("[A2 reg 0~128]:\n00 \n01"));
    memory(qsfp)[127] = 3;
    const std::string page_3 = dump(qsfp, 3);
    EXPECT_THAT(page_3, HasSubstr("[A2 reg 0~96]:\n1c \n1d"));
    EXPECT_EQ(std::ranges::count(page_3.substr(page_3.find(":\n")), ' '), 96) << "bytes shown";
    EXPECT_THAT(dump(qsfp, 2), HasSubstr("[A0 reg 128~256]:\n0d \n81"));
    EXPECT_THAT(dump(qsfp, 1), HasSubstr("[A2 reg 0~128]:\n00 \n00"));
    EXPECT_THAT(dump(sfp, 5), HasSubstr("slot:1,port:1,show type error"));
    EXPECT_THAT(dump("eth1102", 0), HasSubstr("slot:1,port:2 sfp not exist or active"));

    cage(sfp).transceiver = sim::make_transceiver("1g-copper");
    cage(sfp).transmitter_disabled = false;
    sim::record_calls();
    EXPECT_THAT(dump(sfp, 4), testing::AllOf(HasSubstr("0x00: 0x1140   \n0x01: 0x0149   0x02"),
                                             testing::EndsWith("\n0x1f: 0x0000   ")));
    EXPECT_EQ(sim::recorded_calls("hal_port_copper_phy_read").size(), 94U) << "registers read";
}

} // namespace
} // namespace dax::test
