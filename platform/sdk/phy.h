// What the SDK's PHY drivers offer beyond the port interface.
//
// An interrupt status has a bit for each port of the PHY, from the given one on. Reading the status of a single port
// clears that port's interrupt.
#pragma once

#include "sdk/types.h"

extern "C" {

int _phy_54680_updown_intr_en(int unit, int port, int enable);
int _phy_54680_get_all_link_status(int unit, int port, u32* status);
int _phy_54680_get_port_link_status(int unit, int port, u32* status);

int _phy_54640_updown_intr_en(int unit, int port, int enable);
int _phy_54640_all_intr_stat_get(int unit, int port, u32* status);
int _phy_54640_port_intr_stat_get(int unit, int port, u32* status);
int phy_54640_fefi_enable(int unit, int port, int enable);

int phy_8727_updown_intr_en(int unit, int port, int enable);
int phy_8727_port_intr_stat_get(int unit, int port, u32* status);
int phy_8727_intr_link_get(int unit, int port, int* link);
int phy_8727_tx_control_set(int unit, int port, u32 preemphasis, u32 driver_current);

int phy_serdes65lp_fefi_enable(int unit, int port, int enable);
int phy_serdes65lp_sgmii_enable(int unit, int port, int enable);
int phy_serdes65lp_force_transmit(int unit, int port, int enable);
}
