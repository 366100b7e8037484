// Unicast routing and tunnels.
#pragma once

namespace dax {

int bcm_dax_route_init();
int bcm_dax_vxlan_init();
int bcm_dax_iptunnel_init();

} // namespace dax
