// The board tables, against the simulated hardware that they describe.
#include "bcm_dax/core/board_data.h"
#include "bcm_dax/core/internal.h"
#include "sim/sdk/link.h"
#include "sim/sdk/soc.h"
#include "tests/support/fixture.h"

namespace dax::test {
namespace {

sim::Connector connector_of(const PortDesc& port)
{
    if (port.medium == PortMedium::Combo)
        return sim::Connector::Combo;
    return port.is_sfp ? sim::Connector::Cage : sim::Connector::Copper;
}

void expect_ports_match_the_panel()
{
    size_t valid_rows = 0;
    for (const u32 slot : slots()) {
        for (u32 row = 1; const PortDesc* port = port_desc_of(slot, row); ++row)
            valid_rows += port->valid;
    }
    EXPECT_EQ(valid_rows, sim::board().model.ports.size());

    for (const sim::PanelPort& wired : sim::board().model.ports) {
        const std::string name = sim::format("eth1%u%02u", wired.slot, wired.number);
        const PortDesc* port = port_desc_of(wired.slot, wired.number);
        ASSERT_NE(port, nullptr) << name;
        EXPECT_EQ(std::tuple(port->unit, port->chip_port, port->max_speed, connector_of(*port)),
                  std::tuple(wired.unit, wired.chip_port, wired.speed, wired.connector))
            << name;
        EXPECT_NE(sim::find_device(name), nullptr) << name;
    }
}

void expect_links_match_the_chips()
{
    const DaxInfo& info = *dax_get();
    ASSERT_EQ(info.mod_port_map_count, 2 * sim::board().model.links.size());
    for (u32 i = 0; i < info.mod_port_map_count; ++i) {
        const ModPortMap& route = info.mod_port_map[i];
        EXPECT_EQ(sim::chip_link_peer(route.unit, route.chip_port).value().unit, route.peer_chip);
        EXPECT_TRUE(sim::is_stacking_port(info.higig_desc[i + 1].unit, info.higig_desc[i + 1].chip_port));
    }
    std::set<std::pair<int, int>> phy_ports;
    for (const ExternalPhy& phy : external_phys()) {
        for (const ChipPort& port : std::span(phy.ports).first(phy.port_count)) {
            EXPECT_TRUE(sim::port_exists(port.unit, port.port));
            EXPECT_TRUE(phy_ports.emplace(port.unit, port.port).second)
                << port.unit << '/' << port.port << " belongs to two PHYs";
        }
    }
    // Interrupts are enabled on the PHYs' own ports only.
    for (int unit = 0; unit < sim::unit_count; ++unit) {
        for (const auto& [port, enabled] : sim::link_state[unit].phy_interrupt_enabled)
            EXPECT_TRUE(!enabled || phy_ports.contains({unit, port})) << unit << '/' << port;
    }
}

// The pre-setting flag is word 17 of a port row; word 14 is copied into the record for KEL.
void expect_pre_settings_flagged()
{
    using Words = std::array<u32, sizeof(PortDesc) / sizeof(u32)>;
    for (const PortPreCfg* row = dax_get()->portpre_cfg; row && row->panel_port != portpre_end; ++row) {
        const PortDesc* port = port_desc_of(main_slot, row->panel_port);
        ASSERT_NE(port, nullptr) << row->panel_port;
        EXPECT_EQ(std::bit_cast<Words>(*port)[17], 1U) << row->panel_port;
        EXPECT_EQ(record_of(sim::format("eth11%02u", row->panel_port)).portpre, 1U) << row->panel_port;
    }
    for (const u32 slot : slots()) {
        for (u32 row = 1; const PortDesc* port = port_desc_of(slot, row); ++row)
            EXPECT_EQ(std::bit_cast<Words>(*port)[14], 0U) << slot << '/' << row;
    }
}

// The factory's VLAN chain joins the main board's ports in pairs, up to the last of them.
void expect_chain_over_the_main_ports()
{
    const u32 ports = card_of_slot(main_slot)->port_count;
    const VlanChainRow* row = dax_get()->ic_desc->vlan_chain;
    ASSERT_NE(row, nullptr);
    u32 pairs = 0;
    for (; row->vlan != 0; ++row, ++pairs) {
        EXPECT_EQ(std::tuple(row->slot_a, row->port_a, row->slot_b, row->port_b),
                  std::tuple(main_slot, 2 * pairs + 1, main_slot, 2 * pairs + 2));
    }
    EXPECT_EQ(pairs, ports / 2);
}

class EveryBoard : public Switch, public testing::WithParamInterface<std::string> {};

TEST_P(EveryBoard, LoadsWithTablesThatMatchItsHardware)
{
    static const std::map<std::string, u32> families = {{"alder", 3}, {"birch", 4}, {"ebony", 1},
                                                        {"cedar", 1}, {"hazel", 2}, {"larch", 4}};
    const std::string family = GetParam().substr(0, 5);

    sim::start_box(GetParam());
    sim::advance(2s);
    EXPECT_THAT(sim::take_console(), Not(testing::ContainsRegex("FAIL|ERR|error")));

    EXPECT_EQ(static_cast<u32>(bcm_dax_switch_name_cmp()), families.at(family));
    EXPECT_EQ(dax_switch_num_get(), sim::unit_count);
    EXPECT_EQ(sys_info.stack_support, !GetParam().ends_with("4ge"));
    EXPECT_EQ(sys_info.uplink_speed, GetParam().ends_with("4ge") ? 1000U : 10000U);
    EXPECT_EQ(dax_get()->test_led != nullptr, family == "hazel" || family == "larch");
    EXPECT_EQ(sim::board_callbacks().led_dataram_flag_set != nullptr, family == "hazel");
    expect_ports_match_the_panel();
    expect_links_match_the_chips();
    expect_pre_settings_flagged();
    expect_chain_over_the_main_ports();
}

INSTANTIATE_TEST_SUITE_P(, EveryBoard, testing::ValuesIn(board_names()), [](const auto& test) { return test.param; });

using Boards = Switch;

TEST_F(Boards, AreAllSimulated)
{
    EXPECT_EQ(board_variants().size(), sim::board_models().size());
}

// A manager tells the products by their sysObjectID; only the two codes of the larch board share theirs.
TEST_F(Boards, HaveTheirOwnProductIds)
{
    std::map<u32, u32> type_of_arc;
    std::map<u32, u32> arc_of_type;
    for (const BoardVariant& board : board_variants()) {
        const auto [known, added] = type_of_arc.emplace(board.product_arc, board.type);
        EXPECT_TRUE(added || (known->second == BSP_LARCH && board.type == BSP_LARCH_DC)) << board.product_arc;
        arc_of_type[board.type] = board.product_arc;
    }
    EXPECT_EQ(arc_of_type.at(BSP_LARCH), arc_of_type.at(BSP_LARCH_DC));
}

TEST_F(Boards, ChipNamesMatchWhole)
{
    EXPECT_EQ(chip_family_of("BCM56134_B1"), ChipFamily::Bcm56334);
    for (const char* name : {"BCM56334", "BCM5334X_A0", ""})
        EXPECT_EQ(chip_family_of(name), ChipFamily::Unknown) << name;
}

TEST_F(Boards, ACardChangesItsSlotsLedsAndPhy)
{
    start("larch");
    EXPECT_EQ(card_of_slot(2)->kind, MOD_GE_X8);
    EXPECT_EQ(card_of_slot(4)->kind, slot_empty);
    EXPECT_EQ(external_phys()[0].phy_type, PhyType::Bcm54640);
    EXPECT_EQ(external_phys()[2].phy_type, PhyType::Bcm54680);
    EXPECT_EQ(sim::soc(1).led_data.at(98 + 3), 3);

    ASSERT_EQ(dax_get()->card_info_get(4, MOD_GE_X8), 0);
    EXPECT_EQ(sim::take_console(), "bcm_card_info_get, slot 4\n");
    EXPECT_EQ(port_desc_of(4, 1)->chip_port, 13);
    EXPECT_EQ(external_phys()[2].phy_type, PhyType::Bcm54640);

    // A smaller card leaves nothing of the one before it.
    dax_get()->card_info_get(4, MOD_GE_UPLINK);
    EXPECT_EQ(port_desc_of(4, 1)->chip_port, 10);
    EXPECT_FALSE(port_desc_of(4, 3)->valid);
}

TEST_F(Boards, TheRedundancyCardHasItsOwnSlotMapWithoutLeds)
{
    start("hazel_g");
    std::array<u8, 512>& leds = dax_get()->ic_desc->led[0].data;
    leds.fill(0);
    ASSERT_EQ(dax_get()->card_info_get(4, MOD_REDUNDANCY), 0);
    EXPECT_TRUE(port_desc_of(4, 1)->valid);
    EXPECT_FALSE(port_desc_of(4, 2)->valid);
    EXPECT_THAT(leds, testing::Each(0));
    ASSERT_EQ(dax_get()->card_info_get(4, MOD_XGF_X8), 0);
    EXPECT_THAT(leds, Not(testing::Each(0)));
}

TEST_F(Boards, UnknownCardsAndSlotsChangeNothing)
{
    start("cedar");
    for (const u32 card_type : {0x12345678U, u32{MOD_REDUNDANCY}})
        dax_get()->card_info_get(3, card_type);
    for (const u32 slot : {0U, 1U, 9U, ~0U})
        dax_get()->card_info_get(slot, MOD_QSFP_X2);
    expect_ports_match_the_panel();

    for (const auto& [slot, row] : {std::pair{0, 1}, {9, 1}, {1, 0}, {1, 5}, {8, 2}})
        EXPECT_EQ(port_desc_of(slot, row), nullptr) << slot << '/' << row;
}

TEST_F(Boards, TheLedFlagHasThreeValues)
{
    start("hazel_g");
    EXPECT_EQ(sim::board_callbacks().led_dataram_flag_set(2), 0);
    EXPECT_EQ(sim::board_callbacks().led_dataram_flag_set(3), -1);
    EXPECT_THAT(sim::soc(0).pci_registers, ElementsAre(testing::Pair(0x1d80, 2)));
}

} // namespace
} // namespace dax::test
