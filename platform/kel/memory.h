// KEL's allocator, which accounts every block to a tag.
#pragma once

#include "kernel/types.h"

extern "C" {

// The block is not cleared. Null when memory is short.
void* KEL_Malloc(u32 tag, size_t size);
void KEL_Free(void* block);
}
