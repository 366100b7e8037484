// Use counts for tunnel terminators that several tunnels share. IP-in-IP tunnels have one each and do without.
#pragma once

#include "kernel/types.h"

#include <array>

namespace dax {

using TerminatorKey = std::array<u8, 20>;

void bcm_dax_iptunnel_ref_init();
// Both give the entry's number, counted from 1, and its new count; 0 for a full table or an unknown entry.
u32 _IpTunnelTerminatorRefAdd(const TerminatorKey& key, u32 value, u32& count);
u32 _IpTunnelTerminatorRefDel(const TerminatorKey& key, u32 value, u32& count);

} // namespace dax
