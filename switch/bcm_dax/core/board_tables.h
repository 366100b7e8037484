// The tables that describe a board. Other features get them through core.h.
#pragma once

#include "common/dev_priv.h"

#include <array>

namespace dax {

enum class ChipFamily : u32 {
    Unknown = 0,
    Bcm56334 = 1, // and BCM56134
    Bcm56860 = 2,
    Bcm53346 = 3,
    Bcm56150 = 4, // and BCM56151, BCM53344
};

enum class PortMedium : u32 { Fibre = 0, Copper = 1, Combo = 2 };

// One row of a slot's port table.
struct PortDesc {
    u32 valid;
    s32 unit;
    s32 chip_port;
    u32 panel_port; // of a 40G port or one of its lanes
    u32 panel_index;
    u32 attribute_5;
    PortMedium medium;
    s32 max_speed; // Mb/s
    u32 is_sfp;
    PhyType phy_type;
    u32 split_index;
    u32 update_mode;
    u32 phy_flag;
    u32 attribute_13;
    u32 attribute_14;
    u32 attribute_15;
    u32 attribute_16;
    u32 portpre; // 1: the port gets its row of portpre_cfg while it stacks
    u32 phy_presetting;
    u32 port_control;
};
static_assert(sizeof(PortDesc) == 80);
static_assert(offsetof(PortDesc, portpre) == 17 * sizeof(u32));

// CardDesc::kind is one of these or, once a card is plugged in, its type (MOD_...).
inline constexpr u32 slot_empty = 0;
inline constexpr u32 slot_pluggable = 1;
inline constexpr u32 slot_fixed = 2;
inline constexpr u32 slot_fixed_second = 3;

// The slot of the ports on the main board.
inline constexpr u32 main_slot = 1;

// One row of the card table, which is indexed by slot number.
struct CardDesc {
    u32 kind;
    u32 port_count;
    const PortDesc* if_desc; // rows 1..port_count; null for a slot without ports
    char name[32];
    u32 pending_probes;
    u32 pending_removals;
    u32 registered;
    u32 registered_type;
};
static_assert(sizeof(void*) != 4 || sizeof(CardDesc) == 60);

// The board's SNMP sysObjectID.
struct OidTable {
    u32 arc_count;
    std::array<u32, 15> arcs;
};

struct LedBlock {
    u32 present;
    std::array<u8, 512> program;
    std::array<u8, 512> data;
};
static_assert(sizeof(LedBlock) == 1028);

// Two panel ports that the factory's chain test joins in a VLAN.
struct VlanChainRow {
    u32 vlan;
    u32 slot_a;
    u32 port_a;
    u32 slot_b;
    u32 port_b;
};

struct ChipDesc {
    ChipFamily family; // follows from chip_name[0]
    std::array<const char*, max_units> chip_name;
    std::array<std::array<const char*, max_chip_ports>, max_units> phy_name; // null: go by the PHY type
    std::array<const char* const*, max_units> properties;                    // each ended by null
    LedBlock* led;                                                           // one block per unit
    const VlanChainRow* vlan_chain;                                          // ended by VLAN 0
    const char* diagram;                                                     // may be null
};

struct ChipPort {
    s32 unit;
    s32 port;
};

// An external PHY that raises interrupts. A table of them ends at PhyType::None.
struct ExternalPhy {
    PhyType phy_type;
    s32 port_count;
    std::array<ChipPort, 8> ports;
};
static_assert(sizeof(ExternalPhy) == 72);

struct LosLine {
    s32 unit;
    s32 chip_port;
    u32 line;
};

// KEL's port-bitmap index i, from 1 to count, is lines[i].
struct LosInfo {
    u32 count;
    std::array<LosLine, 40> lines;
};

// A port that joins the two chips of a board. The table has rows 1..higig_rows; row 0 is not used.
struct HigigDesc {
    u32 valid;
    s32 unit;
    s32 chip_port;
    s32 speed; // Mb/s
    u32 encap;
};
static_assert(sizeof(HigigDesc) == 20);
inline constexpr int higig_rows = 4;

// Through which port a unit reaches the other chip.
struct ModPortMap {
    s32 unit;
    s32 peer_chip;
    s32 chip_port;
};

// Transmitter settings of a stacking port. The table ends at portpre_end.
struct PortPreCfg {
    u32 panel_port;
    u32 preemphasis;
    u32 driver_current;
};
inline constexpr u32 portpre_end = 65535;

// A PHY that is reached through another unit's MDIO bus. The table ends at a row that is not valid.
struct PhyIdRow {
    u32 valid;
    u32 unit;
    u16 reserved;
    u16 phy_id;
    u32 mdio_unit;
};
static_assert(sizeof(PhyIdRow) == 16);

} // namespace dax
