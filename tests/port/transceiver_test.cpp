#include "bcm_dax/port/transceiver.h"
#include "common/config.h"
#include "sim/kel/interface.h"
#include "sim/kernel/files.h"
#include "tests/port/port_test.h"

#include <numeric>

namespace dax::test {
namespace {

using Transceivers = Switch;

struct Fit {
    const char* name;
    const char* board;
    const char* port;
    const char* kind;
    SfpKind seen_as;
    u32 abilities;
    u32 cage_abilities;           // what KEL is told that the cage can take, whatever module it holds
    std::vector<u32> media_event; // MAU type, default speed, default duplex, back to default
    u32 interface;
    SpeedCode link_speed;
    bool direct_attach = false;
};

const Fit fits[] = {
    {"Fibre100M", fibre_board, "eth1101", "100m", SfpKind::Fibre, 0x122, 0x37, {18, 3, 3, 0}, 4, SpeedCode::M100},
    {"Fibre1G", fibre_board, "eth1101", "1g", SfpKind::Fibre, 0x332, 0x37, {22, 1, 1, 1}, 4, SpeedCode::G1},
    {"Copper100M",
     fibre_board,
     "eth1101",
     "100m-copper",
     SfpKind::Copper,
     0x122,
     0x37,
     {16, 3, 3, 0},
     4,
     SpeedCode::M100},
    {"Copper1G", fibre_board, "eth1101", "1g-copper", SfpKind::Copper, 0x222, 0x37, {30, 4, 3, 0}, 4, SpeedCode::G1},
    {"CopperAuto",
     fibre_board,
     "eth1101",
     "1g-copper-auto",
     SfpKind::CopperAuto,
     0x332,
     0x37,
     {30, 1, 1, 0},
     4,
     SpeedCode::G1},
    {"Fibre1GIn10G", fibre_board, "eth1125", "1g", SfpKind::Fibre, 0x232, 0x3c, {22, 1, 1, 0}, 10, SpeedCode::G1},
    {"Fibre100MOnACard", "cedar", "eth1401", "100m", SfpKind::Fibre, 0x122, 0, {18, 3, 3, 1}, 4, SpeedCode::M100},
    {"Fibre10G", fibre_board, "eth1125", "10g", SfpKind::Fibre, 0x422, 0x3c, {31, 5, 3, 1}, 10, SpeedCode::G10},
    {"Cable10G",
     card_board,
     "eth1301",
     "10g-dac",
     SfpKind::Copper,
     0x422,
     0x08,
     {31, 5, 3, 0},
     13,
     SpeedCode::G10,
     true},
    {"Fibre40G", card_board, "eth1103", "40g", SfpKind::Fibre, 0x822, 0x40, {38, 6, 3, 1}, 15, SpeedCode::G40ReadBack},
    {"Cable40G",
     card_board,
     "eth1103",
     "40g-dac",
     SfpKind::Fibre,
     0x822,
     0x40,
     {38, 6, 3, 0},
     14,
     SpeedCode::G40ReadBack,
     true},
};

class Module : public Switch, public testing::WithParamInterface<Fit> {};

TEST_P(Module, IsRecognisedCarriesALinkAndIsForgotten)
{
    const Fit& fit = GetParam();
    const std::string port = fit.port;
    start(fit.board);
    ASSERT_EQ(set(Command::PortActive, port), 0);
    const if_media_t empty = medium_of(port);
    EXPECT_EQ(answer_to(Command::SfpAbility, port), fit.cage_abilities);

    insert(port, fit.kind);
    const std::vector<u32> words = sim::events(KEL_HW_EVENT_PORT_MEDIA).at(0).words();
    EXPECT_EQ(std::vector(words.begin() + 2, words.end()), fit.media_event);
    EXPECT_THAT(take_events(), ElementsAre(port + " media", port + " inserted"));
    const if_media_t& medium = medium_of(port);
    EXPECT_EQ(medium.IF_SFP_type, fit.seen_as);
    EXPECT_EQ(medium.IF_CUR_FEATURE, fit.abilities);
    EXPECT_EQ(medium.IF_INTF_TYPE, fit.interface);
    // A direct-attach cable needs the port's settings applied again, in and out.
    EXPECT_EQ(medium.IF_APPLY_PENDING, empty.IF_APPLY_PENDING || fit.direct_attach);

    // KEL answers the event with the defaults.
    ASSERT_EQ(set(Command::Speed, port, setting(medium.IF_SPEED_DEFAULT)), 0);
    ASSERT_EQ(set(Command::Duplex, port, setting(medium.IF_DUPLEX_DEFAULT)), 0);
    bring_up({port});
    EXPECT_TRUE(netif_carrier_ok(&device(port)));
    EXPECT_EQ(medium.IF_LINK_SPEED, fit.link_speed);
    const u32 pending_while_up = medium.IF_APPLY_PENDING;

    sim::set_transceiver(panel_port(port), std::nullopt);
    sim::advance(2s);
    EXPECT_THAT(take_events(), testing::IsSupersetOf({port + " media", port + " removed", port + " down"}));
    EXPECT_EQ(record_of(port).sfp.dac, 0U);
    EXPECT_EQ(medium.IF_APPLY_PENDING, pending_while_up || fit.direct_attach);
    EXPECT_EQ(std::tuple(medium.mau, medium.IF_CUR_FEATURE, medium.IF_SPEED_DEFAULT, medium.IF_INTF_TYPE),
              std::tuple(empty.mau, empty.IF_CUR_FEATURE, empty.IF_SPEED_DEFAULT, empty.IF_INTF_TYPE));
}

INSTANTIATE_TEST_SUITE_P(Each, Module, testing::ValuesIn(fits), [](const auto& test) { return test.param.name; });

TEST_F(Transceivers, AModuleIsAcceptedOnTheFifthCheckAndItsRemovalReportedBeforeTheLink)
{
    start(fibre_board);
    ASSERT_EQ(set(Command::Shutdown, "eth1101", 0U), 0);
    cable("eth1101", true);
    sim::set_transceiver(panel_port("eth1101"), sim::make_transceiver("1g"));
    sim::advance(4500ms);
    EXPECT_THAT(take_events(), IsEmpty());
    sim::advance(1s);
    EXPECT_THAT(take_events(), ElementsAre("eth1101 media", "eth1101 inserted"));
    sim::advance(1s);
    EXPECT_THAT(take_events(), ElementsAre("eth1101 up"));

    sim::set_transceiver(panel_port("eth1101"), std::nullopt);
    sim::settle();
    EXPECT_THAT(take_events(), ElementsAre("eth1101 media", "eth1101 removed", "eth1101 down"));
}

TEST_F(Transceivers, QueriesReadTheCageItself)
{
    start(card_board);
    const auto status_of = [](Interface port) {
        return std::array{answer_to(Command::SfpPresence, port), answer_to(Command::SfpLos, port),
                          answer_to(Command::SfpTxFault, port), answer_to(Command::SfpType, port)};
    };
    for (const char* port : {"eth1101", "eth1302"}) {
        EXPECT_THAT(status_of(port), ElementsAre(1, 2, 1, 1));
        sim::set_transceiver(panel_port(port), sim::make_transceiver("10g"));
        cable(port, true);
        cage(port).transceiver->transmitter_fault = true;
        EXPECT_THAT(status_of(port), ElementsAre(2, 1, 2, 2));
    }
    sim::set_transceiver(panel_port("eth1103"), sim::make_transceiver("40g"));
    cage("eth1103").transceiver->memory[127] = 3;
    EXPECT_THAT(status_of("eth1103"), ElementsAre(2, 2, 1, 5));
    EXPECT_THAT(status_of("eth1401"), ElementsAre(1, 1, 1, 1));
    EXPECT_THAT(status_of(sim::create_vlan_interface(1)), ElementsAre(1, 1, 1, 0));
    EXPECT_EQ(get(Command::SfpPresence), -1);

    log_everything();
    sim::fail_call("hal_scard_sfp_exist_get");
    EXPECT_EQ(answer_to(Command::SfpPresence, "eth1302"), 1U);
    EXPECT_THAT(sim::take_console(), HasSubstr("eth1302(slot 3, port 2): 9555 read failed"));

    // A line that cannot be read is not asserted.
    cable("eth1101", false);
    for (const char* line : {"hal_sfp_exist_get", "hal_sfp_rxlos_get", "hal_scard_rxlos_get", "hal_sfp_txfault_get",
                             "hal_scard_sfp_txfault_get"})
        sim::fail_call(line);
    for (const char* port : {"eth1101", "eth1302"})
        EXPECT_THAT(status_of(port), ElementsAre(1, 1, 1, 1)) << port;
    sim::clear_faults();

    const std::pair<const char*, u32> abilities[] = {
        {"eth1101", 0x3c}, {"eth1103", 0x40}, {"eth1301", 0x08}, {"eth1401", 0}, {"eth1501", 0x34}};
    for (const auto& [port, expected] : abilities)
        EXPECT_EQ(answer_to(Command::SfpAbility, port), expected) << port;
}

TEST_F(Transceivers, A10GModuleIsRewrittenOnlyWithBothPasswordsAndNeverLogsThem)
{
    start(fibre_board);
    log_everything();
    sim::Transceiver locked = sim::make_transceiver("10g");
    locked.password = 0x7a5b3c1d;
    locked.memory[93] = 0xc1;
    locked.memory[64] = 0x11; // the first byte that the check code covers

    sim::write_file(dax_config_file, "sfp_open_password=7a5b3c1d\n");
    sim::record_calls();
    insert("eth1125", locked);
    EXPECT_THAT(sim::recorded_calls("hal_port_sfp_write"), IsEmpty());

    sim::write_file(dax_config_file, "sfp_open_password=7a5b3c1d\nsfp_close_password=0\n");
    insert("eth1126", "10g");
    EXPECT_THAT(sim::recorded_calls("hal_port_sfp_write"), IsEmpty());
    insert("eth1127", locked);
    const sim::Transceiver& rewritten = *cage("eth1127").transceiver;
    EXPECT_EQ(rewritten.memory[93], 0x81) << "only the soft transmitter-disable option goes";
    EXPECT_EQ(rewritten.memory[95], std::accumulate(&rewritten.memory[64], &rewritten.memory[95], u8{0}));
    EXPECT_FALSE(rewritten.unlocked);
    EXPECT_THAT(sim::take_console(), Not(HasSubstr("7a5b3c1d")));
    EXPECT_EQ(record_of("eth1127").link_delay.LINK_DELAY_CFG, 2U);
}

TEST_F(Transceivers, AQsfpHasItsInterruptsMaskedAndALaneOfItIsA10GPort)
{
    start(card_board);
    record_of("eth1103").split_mode = SplitMode::Lane;
    insert("eth1103", "40g");
    const auto& memory = cage("eth1103").transceiver->memory;
    EXPECT_THAT(std::vector(&memory[100], &memory[105]), ElementsAre(0xf0, 0xff, 0xff, 0xff, 0xff));
    EXPECT_THAT(std::vector(&memory[3 * 128 + 242], &memory[3 * 128 + 246]), testing::Each(0xff));
    EXPECT_EQ(memory[127], 0);
    EXPECT_EQ(record_of("eth1103").sfp.IF_SFP_SPEED, 10000);
    EXPECT_EQ(answer_to(Command::SfpType, "eth1103"), 2U);
}

TEST_F(Transceivers, ACopperModulesPhyFollowsSpeedAndShutdown)
{
    start(fibre_board);
    insert("eth1101", "1g-copper-auto");
    const auto& phy = *cage("eth1101").transceiver->phy;
    const auto offer = [&] { return std::pair<int, int>(phy[4], phy[9]); };
    // The module's PHY registers as they are read (r) and written (w), since `record_calls`.
    const auto accesses = [] {
        std::vector<std::string> steps;
        for (const sim::Call& call : sim::recorded_calls("hal_port_copper_phy_"))
            steps.push_back((call.name.ends_with("read") ? "r" : "w") + std::to_string(call.arguments.at(2)));
        return steps;
    };

    ASSERT_EQ(set(Command::Speed, "eth1101", setting(SpeedCode::M100)), 0);
    EXPECT_EQ(offer(), std::pair(0x180, 0));
    EXPECT_TRUE(cage("eth1101").transceiver->is_powered_down());
    EXPECT_TRUE(chip_mode("eth1101").sgmii);

    bring_up({"eth1101"});
    EXPECT_TRUE(netif_carrier_ok(&device("eth1101")));
    sim::record_calls();
    ASSERT_EQ(set(Command::Speed, "eth1101", setting(SpeedCode::G1)), 0);
    EXPECT_EQ(offer(), std::pair(0, 0x300));
    EXPECT_THAT(accesses(), ElementsAre("w27", "r9", "r4", "w9", "w4", "w0"));
    EXPECT_EQ(phy[0], 0x1140) << "negotiation restarted, the reset done";
    EXPECT_EQ(phy[27], 0x9084);
    ASSERT_EQ(set(Command::Speed, "eth1101", setting(SpeedCode::Auto)), 0);
    EXPECT_EQ(offer(), std::pair(0x1e0, 0x300));
    // Only the module's PHY offers 10M; a speed that it has no offer for leaves both registers.
    ASSERT_EQ(com_dax_sfp_speed_set(device("eth1101"), 10), 0);
    EXPECT_EQ(offer(), std::pair(0x60, 0));
    sim::record_calls();
    ASSERT_EQ(com_dax_sfp_speed_set(device("eth1101"), 10000), 0);
    EXPECT_EQ(offer(), std::pair(0x60, 0));
    EXPECT_THAT(accesses(), ElementsAre("w27", "r9", "r4", "w0"));

    ASSERT_EQ(set(Command::Shutdown, "eth1101", 1U), 0);
    EXPECT_TRUE(cage("eth1101").transceiver->is_powered_down());
    EXPECT_EQ(phy[0], 0x1940);
    EXPECT_FALSE(cage("eth1101").transmitter_disabled);
}

// Behind the PHY of these polled cages the module alone sets the cable's speed: the chip side negotiates.
TEST_F(Transceivers, BehindAPolledCageACopperModuleAloneSetsTheSpeed)
{
    start("birch_gf_4c");
    insert("eth1101", "1g-copper-auto");
    ASSERT_EQ(set(Command::Speed, "eth1101", setting(SpeedCode::M100)), 0);
    EXPECT_EQ((*cage("eth1101").transceiver->phy)[4], 0x180) << "the module offers 100M only";
    EXPECT_TRUE(chip_mode("eth1101").autoneg);
}

// A PHY that reports any ability above the low nine status bits can negotiate.
TEST_F(Transceivers, ACopperModuleNegotiatesIfItsPhyHasAnAbilityAboveTheLowBits)
{
    start(fibre_board);
    for (const auto& [status, kind] :
         {std::pair<u16, SfpKind>(0x01ff, SfpKind::Copper), {0x0200, SfpKind::CopperAuto}}) {
        sim::Transceiver module = sim::make_transceiver("1g-copper");
        (*module.phy)[1] = status;
        insert("eth1101", module);
        EXPECT_EQ(medium_of("eth1101").IF_SFP_type, kind) << std::hex << status;
        sim::set_transceiver(panel_port("eth1101"), std::nullopt);
        sim::advance(2s);
    }
}

// The EEPROM's bit rate, in 100 MBd; 0 is a module that does not say.
TEST_F(Transceivers, TheBitRateGivesTheModulesSpeed)
{
    start(fibre_board);
    for (const auto& [rate, speed] : {std::pair<u8, int>(9, 100), {10, 1000}, {0, 1000}, {99, 1000}, {100, 10000}}) {
        sim::Transceiver module = sim::make_transceiver("1g");
        module.memory[12] = rate;
        insert("eth1125", module);
        EXPECT_EQ(record_of("eth1125").sfp.IF_SFP_SPEED, speed) << int{rate};
        sim::set_transceiver(panel_port("eth1125"), std::nullopt);
        sim::advance(2s);
    }
}

TEST_F(Transceivers, APortTypeOverridesTheEeprom)
{
    start(fibre_board);
    ASSERT_EQ(set(Command::PortType, "eth1101", 18U), 0);
    EXPECT_THAT(take_events(), IsEmpty());
    insert("eth1101", "1g");
    EXPECT_EQ(medium_of("eth1101").mau, MauType::Base100FxFull);

    // The chip runs at the type's default at once: 0 is the port's highest speed.
    const std::tuple<u32, u32, u32, u32, int, bool> types[] = {
        {0, 22, 1, 1, 0, true}, {18, 18, 3, 3, 100, false}, {77, 0, 0, 0, 1000, false}};
    for (const auto& [type, mau, speed, duplex, chip_speed, negotiates] : types) {
        sim::clear_events();
        ASSERT_EQ(set(Command::PortType, "eth1101", type), 0);
        EXPECT_THAT(sim::events(KEL_HW_EVENT_PORT_TYPE).at(0).words(),
                    ElementsAre(ifindex_of("eth1101"), 0, mau, speed, duplex, 0));
        EXPECT_EQ(std::pair(chip_mode("eth1101").speed, chip_mode("eth1101").autoneg),
                  std::pair(chip_speed, negotiates))
            << type;
    }
    EXPECT_THAT(sim::take_console(), HasSubstr("port type err!"));
    ASSERT_EQ(set(Command::ComboMedium, "eth1121", ComboMedium::Copper), 0);
    EXPECT_EQ(set(Command::PortType, "eth1121", 18U), -1);
}

TEST_F(Transceivers, A1GModuleWithLightButNoLinkTries100MInTurn)
{
    start(fibre_board);
    insert("eth1101", "1g");
    const auto speed_after = [](int checks) {
        for (int check = 0; check < checks; ++check)
            com_port_sfp_auto_speed_set(device("eth1101"), SfpSignal::Received, false);
        return sim::running_mode(0, chip_port("eth1101").port).speed;
    };
    EXPECT_EQ(speed_after(30), 1000);
    EXPECT_EQ(speed_after(1), 100);
    EXPECT_FALSE(chip_mode("eth1101").autoneg) << "100M is forced, at full duplex";
    EXPECT_EQ(speed_after(30), 1000);
    EXPECT_TRUE(chip_mode("eth1101").autoneg);
    EXPECT_EQ(speed_after(30), 100);
    record_of("eth1101").sfp.LOS_STATUS = 1;
    com_port_sfp_auto_speed_set(device("eth1101"), SfpSignal::Lost, false);
    EXPECT_EQ(speed_after(0), 1000);
}

TEST_F(Transceivers, MauQueriesTellCagesFromJacks)
{
    start(fibre_board);
    insert("eth1102", "1g");
    const auto mau = [](Interface port, u32 index) {
        const MauQuery<u32> query = {.index = index};
        return std::array{answer_to(Command::MauStatus, port, query).result,
                          answer_to(Command::MauConnectorStatus, port, query).result,
                          answer_to(Command::MauConnectorType, port, query).result};
    };
    EXPECT_THAT(mau("eth1101", 0), ElementsAre(2, 2, 2));
    EXPECT_THAT(mau("eth1102", 0), ElementsAre(1, 3, 2));
    EXPECT_THAT(mau("eth1121", 0), ElementsAre(2, 2, 2));
    EXPECT_THAT(mau("eth1121", 1), ElementsAre(2, 3, 1));
    EXPECT_THAT(mau("eth1121", 2), ElementsAre(2, 2, 1));
    EXPECT_EQ(get(Command::MauStatus, "cpu0", MauQuery<u32>{}), -1);
    EXPECT_EQ(get(Command::MauConnectorStatus, "cpu0", MauQuery<u32>{}), 0);
    EXPECT_EQ(get(Command::MauConnectorStatus, no_interface, MauQuery<u32>{}), -1);
}

TEST_F(Transceivers, TheChipSideMauTableNarrowsATsceCage)
{
    start(card_board);
    if_media_t& medium = current_medium(record_of("eth1101"));
    medium.IF_FEATURE = ~0U;
    medium.IF_SFP_type = SfpKind::CopperAuto;
    bcm_port_mau_type_set(device("eth1101"), 1000);
    EXPECT_EQ(medium.IF_CUR_FEATURE, 0x272U);
}

} // namespace
} // namespace dax::test
