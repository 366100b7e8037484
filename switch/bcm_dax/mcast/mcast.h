// Layer-2 and layer-3 multicast.
#pragma once

namespace dax {

int bcm_lom_mcast_init();

} // namespace dax
