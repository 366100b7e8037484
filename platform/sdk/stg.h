// The SDK's spanning-tree groups (STGs). Every VLAN is in one of them, and every port has a state in each.
#pragma once

#include "sdk/types.h"

// Exists from the start and cannot be destroyed.
inline constexpr int BCM_STG_DEFAULT = 1;

enum bcm_stp_state_t : int {
    BCM_STP_DISABLE = 0,
    BCM_STP_BLOCK = 1,
    BCM_STP_LEARN = 3,
    BCM_STP_FORWARD = 4,
};

extern "C" {

int bcm_stg_create(int unit, int* stg);
int bcm_stg_create_id(int unit, int stg);
// VLANs that are still in the group return to the default one.
int bcm_stg_destroy(int unit, int stg);

int bcm_vlan_stg_set(int unit, u32 vlan, int stg);

int bcm_stg_stp_set(int unit, int stg, int port, bcm_stp_state_t state);
// Sets the port's state in every group that exists.
int bcm_port_stp_set(int unit, int port, bcm_stp_state_t state);
}
