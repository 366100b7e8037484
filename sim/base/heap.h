// The memory behind all of the platform's allocators: dirty when fresh, counted while it lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace sim {

// What fresh memory is filled with, so that a read before the first write shows.
inline constexpr uint8_t dirt = 0xa5;

// `allocator` is the platform function's name, under which the allocation can be made to fail.
void* heap_allocate(const char* allocator, size_t size, uint32_t tag = 0);

// Stops unless the block is live and came from `allocator`. Null is accepted.
void heap_free(const char* allocator, const void* block);

bool is_live_block(const void* block);

// The number of live blocks by owner: the allocator's name, followed by the tag if there is one
// ("KEL_Malloc 401"). Owners without a block are left out.
using HeapCensus = std::map<std::string, int>;
HeapCensus live_blocks();

size_t live_bytes();

} // namespace sim
