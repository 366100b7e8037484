// VLANs, VLAN translation, spanning tree and interface modes.
#pragma once

namespace dax {

int bcm_dax_vlan_init();
void dax_stginit();

} // namespace dax
