// The two module-wide records. Other features get them through core.h.
#pragma once

#include "bcm_dax/core/board_tables.h"
#include "common/address.h"
#include "kel/board.h"

#include <array>
#include <cstddef>

namespace dax {

// Bits of DaxInfo::mac_alloc_bits. Each that is set takes the next address after the system MAC, in this order.
inline constexpr u32 mac_alloc_first = 0x2;
inline constexpr u32 mac_alloc_second = 0x4;
inline constexpr u32 mac_alloc_remote_cpu = 0x10;
inline constexpr u32 mac_alloc_ports = 0x8;

using ScardInfoBlock = std::array<u8, 68>;

// The module information object: the shape of the board. A table or hook that the board lacks is null.
struct DaxInfo {
    u32 first_slot;
    u32 slot_count;
    u32 mac_alloc_bits;
    u32 uplink_speed; // Mb/s
    u32 uplink_count;
    u32 stack_support;
    s32 switch_num;
    u32 unused_7;
    bsp_t* bsp;
    OidTable* oid_table;
    CardDesc* card_desc;
    const ChipDesc* ic_desc;
    const ExternalPhy* ex_phy_info;
    int (*test_switch)();
    int (*test_vlan_chain)();
    int (*test_led)();
    int (*test_extra)();
    const LosInfo* los_info;
    const HigigDesc* higig_desc;
    const ModPortMap* mod_port_map;
    u32 mod_port_map_count;
    const PhyIdRow* phyid_table;
    void (*sysinfo_hook)(int);
    u32 split_group_count;
    const PortPreCfg* portpre_cfg;
    u32 split_slot; // with split_port, the first 40G port that may be split; 0: none
    u32 split_port;
    const ScardInfoBlock* scard_info;
    u32 unused_28[4];
    int (*card_info_get)(u32 slot, u32 card_type);
    MacAddress remote_cpu_mac;
};
static_assert(sizeof(void*) != 4 || (sizeof(DaxInfo) == 35 * 4 && offsetof(DaxInfo, card_info_get) == 32 * 4));

inline constexpr u32 max_module_ids = 20;

// Whether the device registry has a place for this module and chip port.
constexpr bool is_module_port(u32 modid, int port)
{
    return modid < max_module_ids && port >= 0 && port < max_chip_ports;
}

// The aging time with which the chips' MAC tables start, and which the system information reports.
inline constexpr u32 default_mac_aging_seconds = 300;

// KEL reads this record back byte for byte. Fields named after their offset have a meaning only to KEL.
struct SysInfo {
    u32 cpu_ifindex;
    u32 port_count;
    u32 last_port_number;
    u32 reserved_12;
    MacAddress system_mac;
    MacAddress stk_mac;
    MacAddress stack_cpu_mac;
    u8 reserved_34[2];
    MacAddress port_base_mac;
    MacAddress second_mac;
    MacAddress first_mac;
    MacAddress remote_cpu_mac;
    u8 reserved_60[2];
    char product_name[64];
    char board_name[70];
    u32 word_196;
    char software_version[64];
    char driver_version[64];
    char version_328[64];
    u32 words_392[2];
    u8 reserved_400[56];
    u32 words_456[2];
    u8 reserved_464[56];
    u32 words_520[2];
    char text_528[16]; // written over two more words
    char text_544[64];
    u8 reserved_608[44];
    u32 max_frame_size;
    u32 word_656;
    u32 word_660;
    u8 reserved_664[20];
    u32 word_684;
    s32 words_688[3];
    s32 temperature_sensor; // -1: the board has none
    u8 reserved_704[16];
    u8 l3_features[13]; // a bit list
    u8 reserved_733[19];
    u32 mac_aging_seconds;
    u32 word_756;
    u32 reserved_760;
    u32 words_764[2];
    u32 member_id;
    u32 unit_number; // as stored, also while stacking is off
    u32 stk_mode;    // 1: stacking is on, and with it the remote CPU
    u32 master_member_id;
    u32 stack_port_ifindex[max_module_ids]; // by member id: the local port that leads there
    u32 stack_support;
    u32 stk_upgrade;
    std::array<u32, 9> poe_figures; // from KEL's PoE record
    u32 uplink_speed;
    u32 uplink_count;
    u32 has_first_mac;
    u32 reserved_924;
    u32 enterprise;
    u32 image_count;
};
static_assert(sizeof(SysInfo) == 936);
static_assert(offsetof(SysInfo, system_mac) == 16 && offsetof(SysInfo, port_base_mac) == 36);
static_assert(offsetof(SysInfo, product_name) == 62 && offsetof(SysInfo, software_version) == 200);
static_assert(offsetof(SysInfo, text_528) == 528 && offsetof(SysInfo, max_frame_size) == 652);
static_assert(offsetof(SysInfo, l3_features) == 720 && offsetof(SysInfo, member_id) == 772);
static_assert(offsetof(SysInfo, stack_port_ifindex) == 788 && offsetof(SysInfo, poe_figures) == 876);

extern SysInfo sys_info;

} // namespace dax
