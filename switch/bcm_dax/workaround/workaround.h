// The MAC exclusion option: stations whose frames a MAC ACL drops are left out of the table that KEL reads.
#pragma once

#include "bcm_dax/acl/acl.h"
#include "kernel/types.h"
#include "sdk/l2.h"

namespace dax {

// The dropped frames are copied to this CPU queue.
inline constexpr u8 mac_exclusion_queue = 1;

void wa_mac_russia_mac_exclude_init();
// Forgets the stations. Rules that are installed stay as they are.
int wa_mac_russia_mac_exclude_set(u32 enable);

// Called for every host rule before its actions are translated; may make a drop rule copy to the CPU.
void wa_mac_russia_acl_set(FpTemplate tmplt, AclActions& actions);

// Remembers the source of a frame that the exclusion rules copied to the CPU.
void wa_mac_russia_net_set(const u8* frame);

// Whether the entry is to be hidden.
bool wa_mac_russia_exlude_addr_find(const bcm_l2_addr_t& entry);

} // namespace dax
