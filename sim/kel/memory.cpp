/*
 * Sends KEL's allocations and frees to the simulator's heap under one shared name.
 */
#include "kel/memory.h"

#include "sim/base/heap.h"

void* KEL_Malloc(u32 tag, size_t size)
{
    return sim::heap_allocate("KEL_Malloc", size, tag);
}

void KEL_Free(void* block)
{
    sim::heap_free("KEL_Malloc", block);
}
