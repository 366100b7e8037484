// Frames are read and written byte by byte, in wire order.
#pragma once

#include "kernel/types.h"

namespace dax {

// Offsets in a frame with one VLAN tag, which is how the chips hand frames to the CPU.
namespace frame_offset {
constexpr u32 destination = 0;
constexpr u32 source = 6;
constexpr u32 tpid = 12;
constexpr u32 tci = 14;
constexpr u32 ether_type = 16;
constexpr u32 payload = 18;
} // namespace frame_offset

constexpr u16 tpid_8021q = 0x8100;
constexpr u16 tpid_8021ad = 0x88a8;
constexpr u16 tpid_qinq = 0x9100;
constexpr u32 vlan_tag_bytes = 4;
constexpr u16 vlan_id_mask = 0xfff;
constexpr u32 vlan_priority_shift = 13;
constexpr u32 tag_priority_count = 8; // values of the priority field of a VLAN tag

constexpr u16 load_be16(const u8* bytes)
{
    return static_cast<u16>(bytes[0] << 8 | bytes[1]);
}

constexpr u32 load_be32(const u8* bytes)
{
    return u32{load_be16(bytes)} << 16 | load_be16(bytes + 2);
}

constexpr void store_be16(u8* bytes, u16 value)
{
    bytes[0] = static_cast<u8>(value >> 8);
    bytes[1] = static_cast<u8>(value);
}

constexpr void store_be32(u8* bytes, u32 value)
{
    store_be16(bytes, static_cast<u16>(value >> 16));
    store_be16(bytes + 2, static_cast<u16>(value));
}

} // namespace dax
