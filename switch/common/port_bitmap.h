#pragma once

#include "common/bits.h"
#include "sdk/types.h"

namespace dax {

// A set of one chip's ports that the SDK takes and fills as its own bitmap. Numbers that are no
// ports are never members.
struct PortBitmap : bcm_pbmp_t {
    constexpr PortBitmap() : bcm_pbmp_t{} {}
    constexpr PortBitmap(const bcm_pbmp_t& ports) : bcm_pbmp_t(ports) {}

    static constexpr PortBitmap of(u32 port) { return PortBitmap().add(port); }

    constexpr bool has(u32 port) const { return port < BCM_PBMP_PORTS && (pbits[port / 32] >> port % 32 & 1); }

    constexpr PortBitmap& add(u32 port)
    {
        if (port < BCM_PBMP_PORTS)
            pbits[port / 32] |= 1U << port % 32;
        return *this;
    }

    constexpr PortBitmap& remove(u32 port) { return *this -= of(port); }

    constexpr PortBitmap& operator|=(const bcm_pbmp_t& other)
    {
        for (u32 i = 0; i < BCM_PBMP_PORTS / 32; ++i)
            pbits[i] |= other.pbits[i];
        return *this;
    }

    constexpr PortBitmap& operator-=(const bcm_pbmp_t& other)
    {
        for (u32 i = 0; i < BCM_PBMP_PORTS / 32; ++i)
            pbits[i] &= ~other.pbits[i];
        return *this;
    }

    constexpr PortBitmap& operator&=(const bcm_pbmp_t& other) { return *this -= *this - other; }

    constexpr PortBitmap operator|(const bcm_pbmp_t& other) const { return PortBitmap(*this) |= other; }
    constexpr PortBitmap operator-(const bcm_pbmp_t& other) const { return PortBitmap(*this) -= other; }
    constexpr PortBitmap operator&(const bcm_pbmp_t& other) const { return PortBitmap(*this) &= other; }

    constexpr SetBitIterator<int> begin() const { return {pbits, 0}; }
    constexpr SetBitIterator<int> end() const { return {pbits, BCM_PBMP_PORTS}; }
    constexpr bool empty() const { return begin() == end(); }

    constexpr int count() const
    {
        int ports = 0;
        for (const u32 bits : pbits)
            ports += std::popcount(bits);
        return ports;
    }
};
static_assert(sizeof(PortBitmap) == 32);

} // namespace dax
