// Allocation that can fail, with the block owned by a guard.
#pragma once

#include "kel/memory.h"
#include "kernel/memory.h"

#include <new>
#include <span>
#include <type_traits>
#include <utility>

namespace dax {

// What KEL's memory monitor accounts a block to.
enum class Tag : u32 {
    EncapHandler = 4,
    VlanStorm = 18,
    VlanStatistics = 199,
    TemporaryRule = 200,
    ArpRequest = 239,
    Acl = 401,
    CpuProtect = 403,
    Debug = 404,
    Mac = 408,
    Mcast = 409,
    LinkWork = 411,
    Oam = 412,
    Port = 413,
    Qos = 414,
    Hwapi = 416,
    SystemRule = 416,
    Vlan = 418,
    Tunnel = 419,
    SpanningTree = 421,
    NumberList = 0x140001,
};

// Frees its block at the end of the scope, unless the block was released to another owner (a list, a
// work queue). That owner ends the block's life by making a guard of it again, or with `destroy`.
template<typename T, auto Free = KEL_Free>
class [[nodiscard]] Owned {
    static_assert(std::is_trivially_destructible_v<T>);

public:
    constexpr Owned() = default;
    explicit Owned(T* block) : m_block(block) {}
    Owned(Owned&& other) noexcept : m_block(other.release()) {}

    Owned& operator=(Owned other) noexcept
    {
        std::swap(m_block, other.m_block);
        return *this;
    }

    ~Owned()
    {
        if (m_block)
            Free(m_block);
    }

    explicit operator bool() const { return m_block != nullptr; }
    T& operator*() const { return *m_block; }
    T* operator->() const { return m_block; }
    T& operator[](size_t index) const { return m_block[index]; }
    T* get() const { return m_block; }
    T* release() { return std::exchange(m_block, nullptr); }

private:
    T* m_block = nullptr;
};

// Makes `count` value-initialised (for plain data: zeroed) objects of a block from any allocator.
template<typename T, auto Free>
Owned<T, Free> adopt(void* block, size_t count = 1)
{
    T* const objects = static_cast<T*>(block);
    for (size_t i = 0; objects && i < count; ++i)
        new (objects + i) T();
    return Owned<T, Free>(objects);
}

// Value-initialised objects from KEL's allocator; empty when memory is short.
template<typename T>
Owned<T> allocate(Tag tag, size_t count = 1)
{
    if (count > SIZE_MAX / sizeof(T))
        return {};
    return adopt<T, KEL_Free>(KEL_Malloc(static_cast<u32>(tag), count * sizeof(T)), count);
}

// A value-initialised object from the kernel's own allocator, which KEL does not account for.
template<typename T>
Owned<T, kfree> kernel_allocate(gfp_t flags = gfp_kernel)
{
    return adopt<T, kfree>(kmalloc(sizeof(T), flags));
}

// Frees an object that came from `allocate` and was released.
template<typename T>
void destroy(T& object)
{
    KEL_Free(&object);
}

// The list that follows a record in the same block, `offset` bytes from the record's start.
template<typename Record>
std::span<const u32> words_behind(const Record& record, u32 offset, u32 count)
{
    return {reinterpret_cast<const u32*>(reinterpret_cast<const u8*>(&record) + offset), count};
}

} // namespace dax
