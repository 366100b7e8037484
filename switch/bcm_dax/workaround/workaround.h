// The MAC exclusion option.
#pragma once

#include "kernel/types.h"

namespace dax {

// Remembers the source of a frame that the exclusion rules copied to the CPU.
void wa_mac_russia_net_set(const u8* frame);

} // namespace dax
