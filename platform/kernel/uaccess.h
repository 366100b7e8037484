// Checked copies between the kernel and the calling process.
#pragma once

#include "kernel/types.h"

using user_address_t = u32;

extern "C" {

// Both return the number of bytes that could not be copied. What could not be read is zeroed.
size_t copy_from_user(void* to, user_address_t from, size_t size);
size_t copy_to_user(user_address_t to, const void* from, size_t size);
}
