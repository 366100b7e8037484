// KEL's board layer: the transceiver cages and the other hardware of a front-panel port.
//
// A port is named by its slot and its number on the panel; in the hal_scard_ calls by the index of its sub-card slot.
#pragma once

#include "kel/board.h"

extern "C" {

// Status lines: 1 when asserted, 0 when not, negative when they cannot be read.
int hal_sfp_exist_get(bsp_t* bsp, u32 slot, u32 port);
int hal_sfp_rxlos_get(bsp_t* bsp, u32 slot, u32 port);
int hal_sfp_txfault_get(bsp_t* bsp, u32 slot, u32 port);
int hal_scard_sfp_exist_get(u32 slot_index, u32 port);
int hal_scard_rxlos_get(u32 slot_index, u32 port);
int hal_scard_sfp_txfault_get(u32 slot_index, u32 port);

int hal_sfp_txdis_set(bsp_t* bsp, u32 slot, u32 port, int disable);
int hal_scard_sfp_txdisable_set(u32 slot_index, u32 port, int disable);
int hal_qsfp_reset(bsp_t* bsp, u32 slot, u32 port, int reset);

// A module's EEPROM. Byte 127 of a QSFP chooses the page that shows at 128..255; an SFP's diagnostics start at 256.
int hal_port_sfp_read(u32 slot, u32 port, u32 offset, u8* bytes, u32 length);
int hal_port_sfp_write(u32 slot, u32 port, u32 offset, const u8* bytes, u32 length);

// The PHY inside a copper module. A register has two bytes, the high one first.
int hal_port_copper_phy_read(u32 slot, u32 port, u32 reg, u8* bytes, u32 length);
int hal_port_copper_phy_write(u32 slot, u32 port, u32 reg, const u8* bytes, u32 length);

// A loss-of-signal interrupt is acknowledged by both: by the port-bitmap index and by the cage.
void hal_los_irq_clear(u32 index);
void hal_los_irq_clear_by_slotport(u32 slot, u32 port);

// `medium` is 0 for fibre and 1 for copper.
void hal_port_combo_led_set(u32 slot, u32 port, u32 medium);
void hal_port_poe_led_set(u32 slot, u32 port, int link);
}
