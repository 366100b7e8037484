// What the SDK offers to diagnostics: who the chips and PHYs are, PHY registers, temperature and the CPU's counters.
#pragma once

#include "sdk/types.h"

// In tenths of a degree Celsius.
struct bcm_switch_temperature_monitor_t {
    int current;
    int peak;
};

// Of the frames that the CPU sends. Named after the column that shows them; what exactly they count is the SDK's.
enum soc_cpu_counter_t : int { SOC_COUNTER_CPU_ETHERNET = 0x583a, SOC_COUNTER_CPU_BROADCAST = 0x5846 };
enum soc_cpu_register_t : int { SOC_REG_CPU_BYPASS_FIRST = 0x5917, SOC_REG_CPU_BYPASS_SECOND = 0xb608 };

// Over all units, since the start.
struct napi_stat_t {
    u32 rx_interrupts;
    u32 rx_packets;
    u32 tx_interrupts;
    u32 tx_packets;
};

extern "C" {

// The chips that the SDK has found, which need not be those that the board should have.
int soc_device_count();
int soc_cm_get_id(int unit, u16* device_id, u8* revision);
const char* soc_dev_name(int unit);

// The PHY table. A port without a PHY has identifiers of 0 and an empty name.
int soc_has_phy_info(int unit);
u16 soc_phy_id0reg_get(int unit, int port);
u16 soc_phy_id1reg_get(int unit, int port);
const char* soc_phy_name_get(int unit, int port);

int bcm_port_phy_get(int unit, int port, u32 flags, u32 reg, u32* value);
int bcm_port_phy_set(int unit, int port, u32 flags, u32 reg, u32 value);

// Fills at most `room` samples; `count` tells how many the chip has.
int bcm_switch_temperature_monitor_get(int unit, int room, bcm_switch_temperature_monitor_t* samples, int* count);

int soc_port_counter_get(int unit, int port, soc_cpu_counter_t counter, u64* value);
int soc_reg64_get(int unit, soc_cpu_register_t reg, int port, u64* value);

// The frames whose sending has been completed.
u32 tx_count_get();
void napi_stat_get(napi_stat_t* statistics);

// Prints the state of the DMA descriptors.
void debug_dv();
}
