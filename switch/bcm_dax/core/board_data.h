// The form of the board data. All of its values are samples: replace them with those of the real hardware.
#pragma once

#include "bcm_dax/core/board_tables.h"

#include <algorithm>
#include <initializer_list>
#include <span>
#include <string_view>

namespace dax {

inline constexpr u32 max_slots = 9;
inline constexpr u32 first_card_slot = 2;
inline constexpr u32 card_template_rows = 54;

// The enterprise number that is set aside for documentation.
inline constexpr u32 default_enterprise = 32473;

// Where a port of a sub-card is wired to. Chip port 0 is the CPU's, so it marks a lane that is not wired.
struct SlotLane {
    s32 unit;
    s32 chip_port;
    u32 led_index; // 0: no LED
};
using SlotInfo = std::array<SlotLane, 4>;
using SlotMap = std::array<SlotInfo, max_slots>;
static_assert(sizeof(SlotInfo) == 48);

// The sub-card slots of a board.
struct Backplane {
    const SlotMap* slot_info = nullptr;
    const SlotMap* ge_downlink_slot_info = nullptr; // null: wired like the other cards
    const SlotMap* redundancy_slot_info = nullptr;  // null: the board takes no redundancy card
    ExternalPhy* slot_phys = nullptr;               // if each slot has a PHY row of its own, from first_card_slot on
};

struct BoardVariant {
    u32 type = 0;
    u32 product_arc = 0; // the last arc of the sysObjectID
    u32 first_slot = main_slot;
    u32 slot_count = 1;
    s32 switch_num = 1;
    bool stacks = true;
    u32 uplink_speed = speed_10g;
    std::span<const PortDesc> main_ports = {}; // with the unused row 0
    const ChipDesc* ic_desc = nullptr;
    const ExternalPhy* ex_phy_info = nullptr;
    const PortPreCfg* portpre_cfg = nullptr;
    const HigigDesc* higig_desc = nullptr;
    std::span<const ModPortMap> mod_port_map = {};
    const LosInfo* los_info = nullptr;
    const Backplane* backplane = nullptr;
    bool has_led_test = false;
    bool has_led_dataram_flag = false;
    const char* banner = nullptr;
};

std::span<const BoardVariant> board_variants();

// Boards that have tables but no type code yet.
extern const BoardVariant aspen_board;
extern const BoardVariant rowan_board;

constexpr OidTable board_oid(const BoardVariant& board)
{
    return {9, {1, 3, 6, 1, 4, 1, default_enterprise, 1, board.product_arc}};
}

// The first rows of a card's port template, from row 0; the others are empty. Nothing for an unknown card type.
std::span<const PortDesc> card_template(u32 card_type);

constexpr ChipFamily chip_family_of(std::string_view chip_name)
{
    struct Model {
        std::string_view name;
        ChipFamily family;
    };
    constexpr Model models[] = {
        {"BCM56334_B1", ChipFamily::Bcm56334}, {"BCM56334_B0", ChipFamily::Bcm56334},
        {"BCM56134_B0", ChipFamily::Bcm56334}, {"BCM56134_B1", ChipFamily::Bcm56334},
        {"BCM56860_A0", ChipFamily::Bcm56860}, {"BCM53346_A0", ChipFamily::Bcm53346},
        {"BCM5334X", ChipFamily::Bcm56150},    {"BCM53344_A0", ChipFamily::Bcm56150},
        {"BCM56150_A0", ChipFamily::Bcm56150}, {"BCM56151_A0", ChipFamily::Bcm56150},
    };
    for (const Model& model : models) {
        if (model.name == chip_name)
            return model.family;
    }
    return ChipFamily::Unknown;
}

} // namespace dax
