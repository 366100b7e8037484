#include "kernel/memory.h"

#include "sim/base/heap.h"

#include <cstring>

namespace {

constexpr uintptr_t page_size = 0x1000;

} // namespace

void* kmalloc(size_t size, gfp_t)
{
    return sim::heap_allocate("kmalloc", size);
}

void* kzalloc(size_t size, gfp_t flags)
{
    void* block = kmalloc(size, flags);
    return block ? std::memset(block, 0, size) : nullptr;
}

void kfree(const void* block)
{
    sim::heap_free("kmalloc", block);
}

void* vmalloc(size_t size)
{
    return sim::heap_allocate("vmalloc", size);
}

void vfree(const void* block)
{
    sim::heap_free("vmalloc", block);
}

// All of this process is the kernel, but for the pages of null and of the error codes.
bool is_kernel_pointer(const void* pointer)
{
    const auto address = reinterpret_cast<uintptr_t>(pointer);
    return address >= page_size && address <= UINTPTR_MAX - page_size;
}
