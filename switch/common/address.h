// Addresses as records and the SDK hold them: bytes in wire order, with no alignment of their own.
#pragma once

#include "kernel/types.h"

#include <algorithm>
#include <array>

namespace dax {

using MacAddress = std::array<u8, 6>;
using Ipv6Address = std::array<u8, 16>;

inline constexpr MacAddress broadcast_mac = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
inline constexpr MacAddress full_mac_mask = broadcast_mac;

template<size_t Size>
constexpr bool is_zero(const std::array<u8, Size>& address)
{
    return address == std::array<u8, Size>{};
}

constexpr bool is_multicast(const MacAddress& mac)
{
    return mac[0] & 1;
}

constexpr MacAddress load_mac(const u8* bytes)
{
    MacAddress mac{};
    std::copy_n(bytes, mac.size(), mac.begin());
    return mac;
}

constexpr void store_mac(u8* bytes, const MacAddress& mac)
{
    std::copy(mac.begin(), mac.end(), bytes);
}

// Counts the address on as one 48-bit number.
constexpr MacAddress mac_plus(MacAddress mac, u32 count)
{
    u64 carry = count;
    for (auto byte = mac.rbegin(); byte != mac.rend(); ++byte, carry >>= 8) {
        carry += *byte;
        *byte = static_cast<u8>(carry);
    }
    return mac;
}

} // namespace dax

// The six arguments of a format that prints a MAC address.
#define MAC_BYTES(mac) (mac)[0], (mac)[1], (mac)[2], (mac)[3], (mac)[4], (mac)[5]
