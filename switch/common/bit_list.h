// Bit lists in KEL's layout: byte arrays in which bit 0 is the most significant bit of the first byte.
// A list does not know its length; the caller keeps every bit number and count within it.
#pragma once

#include "common/bits.h"
#include "kernel/types.h"

namespace dax {

constexpr u8 bit_list_mask(u32 bit)
{
    return static_cast<u8>(0x80U >> (bit % 8));
}

// Mask of the bits that a list of bit_count bits uses in its last, partial byte.
constexpr u8 bit_list_tail_mask(u32 bit_count)
{
    return static_cast<u8>(0xFF00U >> (bit_count % 8));
}

constexpr void KEL_BitLSet(u8* list, u32 bit)
{
    list[bit / 8] |= bit_list_mask(bit);
}

constexpr void KEL_BitLClr(u8* list, u32 bit)
{
    list[bit / 8] &= static_cast<u8>(~bit_list_mask(bit));
}

constexpr bool KEL_BitLTst(const u8* list, u32 bit)
{
    return (list[bit / 8] & bit_list_mask(bit)) != 0;
}

// Non-zero if ANY of the first bit_count bits is set: the sum of their bytes.
constexpr u32 KEL_BitLTstAll(const u8* list, u32 bit_count)
{
    const u32 whole_bytes = bit_count / 8;
    const u8 tail = bit_list_tail_mask(bit_count);
    u32 sum = tail != 0 ? list[whole_bytes] & tail : 0;
    for (u32 i = 0; i < whole_bytes; ++i)
        sum += list[i];
    return sum;
}

constexpr bool KEL_BitLIsAllBitSet(const u8* list, u32 bit_count)
{
    const u32 whole_bytes = bit_count / 8;
    for (u32 i = 0; i < whole_bytes; ++i) {
        if (list[i] != 0xFF)
            return false;
    }
    const u8 tail = bit_list_tail_mask(bit_count);
    return tail == 0 || (list[whole_bytes] & tail) == tail;
}

constexpr void KEL_BitLAnd(u8* destination, const u8* source, u32 byte_count)
{
    for (u32 i = 0; i < byte_count; ++i)
        destination[i] &= source[i];
}

constexpr void KEL_BitLOr(u8* destination, const u8* source, u32 byte_count)
{
    for (u32 i = 0; i < byte_count; ++i)
        destination[i] |= source[i];
}

constexpr void KEL_BitLNot(u8* list, u32 byte_count)
{
    for (u32 i = 0; i < byte_count; ++i)
        list[i] = static_cast<u8>(~list[i]);
}

// The VLAN list of KEL's records: VLAN v is bit v - 1, and the last two bits stand for no VLAN.
// An id outside 1..4094 is in no list, and adding or removing it changes nothing.
//
//     for (const u32 vlan : request.vlans)    // ascending; the list may change during the walk
struct VlanList {
    static constexpr u32 first_vlan = 1;
    static constexpr u32 last_vlan = 4094;
    static constexpr u32 byte_count = 512;

    u8 bits[byte_count];

    static constexpr bool is_vlan(u32 vlan) { return vlan >= first_vlan && vlan <= last_vlan; }

    constexpr bool has(u32 vlan) const { return is_vlan(vlan) && KEL_BitLTst(bits, vlan - 1); }
    constexpr bool empty() const { return KEL_BitLTstAll(bits, last_vlan) == 0; }

    constexpr void add(u32 vlan)
    {
        if (is_vlan(vlan))
            KEL_BitLSet(bits, vlan - 1);
    }

    constexpr void remove(u32 vlan)
    {
        if (is_vlan(vlan))
            KEL_BitLClr(bits, vlan - 1);
    }

    // The lowest VLAN of the list above `vlan`, or 0 when there is none.
    constexpr u32 next_after(u32 vlan) const
    {
        u32 bit = vlan;
        while (bit < last_vlan && !KEL_BitLTst(bits, bit))
            bit = bits[bit / 8] == 0 ? (bit / 8 + 1) * 8 : bit + 1;
        return bit < last_vlan ? bit + 1 : 0;
    }

    struct Iterator {
        const VlanList* list;
        u32 vlan;

        constexpr u32 operator*() const { return vlan; }
        constexpr Iterator& operator++()
        {
            vlan = list->next_after(vlan);
            return *this;
        }
        constexpr bool operator==(const Iterator&) const = default;
    };

    constexpr Iterator begin() const { return {this, next_after(0)}; }
    constexpr Iterator end() const { return {this, 0}; }

    constexpr u32 count() const
    {
        u32 vlans = 0;
        for (u32 vlan = next_after(0); vlan != 0; vlan = next_after(vlan))
            ++vlans;
        return vlans;
    }

    constexpr bool operator==(const VlanList&) const = default;
};
static_assert(sizeof(VlanList) == 512 && alignof(VlanList) == 1);

// Every VLAN id that a list can hold, ascending.
inline constexpr Range<u32> all_vlan_ids{VlanList::first_vlan, VlanList::last_vlan + 1};

} // namespace dax
