// Aggregation groups and stacking.
#pragma once

#include "kernel/types.h"

namespace dax {

int bcm_stack_init();

// Gives a port that has joined a VLAN the uRPF settings of that VLAN, or takes them from one that has left.
int bcm_dax_urpf_vlan_memeber_change_notify(int unit, u32 vlan, int port, bool added);

// The member through which the CPU sends on a group. Any other interface gives -1 and leaves `apindex` as it is.
int bcm_dax_get_apindex_by_agindex(u32 agindex, u32* apindex);

} // namespace dax
