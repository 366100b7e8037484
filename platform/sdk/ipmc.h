// The SDK's IP-multicast table, which leads a (source, group) of one ingress interface to a multicast group.
#pragma once

#include "sdk/multicast.h"

#include <array>

// bcm_ipmc_addr_t::flags, named after what the driver uses them for.
inline constexpr u32 BCM_IPMC_HIT = 0x2;
inline constexpr u32 BCM_IPMC_IPV6 = 0x20;
inline constexpr u32 BCM_IPMC_HIT_QUERY = 0x40;         // goes with BCM_IPMC_HIT into a find; its meaning is not known
inline constexpr u32 BCM_IPMC_EVERY_ENTRY = 0x80000000; // the driver always sets it; its meaning is not known

// Flags of bcm_port_ipmc_modify_set.
inline constexpr u32 BCM_PORT_IPMC_MODIFY_DEFAULT = 0;
inline constexpr u32 BCM_PORT_IPMC_MODIFY_VLAN_COPY = 5;

struct bcm_ipmc_addr_t {
    u32 source;
    u32 destination;
    std::array<u8, 16> source6;
    std::array<u8, 16> destination6;
    u32 vid; // the ingress interface, which is the VLAN id until the VLAN gets a layer-3 interface
    u32 valid;
    u32 flags;
    bcm_multicast_t group;

    bool operator==(const bcm_ipmc_addr_t&) const = default;
};

extern "C" {

int bcm_ipmc_enable(int unit, int enable);
int bcmx_ipmc_enable(int enable);

void bcm_ipmc_addr_t_init(bcm_ipmc_addr_t* entry);
// The group must exist.
int bcm_ipmc_add(int unit, const bcm_ipmc_addr_t* entry);
// Goes by the addresses and `vid`, and fills in the rest.
int bcm_ipmc_find(int unit, bcm_ipmc_addr_t* entry);
int bcm_ipmc_remove(int unit, const bcm_ipmc_addr_t* entry);

int bcm_port_ipmc_modify_set(int unit, int port, u32 flags);
}
