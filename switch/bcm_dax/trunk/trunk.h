// Aggregation groups and stacking.
#pragma once

#include "kernel/types.h"

namespace dax {

int bcm_stack_init();

// The member through which the CPU sends on a group. Any other interface gives -1 and leaves `apindex` as it is.
int bcm_dax_get_apindex_by_agindex(u32 agindex, u32* apindex);

} // namespace dax
