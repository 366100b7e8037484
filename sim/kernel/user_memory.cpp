/*
 * Hands out 32-bit addresses for memory of the host process and resolves them again. A `Mapping`
 * enters its bytes in the ordered map `regions` and removes them when it is destroyed; the copy
 * functions and `kernel_address_to_pointer` look addresses up through `mapped_from`. The bytes are
 * not copied, so they must outlive their mapping.
 */
#include "sim/kernel/user_memory.h"

#include "kernel/memory.h"
#include "sim/base/stop.h"
#include "sim/kernel/cpu.h"

#include <algorithm>
#include <map>

using sim::AddressSpace;

namespace {

constexpr u32 user_base = 0x1000'0000;
constexpr u32 kernel_base = 0xc000'0000;
constexpr u32 space_size = 0x3000'0000;
constexpr u32 page_size = 0x1000;

struct Region {
    std::span<u8> bytes;
    AddressSpace space;
};

std::map<u32, Region> regions;

// What is mapped from `address` on; empty if nothing is.
Region mapped_from(u32 address)
{
    // Only the last region that starts at or below the address can contain it.
    const auto above = regions.upper_bound(address);
    if (above == regions.begin())
        return {};
    const auto& [start, region] = *std::prev(above);
    if (address - start >= region.bytes.size())
        return {};
    return {region.bytes.subspan(address - start), region.space};
}

// The lowest page from `base` on that leaves a hole before and behind `size` bytes.
u32 free_address(u32 base, size_t size)
{
    // 1 byte takes two pages, so that after a mapping at 0x10000000 the next starts at 0x10002000
    // with a hole between.
    const auto span_of = [](size_t bytes) { return static_cast<u32>(bytes / page_size + 2) * page_size; };
    u32 address = base;
    for (auto next = regions.lower_bound(base); next != regions.end() && next->first < address + span_of(size); ++next)
        address = next->first + span_of(next->second.bytes.size());
    // The size is tested first, as the subtraction would wrap for a larger one.
    if (size > space_size || address - base > space_size - size)
        sim::stop("the 32-bit address space is full");
    return address;
}

} // namespace

namespace sim {

Mapping::Mapping(void* bytes, size_t size, AddressSpace space)
    : m_address(free_address(space == AddressSpace::Kernel ? kernel_base : user_base, size))
{
    regions[m_address] = {{static_cast<u8*>(bytes), size}, space};
}

Mapping::~Mapping()
{
    regions.erase(m_address);
}

} // namespace sim

size_t copy_from_user(void* to, user_address_t from, size_t size)
{
    sim::cpu::check_may_sleep("user memory");
    const Region source = mapped_from(from);
    const size_t readable = source.space == AddressSpace::Kernel ? 0 : std::min(size, source.bytes.size());
    u8* rest = std::copy_n(source.bytes.begin(), readable, static_cast<u8*>(to));
    // Asked for 32 bytes where 20 are mapped, it copies 20, zeroes 12 and returns 12, the number
    // not copied.
    std::fill_n(rest, size - readable, u8{0});
    return size - readable;
}

size_t copy_to_user(user_address_t to, const void* from, size_t size)
{
    sim::cpu::check_may_sleep("user memory");
    const Region target = mapped_from(to);
    // An unmapped address yields a region whose space is `User` by default but which has no bytes,
    // so nothing is written.
    const size_t writable = target.space == AddressSpace::User ? std::min(size, target.bytes.size()) : 0;
    std::copy_n(static_cast<const u8*>(from), writable, target.bytes.begin());
    return size - writable;
}

void* kernel_address_to_pointer(u32 address, size_t size)
{
    const Region region = mapped_from(address);
    return region.space == AddressSpace::Kernel && size <= region.bytes.size() ? region.bytes.data() : nullptr;
}
