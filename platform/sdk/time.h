// The SDK's support for IEEE 1588: the chip's time interface, and time synchronisation on a port.
#pragma once

#include "sdk/types.h"

struct bcm_time_interface_t {
    u32 flags;
    int id;

    bool operator==(const bcm_time_interface_t&) const = default;
};

struct bcm_port_timesync_config_t {
    u32 flags;

    bool operator==(const bcm_port_timesync_config_t&) const = default;
};

extern "C" {

int bcm_time_interface_add(int unit, const bcm_time_interface_t* interface);
// Replaces the port's configurations; with none it does no time synchronisation.
int bcm_port_timesync_config_set(int unit, int port, int count, const bcm_port_timesync_config_t* configs);
}
