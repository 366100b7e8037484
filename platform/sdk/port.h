// The SDK's port interface.
#pragma once

#include "kernel/types.h"
#include "sdk/types.h"

extern "C" {

int bcm_port_enable_set(int unit, int port, int enable);
int bcm_port_enable_get(int unit, int port, int* enable);

// Controls go by number; each feature names the ones that it uses.
int bcm_port_control_set(int unit, int port, int control, int value);
int bcm_port_control_get(int unit, int port, int control, int* value);
int bcm_port_phy_control_set(int unit, int port, int control, u32 value);
int bcm_port_phy_control_get(int unit, int port, int control, u32* value);

// The port filtering mode, 0..2.
int bcm_port_pfm_set(int unit, int port, int mode);
int bcm_port_pfm_get(int unit, int port, int* mode);

// The port with its module id.
int bcm_port_gport_get(int unit, int port, bcm_gport_t* gport);
}
