// VLANs, VLAN translation, spanning tree and interface modes.
#pragma once

#include "common/dev_priv.h"
#include "kernel/types.h"

#include <optional>

namespace dax {

int bcm_dax_vlan_init();
void dax_stginit();

// The VLAN that a port's egress translation gives a frame of `svlan`, if any. The transmit thread calls it for every
// frame with a VLAN, also before bcm_dax_vlan_init.
std::optional<u16> vlan_egress_translation(u32 ifindex, u16 svlan);
// Routed ports.
int bcm_dax_ifm_mode_set(net_device& dev, u32 mode);
int bcm_dax_ifm_mac_set(net_device& dev, const MacAddress& mac);

} // namespace dax
