// Selects the board's tables, and keeps the port tables of its slots in step with the cards in them.
#include "bcm_dax/core/board_data.h"
#include "bcm_dax/core/internal.h"
#include "bcm_dax/diag/diag.h"
#include "bcm_dax/hwapi/hwapi.h"
#include "bcm_dax/net/net.h"
#include "bcm_dax/port/port.h"
#include "common/format.h"
#include "sdk/soc.h"

namespace dax {
namespace {

// Bit 0x1 takes no address, but is part of the value that every board has.
constexpr u32 common_mac_alloc_bits = 0x1 | mac_alloc_first | mac_alloc_remote_cpu | mac_alloc_ports;
constexpr u32 common_uplink_count = 10;

// The LED program finds the chip port of LED i in this byte + i of its data.
constexpr u32 led_port_map_offset = 98;
constexpr u32 led_dataram_flag_register = 0x1d80;
constexpr u32 max_led_dataram_flag = 2;

using SlotPorts = std::array<PortDesc, card_template_rows>;

// Not constant, because bcm_board_init() adds led_dataram_flag_set for boards that have the flag.
// Elsewhere that entry stays null.
constinit bsp_callbacks dax_cb_maple_gb = {
    .power_off = bcm_poweroff_handler,
    .phy_interrupt = phy_inter_handler,
    .los_interrupt = com_los_inter_handler,
    .hwapi_ioctl = hwapi_ioctl_handler,
    .poe_port_changed = poe_port_stat_change,
    .netdev_to_port = netdev_to_uspport,
};

// The tables that change at run time.
OidTable oid;
std::array<CardDesc, max_slots> card_desc;
// Indexed from first_card_slot, not from slot 0. The card slots' entries in card_desc point into
// it, so rewriting a row here changes what their users see.
std::array<SlotPorts, max_slots - first_card_slot> slot_ports;

// Null on a board without sub-card slots.
const Backplane* backplane;

// A value above 2 returns -1 and leaves the register untouched. The register is written on unit 0.
int bcm_port_led_dataram_flag_set(u32 value)
{
    if (value > max_led_dataram_flag)
        return -1;
    return bcm_pci_write(0, led_dataram_flag_register, value);
}

const BoardVariant* variant_of(u32 type)
{
    for (const BoardVariant& board : board_variants()) {
        if (board.type == type)
            return &board;
    }
    return nullptr;
}

// Also guards the subtraction slot - first_card_slot, which would wrap for a lower slot. On a
// board without a backplane the answer is false for every slot.
bool is_card_slot(u32 slot)
{
    return backplane && slot >= first_card_slot && slots().contains(slot);
}

CardDesc initial_card(const BoardVariant& board, u32 slot)
{
    if (slot == main_slot) {
        // Row 0 of a port table is empty, so a table of 29 rows has 28 ports.
        const auto port_count = static_cast<u32>(board.main_ports.size() - 1);
        return {.kind = slot_fixed, .port_count = port_count, .if_desc = board.main_ports.data()};
    }
    if (!is_card_slot(slot))
        return {.kind = slot_fixed};

    const SlotInfo& lanes = (*backplane->slot_info)[slot];
    // Chip port 0 marks a lane that is not connected. A full slot counts 4, the single-lane slot
    // 1.
    const auto wired =
        std::count_if(lanes.begin(), lanes.end(), [](const SlotLane& lane) { return lane.chip_port != 0; });
    return {.kind = slot_pluggable,
            .port_count = static_cast<u32>(wired),
            .if_desc = slot_ports[slot - first_card_slot].data()};
}

void select_tables(DaxInfo& info, const BoardVariant& board)
{
    info.first_slot = board.first_slot;
    info.slot_count = board.slot_count;
    info.switch_num = board.switch_num;
    info.stack_support = board.stacks;
    info.uplink_speed = board.uplink_speed;
    info.ic_desc = board.ic_desc;
    info.ex_phy_info = board.ex_phy_info;
    info.los_info = board.los_info;
    info.higig_desc = board.higig_desc;
    info.mod_port_map = board.mod_port_map.data();
    info.mod_port_map_count = board.mod_port_map.size();
    info.portpre_cfg = board.portpre_cfg;
    info.test_led = board.has_led_test ? bcm_led_test : nullptr;

    // The board's table is copied, because the one that info points to can change at run time.
    oid = board_oid(board);
    info.oid_table = &oid;

    // Must precede the loop: initial_card() asks is_card_slot(), which reads this pointer.
    backplane = board.backplane;
    for (const u32 slot : slots())
        card_desc[slot] = initial_card(board, slot);
    info.card_desc = card_desc.data();
}

// Needs a backplane. A board without a special map for the card type falls back to slot_info, as
// cedar does for MOD_GE_X8.
const SlotInfo& lanes_of(u32 slot, u32 card_type)
{
    const SlotMap* map = nullptr;
    if (card_type == MOD_GE_X8)
        map = backplane->ge_downlink_slot_info;
    else if (card_type == MOD_REDUNDANCY)
        map = backplane->redundancy_slot_info;
    return (*(map ? map : backplane->slot_info))[slot];
}

// Replaces the whole table, so that no row of the previous card survives. With an unknown card
// type, or a redundancy card on a board without a map for it, the table keeps its old rows.
void copy_template(SlotPorts& ports, u32 card_type)
{
    const std::span<const PortDesc> rows = card_template(card_type);
    if (rows.empty() || (card_type == MOD_REDUNDANCY && !backplane->redundancy_slot_info))
        return;
    std::fill(std::copy(rows.begin(), rows.end(), ports.begin()), ports.end(), PortDesc{});
}

void wire_port(PortDesc& port, const SlotLane& lane)
{
    port.unit = lane.unit;
    port.chip_port = lane.chip_port;
    // LED index 0 means that the lane has no LED entry. Index 8 writes its chip port to byte 98 +
    // 8 = 106. This goes through dax_get(), so the board's ic_desc must already be selected.
    if (lane.led_index != 0)
        dax_get()->ic_desc->led[lane.unit].data[led_port_map_offset + lane.led_index] = static_cast<u8>(lane.chip_port);
}

} // namespace

int bcm_card_info_get(u32 slot, u32 card_type)
{
    print("bcm_card_info_get, slot %d\n", slot);
    if (!is_card_slot(slot))
        return 0;

    SlotPorts& ports = slot_ports[slot - first_card_slot];
    copy_template(ports, card_type);

    const SlotInfo& lanes = lanes_of(slot, card_type);
    // Limited by the lanes that the slot connects, not by the ports on the card: a four-port card
    // in the single-lane slot gets one port wired.
    const u32 wired = std::min<u32>(card_desc[slot].port_count, lanes.size());
    for (u32 lane = 0; lane < wired; ++lane)
        wire_port(ports[lane + 1], lanes[lane]);

    // This card carries a different PHY from the one in the board's table, so the slot's row must
    // follow. Boards without slot_phys skip the step.
    if (card_type == MOD_GE_X8 && backplane->slot_phys)
        backplane->slot_phys[slot - first_card_slot].phy_type = PhyType::Bcm54640;
    return 0;
}

int bcm_card_init()
{
    for (const u32 slot : slots()) {
        CardDesc& card = card_desc[slot];
        // The kind set by initial_card() marks a slot whose card has not been read yet. It is
        // overwritten with the card type below.
        if (card.kind != slot_pluggable)
            continue;
        const u32 card_type = hal_card_type_get(dax_get()->bsp, slot);
        bcm_card_info_get(slot, card_type);
        card.kind = card_type;
    }
    return 0;
}

// info.bsp must be set before the call. For an unknown board the common values are already stored
// when -1 is returned, but no tables are selected and no callbacks installed.
int bcm_board_init(DaxInfo& info)
{
    const BoardVariant* board = variant_of(hal_bsp_type_get(0));
    info.test_switch = bcm_test_switch;
    info.test_vlan_chain = bcm_vlan_chain_test;
    info.uplink_count = common_uplink_count;
    info.uplink_speed = speed_10g;
    info.mac_alloc_bits = common_mac_alloc_bits;
    if (!board)
        return -1;

    if (board->banner)
        print("%s", board->banner);
    // Has to come before bcm_card_init(), which needs the card slots' descriptors and, for the LED
    // bytes, the chip description.
    select_tables(info, *board);
    if (board->backplane) {
        bcm_card_init();
        info.card_info_get = bcm_card_info_get;
    }
    if (board->has_led_dataram_flag)
        dax_cb_maple_gb.led_dataram_flag_set = bcm_port_led_dataram_flag_set;
    info.bsp->callbacks = &dax_cb_maple_gb;
    return 0;
}

} // namespace dax
