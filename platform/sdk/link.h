// The SDK's view of links: reading them, forcing them, and being told when they change.
#pragma once

#include "sdk/types.h"

enum bcm_linkscan_mode_t : int {
    BCM_LINKSCAN_OFF = 0,
    BCM_LINKSCAN_HARDWARE = 2, // by the chip's link-status interrupt
    BCM_LINKSCAN_QUICK = 3,    // by the SDK's linkscan thread
};

// A bit of the chip's interrupt mask.
inline constexpr u32 SOC_INTERRUPT_LINK = 0x10;

struct bcm_port_info_t {
    int link;
};

extern "C" {

int bcm_port_link_status_get(int unit, int port, int* link);

int bcm_port_linkscan_set(int unit, int port, bcm_linkscan_mode_t mode);
// Scans these ports now.
int bcm_linkscan_update(int unit, bcm_pbmp_t ports);

// The linkscan thread runs at this interval, or not at all for 0. Its handler may sleep.
int bcm_linkscan_enable_set(int unit, int interval_us);
int bcm_linkscan_register(int unit, void (*handler)(int unit, int port, const bcm_port_info_t* info));

// The handler of the link-status interrupt, and the links of the ports in hardware mode.
int soc_linkscan_register(int unit, void (*handler)(int unit));
int soc_linkscan_hw_link_get(int unit, bcm_pbmp_t* links);

// A link is forced up by both together: the first tells the port, the second linkscan.
int bcm_esw_port_link_force_set(int unit, int port, int on);
int _bcm_esw_link_force(int unit, u32 flags, int port, int force, int link);

// Programs the port's MAC for this link state.
int bcm_port_update(int unit, int port, int link);
// The ports that the chip forwards to.
int soc_link_fwd_set(int unit, bcm_pbmp_t ports);

// Shows a link on the port's LED.
int ledproc_linkscan_update(int unit, int port, const bcm_port_info_t* info);
}
