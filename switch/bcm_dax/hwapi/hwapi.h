// The hardware API: the two ways by which KEL's commands enter the driver.
//
// Kernel callers use the registered set, get and delete entries, which answer a few commands and
// pass the rest to the central dispatch. User processes come through the board callback and reach
// a smaller set of handlers under numbers of their own. Handlers run in the caller's context, and
// KEL sends its commands one at a time, so neither way takes a lock.
#pragma once

#include "kernel/types.h"

namespace dax {

int dax_hwapi_init();
int dax_hwapi_destroy();

int dax_hwapi_set(u32 command, u32 ifindex, void* record);
int dax_hwapi_get(u32 command, u32 ifindex, void* record);
int dax_hwapi_del(u32 command, u32 ifindex, void* record);

// The central dispatch, reached through switch_drv.
int bcm_dax_hwapi_set(u32 command, u32 ifindex, void* record);
int bcm_dax_hwapi_get(u32 command, u32 ifindex, void* record);
int bcm_dax_hwapi_del(u32 command, u32 ifindex, void* record);

// The board callback for user-space requests; takes the user address of a kel_hwapi_header.
int hwapi_ioctl_handler(u32 header_address);

} // namespace dax
