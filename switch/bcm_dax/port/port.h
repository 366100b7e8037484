// Ports: link state, transceivers, speed and duplex, and the attributes of a chip port.
#pragma once

#include "bcm_dax/core/core.h"
#include "common/device.h"
#include "kel/board.h"

namespace dax {

int bcm_dax_port_init();
int bcm_dax_timestmap_init();
void bcm_dax_pbm_link_init();

// The once-a-second port timer.
void dax_timer_init();
void dax_timer_destroy();

int bcm_linkstatus_intr_enable(bool on);
int bcm_port_interrupt_enable(net_device& dev, bool on);
int phy_interrupt_enable(const ExternalPhy& phy, bool on);
int phy_interrupt_clear(const ExternalPhy& phy, int port_index);

// Called by the board layer.
int phy_inter_handler();
int com_los_inter_handler(int irq, const hal_los_info* lost);

// Brings the card table up to date with the card in a sub-card slot.
int com_dax_subcard_info_get(u32 slot, u32 card_type);

// The chip-specific operations of switch_drv.
int bcm_port_cpu_port_get();
int bcm_port_logic_port_invalid(int port);
int bcm_port_nat_channel_support();
int bcm_port_link_stauts_get(net_device& dev, u32 cause, int& link);
int bcm_port_speed_duplex_set(net_device& dev, int speed_mbps, int duplex, int autoneg, u32 ability);
int bcm_port_speed_duplex_get(net_device& dev, SpeedCode& speed, DuplexCode& duplex);
int bcm_port_led_set(net_device& dev, int link);
int bcm_port_combo_media_get(net_device& dev, int phy_link, int& medium_changed);
int bcm_dax_mac_clr_by_per_port(net_device& dev);
int bcm_fortygige_config_init();
int bcm_dax_port_is_fortygige_changed(u32 slot, u32 port);
int bcm_dax_port_shutdown(net_device& dev, u32 shut);
int bcm_port_if_get(net_device& dev);
int bcm_port_linkscan_update(net_device& dev);
int bcm_combo_speed_assist_set(net_device& dev, u32 medium, int before);
int bcm_dax_cable_diag_check(net_device& dev, CableDiagResult& result, int forced);
int bcm_dax_port_enable_set(net_device& dev, int enable);
int bcm_dax_port_dac_preemphasis_set(net_device& dev);
int bcm_swi_port_get_by_pbmp_index(u32 index, int& unit, int& port);
int bcm_dax_stport_pre_set(net_device& dev);
int bcm_quick_linkscan_en(net_device& dev, u32 enable);

} // namespace dax
