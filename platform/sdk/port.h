// The SDK's port interface.
#pragma once

#include "kernel/types.h"
#include "sdk/types.h"

enum bcm_port_loopback_t : int { BCM_PORT_LOOPBACK_NONE = 0, BCM_PORT_LOOPBACK_MAC = 1, BCM_PORT_LOOPBACK_PHY = 2 };

extern "C" {

int bcm_port_enable_set(int unit, int port, int enable);
int bcm_port_enable_get(int unit, int port, int* enable);
int bcm_port_loopback_set(int unit, int port, bcm_port_loopback_t loopback);

// Controls go by number; each feature names the ones that it uses.
int bcm_port_control_set(int unit, int port, int control, int value);
int bcmx_port_control_set(bcm_gport_t lport, int control, int value);
int bcm_port_control_get(int unit, int port, int control, int* value);
int bcm_port_phy_control_set(int unit, int port, int control, u32 value);
int bcm_port_phy_control_get(int unit, int port, int control, u32* value);

// The port filtering mode, 0..2.
int bcm_port_pfm_set(int unit, int port, int mode);
int bcm_port_pfm_get(int unit, int port, int* mode);

// The port with its module id.
int bcm_port_gport_get(int unit, int port, bcm_gport_t* gport);
}
