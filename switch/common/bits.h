// Ranges over numbers and over the set bits of a bitmap.
#pragma once

#include "kernel/types.h"

#include <bit>
#include <span>

namespace dax {

// The numbers from `first` up to, but without, `limit`.
template<typename T>
class Range {
public:
    struct Iterator {
        T value;

        constexpr T operator*() const { return value; }
        constexpr void operator++() { ++value; }
        constexpr bool operator==(const Iterator&) const = default;
    };

    constexpr Range(T first, T limit) : m_first(first), m_limit(limit < first ? first : limit) {}
    constexpr Iterator begin() const { return {m_first}; }
    constexpr Iterator end() const { return {m_limit}; }
    constexpr bool contains(T value) const { return value >= m_first && value < m_limit; }

private:
    T m_first;
    T m_limit;
};

// Walks the set bits of an array of words in ascending order; bit n is bit n % 32 of word n / 32.
template<typename Number>
class SetBitIterator {
public:
    constexpr SetBitIterator(std::span<const u32> words, u32 from) : m_words(words), m_bit(from) { seek(); }
    constexpr Number operator*() const { return static_cast<Number>(m_bit); }
    constexpr bool operator==(const SetBitIterator& other) const { return m_bit == other.m_bit; }

    constexpr void operator++()
    {
        ++m_bit;
        seek();
    }

private:
    constexpr void seek()
    {
        for (; m_bit / 32 < m_words.size(); m_bit = (m_bit | 31) + 1) {
            if (const u32 rest = m_words[m_bit / 32] >> m_bit % 32) {
                m_bit += std::countr_zero(rest);
                return;
            }
        }
    }

    std::span<const u32> m_words;
    u32 m_bit;
};

// A set of the numbers below `Size`, for the driver's own use: KEL's bit lists have another layout.
// Numbers from `Size` on are never members, and adding one does nothing.
template<u32 Size>
struct BitSet {
    static constexpr u32 word_count = (Size + 31) / 32;

    constexpr bool has(u32 bit) const { return bit < Size && (bits[bit / 32] >> bit % 32 & 1); }

    constexpr void add(u32 bit)
    {
        if (bit < Size)
            bits[bit / 32] |= 1U << bit % 32;
    }

    constexpr void remove(u32 bit)
    {
        if (bit < Size)
            bits[bit / 32] &= ~(1U << bit % 32);
    }

    // For a set that is used without a lock.
    void add_atomically(u32 bit)
    {
        if (bit < Size)
            __atomic_fetch_or(&bits[bit / 32], 1U << bit % 32, __ATOMIC_RELAXED);
    }

    void remove_atomically(u32 bit)
    {
        if (bit < Size)
            __atomic_fetch_and(&bits[bit / 32], ~(1U << bit % 32), __ATOMIC_RELAXED);
    }

    // The lowest number from `from` on that is not a member; `Size` when there is none.
    constexpr u32 first_free(u32 from = 0) const
    {
        for (; from < Size; from = (from | 31) + 1) {
            if (const u32 rest = ~bits[from / 32] >> from % 32)
                return from + std::countr_zero(rest);
        }
        return Size;
    }

    constexpr u32 count() const
    {
        u32 members = 0;
        for (const u32 word : bits)
            members += std::popcount(word);
        return members;
    }

    constexpr BitSet& operator&=(const BitSet& other)
    {
        for (u32 i = 0; i < word_count; ++i)
            bits[i] &= other.bits[i];
        return *this;
    }

    constexpr SetBitIterator<u32> begin() const { return {bits, 0}; }
    constexpr SetBitIterator<u32> end() const { return {bits, word_count * 32}; }
    constexpr bool empty() const { return begin() == end(); }
    constexpr bool operator==(const BitSet&) const = default;

    u32 bits[word_count];
};

} // namespace dax
