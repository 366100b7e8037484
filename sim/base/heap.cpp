#include "sim/base/heap.h"

#include "sim/base/console.h"
#include "sim/base/faults.h"
#include "sim/base/stop.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace sim {
namespace {

constexpr size_t box_memory_bytes = size_t{256} << 20;

struct Block {
    const char* allocator;
    uint32_t tag;
    size_t size;
};

// Never destroyed: the module's blocks outlive main(), and this keeps them reachable for the leak checker.
std::unordered_map<const void*, Block>& blocks()
{
    static auto& live = *new std::unordered_map<const void*, Block>;
    return live;
}

size_t bytes_in_use = 0;

} // namespace

void* heap_allocate(const char* allocator, size_t size, uint32_t tag)
{
    if (allocation_fails(allocator) || size > box_memory_bytes - bytes_in_use)
        return nullptr;
    void* const block = std::malloc(size ? size : 1);
    std::memset(block, dirt, size);
    blocks().emplace(block, Block{allocator, tag, size});
    bytes_in_use += size;
    return block;
}

void heap_free(const char* allocator, const void* block)
{
    if (!block)
        return;
    const auto live = blocks().find(block);
    if (live == blocks().end())
        stop(format("block %p of %s is freed twice, or was never allocated", block, allocator));
    if (std::strcmp(live->second.allocator, allocator) != 0)
        stop(format("a block of %s is freed as one of %s", live->second.allocator, allocator));
    bytes_in_use -= live->second.size;
    blocks().erase(live);
    std::free(const_cast<void*>(block));
}

bool is_live_block(const void* block)
{
    return blocks().contains(block);
}

HeapCensus live_blocks()
{
    HeapCensus census;
    for (const auto& [address, block] : blocks())
        ++census[block.allocator + (block.tag ? " " + std::to_string(block.tag) : "")];
    return census;
}

size_t live_bytes()
{
    return bytes_in_use;
}

} // namespace sim
