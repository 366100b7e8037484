// The MAC table.
#pragma once

namespace dax {

int bcm_dax_mac_init();

} // namespace dax
