// Sample data for every board and sub-card, expanded into the tables at compile time.
#include "bcm_dax/core/board_data.h"

#include "kel/board.h"

namespace dax {
namespace {

// ---- Ports

constexpr u32 update_always = update_by_interrupt | update_by_poll;

// Leaves unit, chip port and panel port at 0; port_table() fills them in. A combo port counts as
// SFP too, since the test is for anything but copper.
constexpr PortDesc port_kind(PortMedium medium, s32 speed, PhyType phy, u32 update_mode = update_always)
{
    PortDesc port{};
    port.valid = 1;
    port.medium = medium;
    port.max_speed = speed;
    port.is_sfp = medium != PortMedium::Copper;
    port.phy_type = phy;
    port.update_mode = update_mode;
    return port;
}

// Works on its own copy, so deriving cage_10g_stacking leaves cage_10g as it was. The member
// pointer limits it to u32 columns.
constexpr PortDesc with(PortDesc port, u32 PortDesc::*column, u32 value)
{
    port.*column = value;
    return port;
}

// Updated by polling alone, unlike the other copper kinds here, which keep the default of
// interrupt and poll.
constexpr PortDesc copper_100m = port_kind(PortMedium::Copper, 100, PhyType::Bcm52681, update_by_poll);
constexpr PortDesc copper_1g = port_kind(PortMedium::Copper, 1000, PhyType::Bcm54680);
constexpr PortDesc copper_1g_quad = port_kind(PortMedium::Copper, 1000, PhyType::Bcm54640);
constexpr PortDesc combo_1g = port_kind(PortMedium::Combo, 1000, PhyType::Bcm54640);
constexpr PortDesc cage_100m = port_kind(PortMedium::Fibre, 100, PhyType::Serdes65lp);
constexpr PortDesc cage_1g = port_kind(PortMedium::Fibre, 1000, PhyType::Serdes65lp);
constexpr PortDesc cage_1g_polled = port_kind(PortMedium::Fibre, 1000, PhyType::Type13, update_by_poll);
constexpr PortDesc cage_1g_uplink = with(port_kind(PortMedium::Fibre, 1000, PhyType::Bcm54640), &PortDesc::phy_flag, 1);
constexpr PortDesc cage_10g =
    with(port_kind(PortMedium::Fibre, 10000, PhyType::Type11), &PortDesc::phy_presetting, 0x7c00);
constexpr PortDesc cage_10g_stacking = with(cage_10g, &PortDesc::portpre, 1);
constexpr PortDesc cage_10g_8727 = with(port_kind(PortMedium::Fibre, 10000, PhyType::Bcm8727), &PortDesc::portpre, 1);
constexpr PortDesc cage_10g_tsce = port_kind(PortMedium::Fibre, 10000, PhyType::Tsce);
constexpr PortDesc cage_40g = with(port_kind(PortMedium::Fibre, 40000, PhyType::Tsce), &PortDesc::port_control, 4);

// Neighbouring panel ports of one kind, on neighbouring chip ports.
struct PortRun {
    // A run repeats this kind count times and raises the chip port by one per panel port. Card
    // templates leave unit and chip port at their defaults, because wire_port() sets both for the
    // lanes it wires.
    PortDesc kind;
    s32 count;
    s32 unit = 0;
    s32 first_chip_port = 0;
};

// One row more than there are ports, so that panel port n is row n and row 0 stays empty.
template<u32 Count>
using PortTable = std::array<PortDesc, Count + 1>;

// Lays the runs one after another from row 1. {access, 24, 0, 2} followed by {uplink, 4, 0, 26}
// puts chip ports 2 to 25 in rows 1 to 24 and 26 to 29 in rows 25 to 28. Rows that no run reaches
// stay zero, with valid at 0. Runs longer than the table would stop the compilation of a constexpr
// table.
template<u32 Count>
constexpr PortTable<Count> port_table(std::initializer_list<PortRun> runs)
{
    PortTable<Count> table{};
    u32 row = 1;
    for (const PortRun& run : runs) {
        for (s32 i = 0; i < run.count; ++i, ++row) {
            table[row] = run.kind;
            table[row].unit = run.unit;
            table[row].chip_port = run.first_chip_port + i;
            table[row].panel_port = row;
            table[row].panel_index = row;
        }
    }
    return table;
}

// Every chip has its access ports from 2 to 25 and its fast ports from 26 to 29.
constexpr PortTable<28> one_chip_ports(const PortDesc& access, const PortDesc& uplink)
{
    return port_table<28>({{access, 24, 0, 2}, {uplink, 4, 0, 26}});
}

// Of each chip's fast ports two are uplinks and two lead to the other chip.
constexpr PortTable<52> two_chip_ports(const PortDesc& access, const PortDesc& uplink)
{
    // Rows 1 to 24 are on chip 0 and 25 to 48 on chip 1. The uplinks follow in the opposite order:
    // 49 and 50 are ports 26 and 27 of chip 1, 51 and 52 are ports 28 and 29 of chip 0. The four
    // fast ports left out here are the ones in higig_ports and must stay out of the panel.
    return port_table<52>({{access, 24, 0, 2}, {access, 24, 1, 2}, {uplink, 2, 1, 26}, {uplink, 2, 0, 28}});
}

// The last four access ports, panel 21 to 24 on chip ports 22 to 25, are combo ports, so
// one_chip_ports() does not fit.
constexpr auto alder_gf_4c_ports = port_table<28>({{cage_1g, 20, 0, 2}, {combo_1g, 4, 0, 22}, {cage_10g, 4, 0, 26}});
constexpr auto birch_gf_4c_ports = one_chip_ports(cage_1g_polled, cage_10g_stacking);
constexpr auto birch_gf_4ge_ports = one_chip_ports(cage_1g, combo_1g);
constexpr auto birch_g_4c_ports = one_chip_ports(copper_1g, cage_10g_8727);
constexpr auto birch_g_4ge_ports = one_chip_ports(copper_1g, cage_1g_uplink);
constexpr auto ebony_g_4c_ports = two_chip_ports(copper_1g, cage_10g_8727);
constexpr auto ebony_gf_4c_ports = two_chip_ports(cage_1g, cage_10g_stacking);
constexpr auto hazel_ports = port_table<4>({{cage_10g_tsce, 2, 0, 26}, {cage_40g, 2, 0, 28}});
// The same uplinks as in two_chip_ports(), without access ports, since those sit on the sub-cards.
// Chip 0 keeps 26 and 27, and chip 1 keeps 28 and 29, for the link between them.
constexpr auto larch_ports = port_table<4>({{cage_10g, 2, 1, 26}, {cage_10g, 2, 0, 28}});
// Four ports of different kinds, each a run of one. The last has update mode 0, so neither
// interrupt nor poll is set for it.
constexpr auto cedar_ports = port_table<4>({
    {port_kind(PortMedium::Fibre, 10000, PhyType::Type8), 1, 0, 26},
    {port_kind(PortMedium::Fibre, 10000, PhyType::Type15, update_by_poll), 1, 0, 27},
    {port_kind(PortMedium::Copper, 1000, PhyType::Bcm54640, update_by_interrupt), 1, 0, 28},
    {port_kind(PortMedium::Copper, 1000, PhyType::Bcm54640, 0), 1, 0, 29},
});
constexpr auto aspen_ports = one_chip_ports(copper_100m, combo_1g);
constexpr auto rowan_ports = one_chip_ports(cage_100m, port_kind(PortMedium::Fibre, 1000, PhyType::Xgxs16g));

// ---- The links between two chips, and stacking ports

constexpr s32 higig_speed = 13000;
constexpr u32 encap_higig2 = 4;

// Row 0 is empty, as in the port tables. The links use ports 26 and 27 of chip 0 and ports 28 and
// 29 of chip 1, the ones that two_chip_ports() leaves free.
constexpr std::array<HigigDesc, higig_rows + 1> higig_ports = {{
    {},
    {1, 0, 26, higig_speed, encap_higig2},
    {1, 0, 27, higig_speed, encap_higig2},
    {1, 1, 28, higig_speed, encap_higig2},
    {1, 1, 29, higig_speed, encap_higig2},
}};
constexpr ModPortMap chip_links[] = {{0, 1, 26}, {0, 1, 27}, {1, 0, 28}, {1, 0, 29}};

// The port numbers are the uplinks' panel ports, 25 to 28 here and 49 to 52 for ebony_portpre. The
// table is passed on as a bare pointer, so the portpre_end row must stay last.
constexpr PortPreCfg birch_portpre[] = {
    {25, 0x5, 0x9}, {26, 0x5, 0x9}, {27, 0x6, 0xa}, {28, 0x6, 0xa}, {portpre_end, 0, 0}};
constexpr PortPreCfg ebony_portpre[] = {
    {49, 0x5, 0x9}, {50, 0x5, 0x9}, {51, 0x6, 0xa}, {52, 0x6, 0xa}, {portpre_end, 0, 0}};

// ---- External PHYs

constexpr ExternalPhy phy(PhyType type, s32 port_count, s32 unit, s32 first_chip_port)
{
    // Entries beyond port_count stay zero.
    ExternalPhy row{type, port_count, {}};
    for (s32 i = 0; i < port_count; ++i)
        row.ports[static_cast<u32>(i)] = {unit, first_chip_port + i};
    return row;
}

constexpr ExternalPhy octal_phy(s32 unit, s32 first_chip_port)
{
    return phy(PhyType::Bcm54680, 8, unit, first_chip_port);
}

// The empty last row ends the list, as the board stores a pointer without a count. This holds for
// each PHY table below as well.
constexpr ExternalPhy birch_gf_4ge_phys[] = {phy(PhyType::Bcm54640, 4, 0, 26), {}};
// Three octal PHYs from chip ports 2, 10 and 18 cover the 24 access ports 2 to 25, and the quad
// PHY covers uplinks 26 to 29. The chip ports must agree with birch_g_4ge_ports.
constexpr ExternalPhy birch_g_4ge_phys[] = {
    octal_phy(0, 2), octal_phy(0, 10), octal_phy(0, 18), phy(PhyType::Bcm54640, 4, 0, 26), {},
};
constexpr ExternalPhy birch_g_4c_phys[] = {
    octal_phy(0, 2),
    octal_phy(0, 10),
    octal_phy(0, 18),
    phy(PhyType::Bcm8727, 2, 0, 26),
    phy(PhyType::Bcm8727, 2, 0, 28),
    {},
};
// Follows the panel order of two_chip_ports(): the uplink PHYs are on ports 26 and 27 of chip 1
// and on ports 28 and 29 of chip 0.
constexpr ExternalPhy ebony_g_4c_phys[] = {
    octal_phy(0, 2),
    octal_phy(0, 10),
    octal_phy(0, 18),
    octal_phy(1, 2),
    octal_phy(1, 10),
    octal_phy(1, 18),
    phy(PhyType::Bcm8727, 2, 1, 26),
    phy(PhyType::Bcm8727, 2, 0, 28),
    {},
};
constexpr ExternalPhy cedar_phys[] = {phy(PhyType::Bcm54640, 2, 0, 28), {}};

// One row per slot, whose type follows the card.
constinit ExternalPhy larch_phys[] = {
    phy(PhyType::Bcm54680, 4, 0, 2), phy(PhyType::Bcm54680, 4, 0, 6), phy(PhyType::Bcm54680, 4, 0, 10),
    phy(PhyType::Bcm54680, 4, 1, 2), phy(PhyType::Bcm54680, 4, 1, 6), {},
};

// ---- Sub-card slots

struct SlotRun {
    s32 unit;
    s32 first_chip_port;
    // Four lanes make a full slot; one_chip_slots() overrides this for its last slot.
    u32 lanes = 4;
};

enum class Leds { None, PerPort };

// The first run describes first_card_slot, the next run the slot behind it, and so on, so the
// order of the runs is the order of the slots. With PerPort, {0, 6} gives lanes on chip ports 6 to
// 9 whose LED indexes are also 6 to 9. With None the index is 0, and wire_port() leaves the LED
// data alone. Lanes that no run sets keep chip port 0, the mark for not connected.
constexpr SlotMap slot_map(Leds leds, std::initializer_list<SlotRun> runs)
{
    SlotMap map{};
    u32 slot = first_card_slot;
    for (const SlotRun& run : runs) {
        for (u32 lane = 0; lane < run.lanes; ++lane) {
            const s32 port = run.first_chip_port + static_cast<s32>(lane);
            map[slot][lane] = {run.unit, port, leds == Leds::PerPort ? static_cast<u32>(port) : 0};
        }
        ++slot;
    }
    return map;
}

// The quad PHY of the 1G downlink card is mounted the other way round.
constexpr SlotMap mirrored(SlotMap map)
{
    for (SlotInfo& lanes : map) {
        // Slots without a last lane are skipped. Reversing the single-lane slot would move its
        // port from lane 0 to the end, where bcm_card_info_get() would not wire it. Whole lanes
        // are swapped, so LED indexes travel with their ports: 2, 3, 4, 5 becomes 5, 4, 3, 2.
        if (lanes.back().chip_port != 0)
            std::reverse(lanes.begin(), lanes.end());
    }
    return map;
}

// Six full slots take the access ports 2 to 25, and a seventh has one lane on chip port 1. With
// the main board this makes the slot_count of 8 that cedar and hazel use.
constexpr SlotMap one_chip_slots(Leds leds)
{
    return slot_map(leds, {{0, 2}, {0, 6}, {0, 10}, {0, 14}, {0, 18}, {0, 22}, {0, 1, 1}});
}

constexpr SlotMap cedar_slots = one_chip_slots(Leds::None);
constexpr SlotMap hazel_slots = one_chip_slots(Leds::PerPort);
constexpr SlotMap hazel_ge_slots = mirrored(hazel_slots);
// The same chip ports as hazel_slots but without LED indexes, so a redundancy card does not change
// the LED map.
constexpr SlotMap hazel_redundancy_slots = one_chip_slots(Leds::None);
// Five slots, three on chip 0 with ports 2 to 13 and two on chip 1 with ports 2 to 9. The rows of
// larch_phys have the same units and first ports in the same order; change both together.
constexpr SlotMap larch_slots = slot_map(Leds::PerPort, {{0, 2}, {0, 6}, {0, 10}, {1, 2}, {1, 6}});
constexpr SlotMap larch_ge_slots = mirrored(larch_slots);

// The other maps stay null. MOD_GE_X8 therefore uses slot_info, and a redundancy card does not
// replace the slot's port rows.
constexpr Backplane cedar_backplane{.slot_info = &cedar_slots};
constexpr Backplane hazel_backplane{.slot_info = &hazel_slots,
                                    .ge_downlink_slot_info = &hazel_ge_slots,
                                    .redundancy_slot_info = &hazel_redundancy_slots};
// slot_phys is the table that larch() also passes as ex_phy_info, so a PHY type changed for a card
// is seen through both pointers. That is why larch_phys is not constexpr.
constexpr Backplane larch_backplane{
    .slot_info = &larch_slots, .ge_downlink_slot_info = &larch_ge_slots, .slot_phys = larch_phys};

// KEL numbers the main board's ports first and then the lanes of the slots.
constexpr LosInfo los_lines(std::span<const PortDesc> main_ports, const SlotMap& slots)
{
    LosInfo los{};
    const auto add = [&los](s32 unit, s32 chip_port) {
        // Counted first, so line n is in row n and row 0 stays empty, while the stored number
        // starts at 0. On hazel the four main ports get numbers 0 to 3 in rows 1 to 4, and the
        // first slot's chip port 2 gets number 4 in row 5.
        ++los.count;
        los.lines[los.count] = {unit, chip_port, los.count - 1};
    };
    for (const PortDesc& port : main_ports.subspan(1))
        add(port.unit, port.chip_port);
    for (const SlotInfo& lanes : slots) {
        for (const SlotLane& lane : lanes) {
            // Skips unconnected lanes, which take no number. Counting them would shift the numbers
            // of the lines behind them.
            if (lane.chip_port != 0)
                add(lane.unit, lane.chip_port);
        }
    }
    return los;
}

// Uses the plain slot map, not the mirrored one, so the numbering does not depend on the card in
// the slot.
constexpr LosInfo hazel_los = los_lines(hazel_ports, hazel_slots);
constexpr LosInfo larch_los = los_lines(larch_ports, larch_slots);

struct CardTemplate {
    u32 card_type;
    PortTable<4> ports;
};

// Rows give the kind and number of a card's ports. Unit and chip port depend on the slot and come
// from wire_port(). A card with two ports leaves rows 3 and 4 with valid at 0.
constexpr CardTemplate card_templates[] = {
    {MOD_GE_UPLINK, port_table<4>({{copper_1g_quad, 2}})}, {MOD_GE_X8, port_table<4>({{copper_1g_quad, 4}})},
    {MOD_XGF_X8, port_table<4>({{cage_10g_tsce, 4}})},     {MOD_GEF_X8, port_table<4>({{cage_1g, 4}})},
    {MOD_FE, port_table<4>({{copper_100m, 4}})},           {MOD_FEF_SINGLE_MODE, port_table<4>({{cage_100m, 4}})},
    {MOD_FEF_MULTI_MODE, port_table<4>({{cage_100m, 4}})}, {MOD_GE_X2, port_table<4>({{copper_1g, 2}})},
    {MOD_COMBO_UPLINK, port_table<4>({{combo_1g, 2}})},    {MOD_QSFP_X2, port_table<4>({{cage_40g, 2}})},
    {MOD_REDUNDANCY, port_table<4>({{cage_1g, 1}})},
};

// ---- Chips

constexpr const char* fibre_properties[] = {
    "pbmp_xport_xe=0x3c000000",
    "xgxs_rx_lane_map=0x3210",
    nullptr,
};
constexpr const char* copper_properties[] = {
    "pbmp_xport_xe=0x3c000000", "port_phy_addr_ge0=0x01",  "phy_port_primary_and_offset_ge9=0x0a01",
    "port_phy_addr_xe0=0x28",   "xgxs_rx_lane_map=0x3210", nullptr,
};
// Bits 26 and 27 are set, the uplinks of the second chip; its ports 28 and 29 lead to the first
// chip. The masks with 0x3c000000 cover ports 26 to 29.
constexpr const char* second_chip_properties[] = {
    "pbmp_xport_xe=0x0c000000",
    "port_phy_addr_xe0=0x2a",
    "xgxs_rx_lane_map=0x0123",
    nullptr,
};
constexpr const char* slow_uplink_properties[] = {
    "pbmp_xport_xe=0x3c000000", "port_phy_addr_xe0=0x19",  "phy_sgmii_autoneg_xe0=1",   "port_phy_cpu_mdio_xe0=1",
    "serdes_automedium_xe0=0",  "serdes_fiber_pref_xe0=0", "serdes_sgmii_master_xe0=0", nullptr,
};
constexpr const char* fast_ethernet_properties[] = {
    "pbmp_xport_xe=0x0c000000",
    "port_phy_addr_fe0=0x01",
    "phy_port_primary_and_offset_fe0=0x0200",
    nullptr,
};

// Sub-cards write their chip ports into the data. The program is a placeholder.
constexpr LedBlock sample_led_block{1, {0x02, 0x00, 0x28, 0x3a, 0x38}, {}};
// One block per chip, shared by the chip descriptions that do not name another. It must be
// writable, since wire_port() stores chip ports in the data of the block it reaches through
// ic_desc.
constinit std::array<LedBlock, max_units> led_blocks = {sample_led_block, sample_led_block};
constinit std::array<LedBlock, max_units> no_led_blocks{};

// Ports 1 and 2 share the first VLAN, 3 and 4 the next; cables join 2 to 3, 4 to 5 and so on.
template<u32 PortCount>
constexpr auto vlan_chain = [] {
    constexpr u32 first_vlan = 101;
    // One row more than there are pairs, which stays zero. For 28 ports, row 0 is VLAN 101 with
    // ports 1 and 2, row 13 is VLAN 114 with ports 27 and 28, and row 14 is empty.
    std::array<VlanChainRow, PortCount / 2 + 1> rows{};
    for (u32 pair = 0; pair < PortCount / 2; ++pair)
        rows[pair] = {first_vlan + pair, main_slot, 2 * pair + 1, main_slot, 2 * pair + 2};
    return rows;
}();

constexpr char chain_diagram[] = "  @1  2--3  4--5  ...  last@";

// Derives the per-chip entries from the port table, so a chip gets a name and properties when at
// least one port names its unit. A board with two chips needs no extra argument: unit 0 takes the
// given properties, unit 1 second_chip_properties. The result keeps pointers to its arguments and
// to vlan_chain, which have static storage.
template<std::size_t Rows>
constexpr ChipDesc chips(const char* name, const std::array<PortDesc, Rows>& ports, const char* const* properties,
                         LedBlock* led = led_blocks.data())
{
    constexpr u32 port_count = Rows - 1;
    ChipDesc desc{};
    desc.family = chip_family_of(name);
    desc.led = led;
    desc.vlan_chain = vlan_chain<port_count>.data();
    // The drawing shows a long chain, so boards with four main ports go without one.
    desc.diagram = port_count > 4 ? chain_diagram : nullptr;
    for (const PortDesc& port : std::span(ports).subspan(1)) {
        const auto unit = static_cast<u32>(port.unit);
        desc.chip_name[unit] = name;
        desc.properties[unit] = unit == 0 ? properties : second_chip_properties;
        // phy_name is indexed by chip port, not panel port. On ebony_g_4c, panel port 25 fills
        // entry 2 of unit 1.
        if (port.phy_type == PhyType::Bcm54680)
            desc.phy_name[unit][static_cast<u32>(port.chip_port)] = "BCM54680";
    }
    return desc;
}

constexpr ChipDesc alder_gf_4c_chips = chips("BCM53346_A0", alder_gf_4c_ports, fibre_properties, no_led_blocks.data());
constexpr ChipDesc birch_gf_4c_chips = chips("BCM56150_A0", birch_gf_4c_ports, fibre_properties);
constexpr ChipDesc birch_gf_4ge_chips = chips("BCM5334X", birch_gf_4ge_ports, slow_uplink_properties);
constexpr ChipDesc birch_g_4c_chips = chips("BCM56150_A0", birch_g_4c_ports, copper_properties);
constexpr ChipDesc birch_g_4ge_chips = chips("BCM53344_A0", birch_g_4ge_ports, slow_uplink_properties);
// Shares the port table of birch_g_4c and differs in the chip name.
constexpr ChipDesc birch_g_4c_pwr_chips = chips("BCM56151_A0", birch_g_4c_ports, copper_properties);
constexpr ChipDesc ebony_g_4c_chips = chips("BCM56334_B1", ebony_g_4c_ports, copper_properties);
constexpr ChipDesc ebony_gf_4c_chips = chips("BCM56334_B0", ebony_gf_4c_ports, fibre_properties);
constexpr ChipDesc cedar_chips = chips("BCM56134_B0", cedar_ports, fast_ethernet_properties);
constexpr ChipDesc hazel_chips = chips("BCM56860_A0", hazel_ports, fibre_properties);
constexpr ChipDesc larch_chips = chips("BCM56150_A0", larch_ports, fibre_properties);
constexpr ChipDesc aspen_chips = chips("BCM56134_B1", aspen_ports, fast_ethernet_properties);
constexpr ChipDesc rowan_chips = chips("BCM56134_B1", rowan_ports, fast_ethernet_properties);

// ---- Boards

constexpr BoardVariant one_chip(u32 type, u32 product_arc, std::span<const PortDesc> ports, const ChipDesc& ic_desc,
                                const ExternalPhy* phys = nullptr, const PortPreCfg* portpre = nullptr)
{
    // Members not named here take the defaults of BoardVariant, and the helpers below change them
    // on a copy. ports and ic_desc are kept by reference, so they must be objects with static
    // storage.
    return {.type = type,
            .product_arc = product_arc,
            .main_ports = ports,
            .ic_desc = &ic_desc,
            .ex_phy_info = phys,
            .portpre_cfg = portpre};
}

// select_tables() copies both values, so the speed replaces the 10G that bcm_board_init() stores
// first.
constexpr BoardVariant with_1g_uplinks(BoardVariant board)
{
    board.stacks = false;
    board.uplink_speed = 1000;
    return board;
}

// The two link tables belong to the chip count: they describe the same four cables, and a board
// with one chip must not have them.
constexpr BoardVariant with_second_chip(BoardVariant board)
{
    board.switch_num = 2;
    board.higig_desc = higig_ports.data();
    board.mod_port_map = chip_links;
    return board;
}

constexpr BoardVariant cedar(u32 type, u32 product_arc)
{
    BoardVariant board = one_chip(type, product_arc, cedar_ports, cedar_chips, cedar_phys);
    board.slot_count = 8;
    board.backplane = &cedar_backplane;
    board.banner = "\r\n -------is cedar board!!!--------------\r\n";
    return board;
}

constexpr BoardVariant hazel(u32 type, u32 product_arc)
{
    BoardVariant board = one_chip(type, product_arc, hazel_ports, hazel_chips);
    board.slot_count = 8;
    board.los_info = &hazel_los;
    board.backplane = &hazel_backplane;
    board.has_led_test = true;
    // Makes bcm_board_init() install the callback that sets the flag register. Among the boards in
    // this table, hazel's alone have it.
    board.has_led_dataram_flag = true;
    return board;
}

// Slot 0 is the control board, which has no ports.
constexpr BoardVariant larch(u32 type, u32 product_arc)
{
    BoardVariant board = with_second_chip(one_chip(type, product_arc, larch_ports, larch_chips, larch_phys));
    board.first_slot = 0;
    // Control board, main board and the five card slots of larch_slots.
    board.slot_count = 7;
    board.los_info = &larch_los;
    board.backplane = &larch_backplane;
    board.has_led_test = true;
    board.banner = "\r\n -------is larch board!!!--------------\r\n";
    return board;
}

// variant_of() returns the first row with a matching type, so types must be unique. The second
// number may repeat, as for the two larch boards.
constexpr BoardVariant boards[] = {
    one_chip(BSP_ALDER_GF_4C, 101, alder_gf_4c_ports, alder_gf_4c_chips),
    one_chip(BSP_BIRCH_GF_4C, 111, birch_gf_4c_ports, birch_gf_4c_chips, nullptr, birch_portpre),
    with_1g_uplinks(one_chip(BSP_BIRCH_GF_4GE, 112, birch_gf_4ge_ports, birch_gf_4ge_chips, birch_gf_4ge_phys)),
    one_chip(BSP_BIRCH_G_4C, 113, birch_g_4c_ports, birch_g_4c_chips, birch_g_4c_phys, birch_portpre),
    with_1g_uplinks(one_chip(BSP_BIRCH_G_4GE, 114, birch_g_4ge_ports, birch_g_4ge_chips, birch_g_4ge_phys)),
    one_chip(BSP_BIRCH_G_4C_PWR, 115, birch_g_4c_ports, birch_g_4c_pwr_chips, birch_g_4c_phys),
    with_second_chip(one_chip(BSP_EBONY_G_4C, 201, ebony_g_4c_ports, ebony_g_4c_chips, ebony_g_4c_phys, ebony_portpre)),
    with_second_chip(one_chip(BSP_EBONY_GF_4C, 202, ebony_gf_4c_ports, ebony_gf_4c_chips, nullptr, ebony_portpre)),
    with_second_chip(one_chip(BSP_EBONY_G_4C_PWR, 203, ebony_g_4c_ports, ebony_g_4c_chips, ebony_g_4c_phys)),
    cedar(BSP_CEDAR, 301),
    hazel(BSP_HAZEL_G, 401),
    hazel(BSP_HAZEL_G_ST, 402),
    larch(BSP_LARCH, 501),
    larch(BSP_LARCH_DC, 501),
};

} // namespace

// Not part of boards, so variant_of() does not find it. The PHY table of birch_gf_4ge fits because
// the uplinks are on the same chip ports, 26 to 29.
constexpr BoardVariant aspen_board = with_1g_uplinks(one_chip(0, 601, aspen_ports, aspen_chips, birch_gf_4ge_phys));
constexpr BoardVariant rowan_board = with_1g_uplinks(one_chip(0, 701, rowan_ports, rowan_chips));

std::span<const BoardVariant> board_variants()
{
    return boards;
}

// The span points into the constant table and stays valid. For that, the loop variable must remain
// a reference; a copy would be gone on return. It includes the empty row 0, so copying it to the
// start of a slot's table keeps port n in row n. An unknown type gives an empty span, on which
// copy_template() changes nothing.
std::span<const PortDesc> card_template(u32 card_type)
{
    for (const CardTemplate& card : card_templates) {
        if (card.card_type == card_type)
            return card.ports;
    }
    return {};
}

} // namespace dax
