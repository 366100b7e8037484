#include "sim/sdk/transit.h"

namespace sim {
namespace {

constexpr unsigned vlan_id_mask = 0xfff;
constexpr unsigned cfi_bit = 0x1000;
constexpr unsigned priority_shift = 13;

u64 read_mac(const Frame& frame, std::size_t offset)
{
    return u64{read16(frame, offset)} << 32 | u64{read16(frame, offset + 2)} << 16 | read16(frame, offset + 4);
}

} // namespace

u16 read16(const Frame& frame, std::size_t offset)
{
    return static_cast<u16>(frame.at(offset) << 8 | frame.at(offset + 1));
}

std::optional<VlanTag> first_tag(const Frame& frame, u16 tpid)
{
    if (frame.size() < ether_type_offset + tag_bytes || read16(frame, ether_type_offset) != tpid)
        return std::nullopt;
    const unsigned control = read16(frame, ether_type_offset + sizeof tpid);
    return VlanTag{static_cast<u16>(control & vlan_id_mask), static_cast<u8>(control >> priority_shift),
                   (control & cfi_bit) != 0};
}

Frame with_tag(Frame frame, VlanTag tag, u16 tpid)
{
    const unsigned control =
        unsigned{tag.priority} << priority_shift | (tag.cfi ? cfi_bit : 0) | (tag.vlan & vlan_id_mask);
    frame.insert(frame.begin() + ether_type_offset, {static_cast<u8>(tpid >> 8), static_cast<u8>(tpid),
                                                     static_cast<u8>(control >> 8), static_cast<u8>(control)});
    return frame;
}

Frame without_tag(Frame frame)
{
    frame.erase(frame.begin() + ether_type_offset, frame.begin() + ether_type_offset + tag_bytes);
    return frame;
}

u64 Transit::destination_mac() const
{
    return read_mac(frame, 0);
}

u64 Transit::source_mac() const
{
    return read_mac(frame, mac_bytes);
}

} // namespace sim
