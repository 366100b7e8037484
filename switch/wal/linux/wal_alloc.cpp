// Tracked memory: every block is listed, and fenced by two words that wal_free checks.
#include "common/format.h"
#include "common/list.h"
#include "common/lock.h"
#include "kernel/memory.h"
#include "wal/linux/wal.h"

namespace dax {
namespace {

constexpr u32 start_word = 0xAAAAAAAA;
constexpr u32 end_word = 0xBBBBBBBB;

enum class Source : u32 { Kmalloc = 1, Vmalloc = 2 };

// Followed by the caller's area, rounded up to whole words, and the end word.
struct TrackedBlock {
    u32 start;
    u32 size; // as asked for
    ListLink<TrackedBlock> link;
    const char* description;
    Source source;
};
static_assert(sizeof(void*) != sizeof(u32) || sizeof(TrackedBlock) == 24);

List<TrackedBlock> _wal_alloc_info; // newest first
// Guards linking into and unlinking from the list.
constinit spinlock_t alloc_lock{.name = "wal_alloc_lock"};

u32 words_for(u32 size)
{
    return wal_ceil_func(size, sizeof(u32));
}

u32* area_of(TrackedBlock& block)
{
    return reinterpret_cast<u32*>(&block + 1);
}

u32& end_word_of(TrackedBlock& block)
{
    return area_of(block)[words_for(block.size)];
}

// Searches rather than steps back from the pointer, so that a foreign pointer is never followed.
TrackedBlock* unlink_block(const void* memory)
{
    const SpinLockGuard guard(alloc_lock);
    TrackedBlock* const found = _wal_alloc_info.find([&](TrackedBlock& block) { return area_of(block) == memory; });
    if (found)
        _wal_alloc_info.remove(*found);
    return found;
}

// The checks of wal_free, under the names by which a failed assertion reports them.
bool GOOD_PTR(const void* pointer)
{
    return is_kernel_pointer(pointer);
}

bool GOOD_START(const TrackedBlock* block)
{
    return block->start == start_word;
}

bool GOOD_END(TrackedBlock* block)
{
    return end_word_of(*block) == end_word;
}

} // namespace

void* wal_alloc(u32 size, const char* description)
{
    u32 total = 0;
    if (__builtin_add_overflow(u64{words_for(size)} * sizeof(u32), sizeof(TrackedBlock) + sizeof(end_word), &total))
        return nullptr;

    Source source = Source::Kmalloc;
    void* memory = kmalloc(total, gfp_atomic);
    if (!memory) {
        source = Source::Vmalloc;
        memory = vmalloc(total);
    }
    if (!memory)
        return nullptr;

    TrackedBlock& block = *static_cast<TrackedBlock*>(memory);
    block = {start_word, size, {}, description ? description : "unknown", source};
    end_word_of(block) = end_word;
    const SpinLockGuard guard(alloc_lock);
    _wal_alloc_info.push_front(block);
    return area_of(block);
}

void wal_free(void* addr)
{
    if (!WAL_ASSERT(GOOD_PTR(addr)))
        return;
    TrackedBlock* const ai = unlink_block(addr);
    if (!WAL_ASSERT(GOOD_PTR(ai)) || !WAL_ASSERT(GOOD_START(ai)) || !WAL_ASSERT(GOOD_END(ai)))
        return;

    if (ai->source == Source::Kmalloc)
        kfree(ai);
    else if (ai->source == Source::Vmalloc)
        vfree(ai);
    else
        printk("<3>%s: Unknown source: %lu\n", "wal_free", ai->source);
}

void wal_free_safe(void* memory)
{
    if (memory)
        wal_free(memory);
}

int wal_alloc_stat()
{
    u32 total = 0;
    for (TrackedBlock& block : _wal_alloc_info) {
        printk("%8p: 0x%08x %s\n", area_of(block), block.size, block.description ? block.description : "???");
        total += block.size;
    }
    return printk("Grand total of %d bytes allocated\n", total);
}

void wal_alloc_purge(PurgeCallback before_free)
{
    for (TrackedBlock& block : _wal_alloc_info) {
        if (before_free)
            before_free(area_of(block), block.size, block.description);
        wal_free(area_of(block));
    }
}

} // namespace dax
