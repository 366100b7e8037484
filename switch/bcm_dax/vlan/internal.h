// What the files of this folder share.
#pragma once

#include "bcm_dax/core/core.h"
#include "bcm_dax/vlan/vlan.h"

namespace dax {

// Decides which kinds of VLAN translation the chips offer.
inline ChipFamily g_iVlanChipType;

} // namespace dax
