// QoS, rate limits, CPU protection and mirroring.
#pragma once

#include "kernel/netdevice.h"

namespace dax {

int bcm_dax_qos_init();
int bcm_lom_mirror_init();

// The port or group that monitors this device, without a reference; null if there is none.
net_device* bcm_lom_mtp_get_by_src_port(const net_device& source);

} // namespace dax
