// The dispatchers of user-space requests, each for a few modules.
#pragma once

#include "bcm_dax/hwapi/request.h"

namespace dax {

int dax_misc_ioctl(const Request& request);
int dax_mcast_ioctl(const Request& request);
int dax_vlan_ioctl(const Request& request);
// May take the request's device: destroying a group needs the last reference.
int dax_port_ioctl(Request& request);
int dax_mac_ioctl(const Request& request);
int dax_dai_ioctl(const Request& request);
int dax_ifm_ioctl(const Request& request);

} // namespace dax
