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

// The aggregation group with this id, or none; never a stack trunk. Called for every frame of a group member, in
// interrupt context.
DeviceRef ordinary_group_by_tgid(u32 tgid);

} // namespace dax
