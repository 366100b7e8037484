// The SDK's chip layer: bringing a unit up and down, and what its control block knows about it.
#pragma once

#include "kernel/types.h"
#include "sdk/types.h"

extern "C" {

// Non-zero when the SDK found the unit's chip.
int soc_attached(int unit);
int soc_phyid_unit_set(u32 unit, u16 phy_id, u32 mdio_unit);
int system_init(int unit);

// Runs one line in the SDK's diagnostic shell.
int sh_process_command(int unit, const char* line);

int ledproc_load_program_data(int unit, const u8* program, int program_size, const u8* data, int data_size);
int bcm_pci_write(int unit, u32 address, u32 value);
int bcm_stk_modid_set(int unit, int modid);

// Negative until the unit has been attached to the multi-unit layer.
int bcm_attach_check(int unit);
int bcmx_device_attach(int unit);

// Sets every software counter of the ports.
int counter_val_set_by_port(int unit, bcm_pbmp_t ports, u64 value);

// From now on the SDK prints through this function.
void bcm_user_print_reg(int (*print)(const char* format, ...));

// Writes to the SDK's console.
void soc_console_write(const char* text);

// Set and clear bits of the chip's interrupt mask.
void soc_intr_enable(int unit, u32 interrupts);
void soc_intr_disable(int unit, u32 interrupts);

int _bcm_shutdown(int unit);
int soc_shutdown(int unit);

// The unit's port sets; empty for a unit that does not exist.
bcm_pbmp_t soc_pbmp_all(int unit);      // every port and the CPU port
bcm_pbmp_t soc_pbmp_ports(int unit);    // every port but the CPU port
bcm_pbmp_t soc_pbmp_ethernet(int unit); // the ports that are not stacking ports
bcm_pbmp_t soc_pbmp_stacking(int unit); // the ports that speak HiGig
int soc_cpu_port(int unit);
int soc_cpu_queue_count(int unit);
}
