// The MAC exclusion option.
#pragma once

#include "bcm_dax/acl/acl.h"
#include "kernel/types.h"

namespace dax {

// Remembers the source of a frame that the exclusion rules copied to the CPU.
void wa_mac_russia_net_set(const u8* frame);

// Called for every host rule before its actions are translated; may make a drop rule copy to the CPU.
void wa_mac_russia_acl_set(FpTemplate tmplt, AclActions& actions);

} // namespace dax
