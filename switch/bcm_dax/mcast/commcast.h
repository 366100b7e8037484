// The chip-independent helpers of multicast routing: its hash, and the VLANs of an interface.
#pragma once

#include "bcm_dax/vlan/vlan.h"

namespace dax {

// Not the published FNV-1: the multiplier is another, and the start value is 0.
constexpr u32 common_fnv_hash(std::span<const u8> bytes, u32 bucket_count)
{
    constexpr u32 multiplier = 0x0811c9d5;
    u32 hash = 0;
    for (const u8 byte : bytes)
        hash = hash * multiplier ^ byte;
    return bytes.empty() ? 0 : hash % bucket_count;
}

// VLAN v is bit v - 1.
using VlanSet = BitSet<routed_port_vlan>;

constexpr u32 vlan_of_bit(u32 bit)
{
    return bit + 1;
}

constexpr bool is_loopback(const net_device& dev)
{
    return (dev.flags & netdev_flag_loopback) != 0;
}

// A port or group is in the VLAN of routed ports. For a loopback device: 0, and `vlan` as it was. A sub-interface has
// no single VLAN and fails.
int common_dax_single_vlan_id_get(u32 ifindex, u32& vlan);

// Both add to the set. For a loopback device the first adds nothing and answers 0.
int common_dax_vlan_id_get(u32 ifindex, VlanSet& vlans);
int internal_common_dax_vlan_id_get(const net_device& dev, VlanSet& vlans);

} // namespace dax
