// KEL's board layer: what the board is, and the hardware around the switch chips.
#pragma once

#include "kernel/types.h"

#include <cstddef>

struct net_device;

// A board type code is a family in the upper 24 bits and a variant in the lower 8.
inline constexpr u32 BSP_FAMILY_MASK = 0xffffff00;
enum : u32 {
    BSP_FAMILY_MAPLE = 0x1100, // the alder and birch boards
    BSP_FAMILY_EBONY = 0x1200,
    BSP_FAMILY_CEDAR = 0x1300,
    BSP_FAMILY_HAZEL = 0x1400,
    BSP_FAMILY_LARCH = 0x1500,
    BSP_FAMILY_SPRUCE = 0x1600,
    BSP_FAMILY_CYPRESS = 0x1700,
    BSP_FAMILY_WILLOW = 0x1800,

    BSP_ALDER_GF_4C = BSP_FAMILY_MAPLE | 0x01,
    BSP_BIRCH_GF_4C = BSP_FAMILY_MAPLE | 0x11,
    BSP_BIRCH_GF_4GE = BSP_FAMILY_MAPLE | 0x12,
    BSP_BIRCH_G_4C = BSP_FAMILY_MAPLE | 0x13,
    BSP_BIRCH_G_4GE = BSP_FAMILY_MAPLE | 0x14,
    BSP_BIRCH_G_4C_PWR = BSP_FAMILY_MAPLE | 0x15,
    BSP_EBONY_G_4C = BSP_FAMILY_EBONY | 0x01,
    BSP_EBONY_GF_4C = BSP_FAMILY_EBONY | 0x02,
    BSP_EBONY_G_4C_PWR = BSP_FAMILY_EBONY | 0x03,
    BSP_CEDAR = BSP_FAMILY_CEDAR | 0x01,
    BSP_HAZEL_G = BSP_FAMILY_HAZEL | 0x01,
    BSP_HAZEL_G_ST = BSP_FAMILY_HAZEL | 0x02,
    BSP_LARCH = BSP_FAMILY_LARCH | 0x01,
    BSP_LARCH_DC = BSP_FAMILY_LARCH | 0x02,
};

// What hal_card_type_get() finds in a slot.
enum : u32 {
    MOD_NONE = 0,
    MOD_QSFP_X2 = 0x56000001,
    MOD_GEF_X8 = 0x56000002,
    MOD_XGF_X8 = 0x56000003,
    MOD_GE_X8 = 0x56000004,
    MOD_GE_UPLINK = 0x56000011,
    MOD_COMBO_UPLINK = 0x56000012,
    MOD_GE_X2 = 0x56000013,
    MOD_FE = 0x56000014,
    MOD_FEF_SINGLE_MODE = 0x56000015,
    MOD_FEF_MULTI_MODE = 0x56000016,
    MOD_REDUNDANCY = 0x56000017,
};

// Cages that lost their signal: index i, from pbase to pbase + pcnt - 1, is bit i - 1 of pbmp.
struct hal_los_info {
    u32 pbase;
    u32 pcnt;
    u32 pbmp[2];
};

struct poe_port_change {
    u32 port;
    u32 state;
    u32 error_code;
    char text[64]; // need not be terminated
};

// What the board layer calls in the switch driver. Any slot may be empty.
struct bsp_callbacks {
    int (*power_off)();
    int (*phy_interrupt)();
    void (*unused_2_to_4[3])();
    int (*los_interrupt)(int irq, const hal_los_info* lost);
    void (*unused_6)();
    int (*hwapi_ioctl)(u32 user_header);
    void (*poe_port_changed)(const poe_port_change* change);
    u32 (*netdev_to_port)(net_device* dev);
    int (*led_dataram_flag_set)(u32 value);
};
static_assert(sizeof(bsp_callbacks) == 11 * sizeof(void*));

// Filled by hal_sysinfo_get(). The driver only passes the numbered fields on; KEL knows what they mean.
struct bsp_sysinfo {
    char board_name[68];
    char mac[64];
    char product_name[64];
    char text_196[64];
    char number_260[64];
    char oid[64];
    char text_388[84];
    u32 words_472[2];
    u32 words_480[2];
    u16 halves_488[2];
    u32 words_492[2];
    u8 reserved[12];
};
static_assert(offsetof(bsp_sysinfo, oid) == 324 && offsetof(bsp_sysinfo, words_472) == 472);

struct bsp_cpld {
    u8 reserved_0[12];
    u16 halves_524[2];
    u8 reserved_16[628];
};

// The board descriptor.
struct bsp_t {
    bsp_sysinfo sysinfo;
    bsp_cpld cpld;
    u32 no_watchdog; // 1: never start the watchdog
    u8 reserved_1160[84];
    const bsp_callbacks* callbacks; // written by the switch driver
    void (*board_hook)(bsp_t* bsp); // optional; to be called once the SDK runs
    u8 reserved_1252[104];
    u32 first_scard_slot; // 0: the board takes no sub-cards
};
static_assert(offsetof(bsp_t, cpld) == 512 && offsetof(bsp_t, no_watchdog) == 1156);
static_assert(sizeof(void*) != 4 || (offsetof(bsp_t, callbacks) == 1244 && offsetof(bsp_t, first_scard_slot) == 1356));

// The PoE controller's record. The switch driver passes some of its figures on to KEL unread, so they are named after
// their place in the record.
struct poe_record {
    u32 ready; // the figures mean nothing while this is 0
    u32 word_1;
    u32 word_2;
    u32 word_3;
    u32 word_4;
    u32 word_5;
    u32 word_6;
    u32 word_7;
    u32 word_8;
    u32 word_9;
    u32 word_10;
    u32 word_11;
    u32 word_12;
};
static_assert(sizeof(poe_record) == 13 * 4);

struct poe_client {
    const poe_record* record;
};

extern "C" {

// Identity. There is one board, number 0.
bsp_t* bsp_get(int board);
u32 hal_bsp_type_get(int board);
int hal_sysinfo_get(bsp_t* bsp);
int hal_bsp_support_l3();
int hal_bsp_no_pie_oid(); // non-zero: the descriptor's OID text is not to be used
int hal_temp_support_get();
u32 hal_sysimage_num_get();
int hal_sys_enterprise_oid_get(u32* enterprise);
int hal_sys_enterprise_oid_set(u32 enterprise);
void hal_erase_configs_enable(int enable);

// System.
void hal_sys_sync(); // flushes the file systems
void hal_switch_shutdown(int shut);
int hal_bypass_enable(bsp_t* bsp, int enable);
int hal_wtd_get_mode(); // 1 while the watchdog runs
void hal_wtd_enable();
void hal_wtd_disable();

// The environment, whose variables outlive a restart. A value is cut to `size` and terminated; reading an unset
// variable fails and writes nothing.
int hal_sys_env_get(const char* name, char* value, u32 size);
int hal_sys_env_set(const char* name, const char* value);

// CPLD.
int hal_cpld_read(u32 reg, u8* value);
int hal_cpld_write(u32 reg, u8 value);
void hal_cpld_phy_unreset(bsp_cpld* cpld);

// LEDs.
int hal_port_led_enable(bsp_t* bsp, int enable);
int hal_mst_led_enable(bsp_t* bsp, int enable);
int hal_mgmt_led_set(bsp_t* bsp, u32 state);
int hal_alarm_set(bsp_t* bsp, int on); // the alarm output

// Counts an interrupt towards the alarm of a source that fires too often.
void hal_irq_overabundance_alarm(const char* source, int line);

// Loss-of-signal interrupts arrive once they are both enabled and started.
void hal_los_irq_enable();
void hal_los_irq_start(int start);

// Digital alarm inputs, counted from 0.
int hal_di_alarm_num_get(u32* count);
int hal_di_status_get(u32 input, u32* status);
int hal_di_alarm_invoke(u32 input, u32 value);

// Sub-cards. A slot index counts from the board's first sub-card slot.
u32 hal_card_type_get(bsp_t* bsp, u32 slot);
int hal_card_online_get(bsp_t* bsp, u32 slot);
void hal_scard_pullout(u32 slot_index, int pulled); // treats the card as pulled out
int hal_scard_macaddr_get(u32 slot_index, char* text, u32 size);
void hal_scard_init_status_set(int done);

// PoE.
int hal_poe_check(); // 1 on a board with PoE
void poe_task_start();
void hal_poe_kel_init_status_set(u32 done);
poe_client* poe_client_get();
int poe_port_current_voltage_get(poe_client* client, u32 port, u32* voltage);
}
