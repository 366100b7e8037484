// Debug controls: log switches, lock statistics and the packet dump.
#pragma once

#include "kernel/types.h"

struct net_device;
struct sk_buff;

namespace dax {

void dax_log_init();
void dax_log_on_off_set(u32 module, u32 value);
void dax_log_level_set(u32 module, u32 level);

// Switches a log module, or "all", and stores the choice. A missing name counts as an unknown one.
void drv_dbg_ctrl(const char* module_name, const char* level_name, u32 on);

int dax_log_script_create();

// A flood of console output can starve the watchdog, so it runs only while nothing is logged.
void dax_dbg_wtd_enable();      // goes by the switches
void dax_dbg_init_wtd_enable(); // goes by the stored setting

// While this is 1, those who take the rtnl lock count it with dax_lock_info_set().
extern u32 dax_lock_on_off;
int dax_lock_on_off_get();
int dax_lock_on_off_set(u32 value);
void dax_lock_info_init();
int dax_lock_info_set(const char* function, bool is_lock);
void dax_lock_info_show();
int dax_lock_info_del();

// Zeroed, or null.
void* dax_dbg_malloc(u32 size);
void dax_dbg_free(void* block);

// The directions of the packet dump, which are also the bits of EthDebug::debug.
inline constexpr u32 dump_send = 0x1;
inline constexpr u32 dump_receive = 0x2;

struct EthDebug {
    u32 tx_dis;
    u32 debug;
    s32 rx_cnt; // packets still to be dumped
    s32 tx_cnt;
    u32 rx_ifindex; // 0: every port
    u32 tx_ifindex;
};
extern EthDebug eth_dbg;

// Arms the dump of `count` packets: of sent ones for "send" (0), of received ones for any other text (non-zero).
int dax_dbg_rxtx(const net_device* dev, const char* direction, int count);

// Whether the packet is to be dumped.
bool dax_eth_dbg(const sk_buff& skb, u32 direction);
void dax_tx_dbg(const sk_buff& skb, const char* device_name);
void dax_rxtx_show();

} // namespace dax
