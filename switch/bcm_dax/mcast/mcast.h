// Layer-2 and layer-3 multicast.
#pragma once

#include "kernel/types.h"

namespace dax {

int bcm_lom_mcast_init();

// Brings the multicast routes that leave by a VLAN up to date with its members.
int bcm_dax_mrt_vlan_change_notify(int unit, u32 vlan, int port, bool added);

} // namespace dax
