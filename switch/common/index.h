// An intrusive hash index, kept beside a list that would be too long to search.
#pragma once

#include "kernel/types.h"

#include <array>
#include <bit>
#include <type_traits>

namespace dax {

template<typename T>
struct IndexLink {
    T* next;
};

// `KeyOf` is the member that holds a node's key, or a function of the node that computes it. A key is
// an integer, or a structure without padding that has ==; it must not change while the node is
// indexed. Nodes with equal keys are found in the order of their insertion. A zeroed index is empty.
//
//     Index<Stream, &Stream::group, 1024> streams_by_group;
template<typename T, auto KeyOf, u32 BucketCount, IndexLink<T> T::*Link = &T::index_link>
class Index {
    static_assert(BucketCount > 1 && std::has_single_bit(BucketCount));

    static auto key_of(const T& node)
    {
        if constexpr (std::is_member_object_pointer_v<decltype(KeyOf)>)
            return node.*KeyOf;
        else
            return KeyOf(node);
    }

public:
    using Key = std::remove_cvref_t<std::invoke_result_t<decltype(KeyOf), const T&>>;
    static_assert(std::has_unique_object_representations_v<Key>, "a key with padding cannot be hashed");

    void insert(T& node)
    {
        (node.*Link).next = nullptr;
        slot_holding(key_of(node), nullptr) = &node;
    }

    // Does nothing for a node that is not indexed.
    void remove(T& node)
    {
        T*& slot = slot_holding(key_of(node), &node);
        if (slot)
            slot = (node.*Link).next;
    }

    T* find(const Key& key) const { return first_match(m_buckets[bucket_of(key)], key); }

    // The next node with the same key.
    static T* find_next(const T& node) { return first_match((node.*Link).next, key_of(node)); }

    void clear() { m_buckets.fill(nullptr); }

private:
    static u32 bucket_of(const Key& key)
    {
        constexpr u32 golden_ratio = 0x9e3779b1;
        u32 hash = 0;
        for (const u8 byte : std::bit_cast<std::array<u8, sizeof(Key)>>(key))
            hash = (std::rotl(hash, 5) ^ byte) * golden_ratio;
        return hash >> (32 - std::countr_zero(BucketCount));
    }

    static T* first_match(T* node, const Key& key)
    {
        while (node && key_of(*node) != key)
            node = (node->*Link).next;
        return node;
    }

    // The link in the key's chain that points at `node`, or else the one that ends the chain.
    T*& slot_holding(const Key& key, const T* node)
    {
        T** slot = &m_buckets[bucket_of(key)];
        while (*slot && *slot != node)
            slot = &((*slot)->*Link).next;
        return *slot;
    }

    std::array<T*, BucketCount> m_buckets{};
};

} // namespace dax
