// The simulated hardware: how each board's panel is wired to its chips.
#include "sim/kel/board.h"

#include <algorithm>

namespace sim {
namespace {

struct PortKind {
    int speed;
    Connector connector;
    const char* phy_name;
};

constexpr PortKind copper_100m{100, Connector::Copper, "BCM52681E"};
constexpr PortKind copper_1g{1000, Connector::Copper, "BCM54680"};
constexpr PortKind copper_1g_quad{1000, Connector::Copper, "BCM54640E"};
constexpr PortKind combo_1g{1000, Connector::Combo, "BCM54640E"};
constexpr PortKind cage_100m{100, Connector::Cage, "65LP"};
constexpr PortKind cage_1g{1000, Connector::Cage, "65LP"};
constexpr PortKind cage_1g_quad{1000, Connector::Cage, "BCM54640E"};
constexpr PortKind cage_1g_serdes{1000, Connector::Cage, "SERDES"};
constexpr PortKind cage_10g{10000, Connector::Cage, "SERDES"};
constexpr PortKind cage_10g_8727{10000, Connector::Cage, "BCM8727"};
constexpr PortKind cage_10g_tsce{10000, Connector::Cage, "TSCE"};
constexpr PortKind cage_40g{40000, Connector::Cage, "TSCE"};

constexpr u32 main_slot = 1;
// Sub-card slots are numbered on from the main board's slot, so a slot index of 0 in a sub-card
// call means slot 2.
constexpr u32 first_scard_slot = 2;

// Neighbouring panel ports of one kind.
struct PortRun {
    PortKind kind;
    int count;
    int unit;
    int first_chip_port;
    int step = 1;
};

// Numbers the ports from 1 across all the runs of one call. The count restarts with the next call,
// so a slot's ports have to be added together, or two of them would share a number. In a run that
// starts at chip port 26 with a step of 1, the second port lands on chip port 27.
void add_ports(BoardModel& model, u32 slot, std::initializer_list<PortRun> runs)
{
    u32 number = 1;
    for (const PortRun& run : runs) {
        for (int i = 0; i < run.count; ++i)
            model.ports.push_back({slot, number++, run.unit, run.first_chip_port + i * run.step, run.kind.speed,
                                   run.kind.connector, run.kind.phy_name});
    }
}

void add_card(BoardModel& model, u32 slot, u32 type, const PortRun& ports)
{
    // A board without cards keeps 0 here, which the cage code takes to mean that no slot belongs
    // to a sub-card.
    model.first_scard_slot = first_scard_slot;
    model.cards[slot] = type;
    add_ports(model, slot, {ports});
}

BoardModel main_board(const char* name, u32 type, std::vector<std::string> chips, std::initializer_list<PortRun> ports)
{
    BoardModel model;
    model.name = name;
    model.type = type;
    model.chips = std::move(chips);
    // The name decides both flags: birch_g_4c_pwr gets PoE, while birch_g_4ge and birch_gf_4ge
    // lose layer 3. Renaming a board can therefore change what it is able to do.
    model.poe = model.name.ends_with("_pwr");
    model.layer3 = !model.name.ends_with("_4ge");
    // Each pair holds the port on unit 0, then the one on unit 1: chip port 26 of unit 0 faces 28
    // of unit 1, and 27 faces 29. The panel ports of a two-chip board have to keep off these.
    if (model.chips.size() == 2)
        model.links = {{{26, 28}}, {{27, 29}}};
    add_ports(model, main_slot, ports);
    return model;
}

BoardModel birch(const char* name, u32 type, const char* chip, PortKind access, PortKind uplink)
{
    return main_board(name, type, {chip}, {{access, 24, 0, 2}, {uplink, 4, 0, 26}});
}

// Panel ports 1 to 24 are on unit 0 and 25 to 48 on unit 1, both at chip ports 2 to 25. The
// uplinks cross over: 49 and 50 are ports 26 and 27 of unit 1, 51 and 52 are ports 28 and 29 of
// unit 0. That leaves each chip its other pair for the links.
BoardModel ebony(const char* name, u32 type, const char* chip, PortKind access, PortKind uplink)
{
    return main_board(name, type, {chip, chip},
                      {{access, 24, 0, 2}, {access, 24, 1, 2}, {uplink, 2, 1, 26}, {uplink, 2, 0, 28}});
}

BoardModel cedar()
{
    BoardModel model =
        main_board("cedar", BSP_CEDAR, {"BCM56134_B0"}, {{cage_10g, 2, 0, 26}, {copper_1g_quad, 2, 0, 28}});
    // Slots may have gaps: 5 is empty on this board, so it gets neither an entry in the card map
    // nor ports.
    add_card(model, 2, MOD_GE_X8, {copper_1g_quad, 4, 0, 2});
    add_card(model, 3, MOD_FE, {copper_100m, 4, 0, 6});
    add_card(model, 4, MOD_FEF_SINGLE_MODE, {cage_100m, 4, 0, 10});
    add_card(model, 6, MOD_COMBO_UPLINK, {combo_1g, 2, 0, 18});
    return model;
}

BoardModel hazel(const char* name, u32 type)
{
    BoardModel model = main_board(name, type, {"BCM56860_A0"}, {{cage_10g_tsce, 2, 0, 26}, {cage_40g, 2, 0, 28}});
    add_card(model, 2, MOD_QSFP_X2, {cage_40g, 2, 0, 2});
    add_card(model, 3, MOD_XGF_X8, {cage_10g_tsce, 4, 0, 6});
    // This card is wired backwards: its ports 1 to 4 are chip ports 13, 12, 11 and 10.
    add_card(model, 4, MOD_GE_X8, {copper_1g_quad, 4, 0, 13, -1});
    add_card(model, 5, MOD_GEF_X8, {cage_1g, 4, 0, 14});
    if (type == BSP_HAZEL_G_ST)
        add_card(model, 8, MOD_REDUNDANCY, {cage_1g, 1, 0, 1});
    return model;
}

BoardModel larch(const char* name, u32 type)
{
    BoardModel model =
        main_board(name, type, {"BCM56150_A0", "BCM56150_A0"}, {{cage_10g, 2, 1, 26}, {cage_10g, 2, 0, 28}});
    // Ports 1 to 4 run down from chip port 5 to 2, so this card and the next fill ports 2 to 9 of
    // unit 0 without overlapping. The card in slot 5 can start at 2 again because it is on unit 1.
    add_card(model, 2, MOD_GE_X8, {copper_1g_quad, 4, 0, 5, -1});
    add_card(model, 3, MOD_GEF_X8, {cage_1g, 4, 0, 6});
    add_card(model, 5, MOD_XGF_X8, {cage_10g_tsce, 4, 1, 2});
    return model;
}

} // namespace

const std::vector<BoardModel>& board_models()
{
    // Built on the first call and constant from then on, so pointers into it, such as those from
    // find_board_model(), stay valid.
    static const std::vector<BoardModel> models = {
        main_board("alder_gf_4c", BSP_ALDER_GF_4C, {"BCM53346_A0"},
                   {{cage_1g, 20, 0, 2}, {combo_1g, 4, 0, 22}, {cage_10g, 4, 0, 26}}),
        birch("birch_gf_4c", BSP_BIRCH_GF_4C, "BCM56150_A0", cage_1g_serdes, cage_10g),
        birch("birch_gf_4ge", BSP_BIRCH_GF_4GE, "BCM53344_A0", cage_1g, combo_1g),
        birch("birch_g_4c", BSP_BIRCH_G_4C, "BCM56150_A0", copper_1g, cage_10g_8727),
        birch("birch_g_4ge", BSP_BIRCH_G_4GE, "BCM53344_A0", copper_1g, cage_1g_quad),
        birch("birch_g_4c_pwr", BSP_BIRCH_G_4C_PWR, "BCM56151_A0", copper_1g, cage_10g_8727),
        ebony("ebony_g_4c", BSP_EBONY_G_4C, "BCM56334_B1", copper_1g, cage_10g_8727),
        ebony("ebony_gf_4c", BSP_EBONY_GF_4C, "BCM56334_B0", cage_1g, cage_10g),
        ebony("ebony_g_4c_pwr", BSP_EBONY_G_4C_PWR, "BCM56334_B1", copper_1g, cage_10g_8727),
        cedar(),
        hazel("hazel_g", BSP_HAZEL_G),
        hazel("hazel_g_st", BSP_HAZEL_G_ST),
        larch("larch", BSP_LARCH),
        larch("larch_dc", BSP_LARCH_DC),
    };
    return models;
}

const BoardModel* find_board_model(std::string_view name)
{
    const auto& models = board_models();
    const auto found =
        std::find_if(models.begin(), models.end(), [&](const BoardModel& model) { return model.name == name; });
    return found == models.end() ? nullptr : &*found;
}

} // namespace sim
