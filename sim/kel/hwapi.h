// KEL's side of the hardware API: sends commands to the entries that the driver has registered.
#pragma once

#include "kel/hwapi.h"

#include <span>

namespace sim {

bool hwapi_registered();

// As a kernel caller. Each stops the simulator if the driver has not registered the entry.
int hwapi_set(u32 command, u32 ifindex, void* record);
int hwapi_get(u32 command, u32 ifindex, void* record);
int hwapi_del(u32 command, u32 ifindex, void* record);

// As a user process: header and record go through user space, and `record` gets the answer.
int hwapi_ioctl(u32 command, u32 ifindex, std::span<u8> record);

// The same for a header that the caller has put into user space, or has not.
int hwapi_ioctl_at(u32 header_address);

} // namespace sim
