// The group ids, for the multicast start-up, which reserves id 0 before any command can come.
#pragma once

#include "bcm_dax/mcast/mcast.h"
#include "common/bits.h"

namespace dax {

// A set bit is an id in use.
extern BitSet<mcast_gid_count> gid_free_bmp;

} // namespace dax
