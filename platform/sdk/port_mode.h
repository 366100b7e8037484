// The SDK's port interface: how a port's MAC and PHY run.
#pragma once

#include "sdk/types.h"

// What a port advertises while it negotiates.
enum : u32 {
    BCM_ADVERT_10M_HALF = 0x1,
    BCM_ADVERT_10M_FULL = 0x2,
    BCM_ADVERT_100M_HALF = 0x4,
    BCM_ADVERT_100M_FULL = 0x8,
    BCM_ADVERT_1G_FULL = 0x20,
    BCM_ADVERT_10G_FULL = 0x200,
    BCM_ADVERT_PAUSE_TX = 0x400,
    BCM_ADVERT_PAUSE_RX = 0x800,
};

// The interface between MAC and PHY, named after the ports that get it.
enum : u32 {
    BCM_INTERFACE_1G = 4,
    BCM_INTERFACE_10G = 10,
    BCM_INTERFACE_10G_DIRECT_ATTACH = 13,
    BCM_INTERFACE_40G_DIRECT_ATTACH = 14,
    BCM_INTERFACE_40G = 15,
};

enum : u32 { BCM_MDIX_AUTO = 1, BCM_MDIX_NORMAL = 2, BCM_MDIX_CROSSED = 3 };

enum bcm_medium_t : int { BCM_MEDIUM_NONE = 0, BCM_MEDIUM_COPPER = 1, BCM_MEDIUM_FIBRE = 2, BCM_MEDIUM_BOTH = 3 };

enum bcm_medium_action_t : int {
    BCM_MEDIUM_USE = 1,    // the port uses this medium and no other
    BCM_MEDIUM_PREFER = 2, // this medium wins when both have a link
};

struct bcm_medium_config_t {
    bcm_medium_action_t action;
    int autoneg;
};

extern "C" {

// Speeds are in Mb/s; duplex is 0 for half and 1 for full. While a port negotiates, they read back as negotiated.
int bcm_port_speed_set(int unit, int port, int speed);
int bcm_port_speed_get(int unit, int port, int* speed);
int bcm_port_duplex_set(int unit, int port, int duplex);
int bcm_port_duplex_get(int unit, int port, int* duplex);
int bcm_port_autoneg_set(int unit, int port, int autoneg);
int bcm_port_autoneg_get(int unit, int port, int* autoneg);
int bcm_port_advert_set(int unit, int port, u32 abilities);
int bcm_port_advert_get(int unit, int port, u32* abilities);

int bcm_port_interface_set(int unit, int port, u32 interface);
int bcm_port_mdix_set(int unit, int port, u32 mode);
int bcm_port_frame_max_set(int unit, int port, int bytes);

int bcm_port_pause_set(int unit, int port, int transmit, int receive);
int bcm_port_pause_get(int unit, int port, int* transmit, int* receive);
// The six bytes of the source address of the port's pause frames.
int bcm_port_pause_addr_set(int unit, int port, const u8* mac);

// Only for combo ports.
int bcm_port_medium_config_set(int unit, int port, bcm_medium_t medium, const bcm_medium_config_t* config);
// The medium that has the link.
int soc_phyctrl_medium_get(int unit, int port, bcm_medium_t* medium);

// The port's name in the SDK's shell.
const char* soc_port_name(int unit, int port);

// The port's number in the multi-unit layer, which is a global port.
bcm_gport_t bcmx_unit_port_to_lport(int unit, int port);
}
