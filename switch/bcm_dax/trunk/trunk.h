// Aggregation groups and stacking.
#pragma once

#include "common/device.h"

namespace dax {

int bcm_stack_init();

// Gives a port that has joined a VLAN the uRPF settings of that VLAN, or takes them from one that has left.
int bcm_dax_urpf_vlan_memeber_change_notify(int unit, u32 vlan, int port, bool added);
// Makes the device of a group: of a stack trunk if the name begins with "is", else of an ordinary group, along with its
// SDK trunk.
int ag_create(const char* name);
// Takes the caller's reference: a device cannot be unregistered while it is held.
int ag_destory(DeviceRef group);

// The aggregation group with this id, or none; never a stack trunk. Called for every frame of a group member, in
// interrupt context.
DeviceRef ordinary_group_by_tgid(u32 tgid);

// The member through which the CPU sends on a group. Any other interface gives -1 and leaves `apindex` as it is.
int bcm_dax_get_apindex_by_agindex(u32 agindex, u32* apindex);

} // namespace dax
