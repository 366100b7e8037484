// The kernel's allocators. They answer null when there is no memory, and freeing null does nothing.
#pragma once

#include "kernel/types.h"

enum gfp_t : u32 {
    gfp_kernel, // may sleep
    gfp_atomic,
};

extern "C" {

void* kmalloc(size_t size, gfp_t flags);
void* kzalloc(size_t size, gfp_t flags);
void kfree(const void* block);

// For large blocks, which need only be virtually contiguous. May sleep.
void* vmalloc(size_t size);
void vfree(const void* block);

// Whether the value lies in the kernel's address range, as null, user addresses and error codes do not.
bool is_kernel_pointer(const void* pointer);

// The memory behind a kernel address that a caller put into a 32-bit word of a record; null unless all `size` bytes
// exist.
void* kernel_address_to_pointer(u32 address, size_t size);
}
