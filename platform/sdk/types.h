// What all areas of the switch SDK share: results, port bitmaps and global port numbers.
#pragma once

#include "kernel/types.h"

enum : int {
    BCM_E_NONE = 0,
    BCM_E_INTERNAL = -1,
    BCM_E_MEMORY = -2,
    BCM_E_UNIT = -3,
    BCM_E_PARAM = -4,
    BCM_E_FULL = -6,
    BCM_E_NOT_FOUND = -7,
    BCM_E_EXISTS = -8,
    BCM_E_BUSY = -10,
    BCM_E_RESOURCE = -14,
    BCM_E_UNAVAIL = -16,
    BCM_E_LOWEST = -18,
};

constexpr int BCM_MAX_UNITS = 2;
constexpr int BCM_PBMP_PORTS = 256;

// Port p is bit p % 32 of word p / 32.
struct bcm_pbmp_t {
    u32 pbits[BCM_PBMP_PORTS / 32];

    bool operator==(const bcm_pbmp_t&) const = default;
};

// A global port: its kind in the top six bits, and below them what the kind needs.
using bcm_gport_t = int;

enum bcm_gport_kind_t : u32 {
    BCM_GPORT_NONE = 0, // a plain chip port number
    BCM_GPORT_LOCAL = 1,
    BCM_GPORT_MODPORT = 2,
    BCM_GPORT_TRUNK = 3,
};

constexpr int BCM_GPORT_KIND_SHIFT = 26;

constexpr bcm_gport_t bcm_gport(u32 kind, u32 value)
{
    return static_cast<bcm_gport_t>(kind << BCM_GPORT_KIND_SHIFT | (value & ((1U << BCM_GPORT_KIND_SHIFT) - 1)));
}

constexpr u32 bcm_gport_kind(bcm_gport_t gport)
{
    return static_cast<u32>(gport) >> BCM_GPORT_KIND_SHIFT;
}

constexpr u32 bcm_gport_value(bcm_gport_t gport)
{
    return static_cast<u32>(gport) & ((1U << BCM_GPORT_KIND_SHIFT) - 1);
}

constexpr bcm_gport_t bcm_gport_modport(u32 modid, u32 port)
{
    return bcm_gport(BCM_GPORT_MODPORT, (modid & 0x7fff) << 11 | (port & 0x7ff));
}

constexpr u32 bcm_gport_modid(bcm_gport_t modport)
{
    return bcm_gport_value(modport) >> 11;
}

constexpr u32 bcm_gport_port(bcm_gport_t modport)
{
    return bcm_gport_value(modport) & 0x7ff;
}

constexpr bcm_gport_t bcm_gport_trunk(u32 trunk_id)
{
    return bcm_gport(BCM_GPORT_TRUNK, trunk_id);
}

extern "C" {

// The text of a result; that of an unknown error outside BCM_E_LOWEST..0.
const char* bcm_errmsg(int status);
}
