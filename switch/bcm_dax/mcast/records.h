// KEL's multicast records. Other features get them through mcast.h.
#pragma once

#include "common/address.h"

#include <cstddef>

namespace dax {

// Where a record does not check its type, each one says what any other value counts as.
enum class McastIpType : u32 { Ipv4 = 1, Ipv6 = 2 };

// The bytes of an IPv6 address, four to a word.
using McastIpWords = std::array<u32, 4>;

// The record's type word says which of the two KEL wrote.
struct McastAddress {
    union {
        u32 ipv4; // in host order; the other words are not read
        McastIpWords ipv6;
    };
    u32 extra; // KEL's own
};
static_assert(sizeof(McastAddress) == 20);

// Snooping and VLAN copy.

struct L2mcEntryRequest {
    McastIpType type; // any other value: IPv6
    McastAddress source;
    McastAddress group;
    u32 vlan;
    u32 ifindex; // 0: no port
};
static_assert(sizeof(L2mcEntryRequest) == 52 && offsetof(L2mcEntryRequest, group) == 24);

struct VlanCopyRequest {
    McastIpType type; // any other value: IPv6
    McastAddress group;
    McastAddress source;
    u16 multicast_vlan;
    u16 unread;
    u32 ifindex; // 0: no port
    u16 replication_vlan;
};
static_assert(offsetof(VlanCopyRequest, multicast_vlan) == 44 && offsetof(VlanCopyRequest, replication_vlan) == 52);

enum class SnoopingProtocol : u32 { Igmp = 1, Mld = 2 };

struct PortFilterRequest {
    u32 flag; // 0 or 1: which of the protocol's two filters
    SnoopingProtocol protocol;
    s32 filter;
};
static_assert(sizeof(PortFilterRequest) == 12);

// Static multicast addresses.

// Record of Command::StaticMcast. The interface indexes of ports and groups follow it.
struct L2McastPortListRequest {
    static constexpr u32 whole_entry = 1; // a delete kind; any other takes out the listed ports

    MacAddress mac;
    u16 vlan;
    std::array<u8, 32> unread;
    u16 port_count;
    u32 ports_offset; // from the start of the record
    u32 delete_kind;
    u32 add_ports; // 0: the ports replace those of the entry
};
static_assert(sizeof(L2McastPortListRequest) == 56 && offsetof(L2McastPortListRequest, port_count) == 40);

// Multicast that no entry claims.

enum class UnknownMcastMode : u32 { Forward = 1, Drop = 2 };
enum class ReservedMcastMode : u32 { Drop = 1, Flood = 2 };

struct VlanFloodRequest {
    u16 vlan;
    UnknownMcastMode mode;
};
static_assert(sizeof(VlanFloodRequest) == 8);

struct UnknownMrouteRequest {
    u32 input_ifindex;
    u32 vlan;
};
static_assert(sizeof(UnknownMrouteRequest) == 8);

struct UnknownToCpuRequest {
    u32 ifindex;
    u32 state; // kel_enabled or kel_disabled
};
static_assert(sizeof(UnknownToCpuRequest) == 8);

// Routes.

// How every record of a route begins.
struct McastMrtAddresses {
    McastIpType group_type;
    McastAddress group;
    McastIpType source_type;
    McastAddress source;
};
static_assert(sizeof(McastMrtAddresses) == 48);

struct McastMrtRecord {
    McastMrtAddresses addresses;
    u32 ulInIf;
    u32 group_id; // of KEL's choosing
    u32 ulInIfNEW;
};
static_assert(sizeof(McastMrtRecord) == 60);

struct McastMrtHitRecord {
    McastMrtAddresses addresses;
    u32 hit; // out: 1 or 0
    u32 input_ifindex;
};
static_assert(sizeof(McastMrtHitRecord) == 56);

inline constexpr u32 max_mroute_oifs = 64;

struct McastMrtOifRecord {
    McastMrtAddresses addresses;
    u32 ulOutIfCount;
    u32 pulOutIf; // the offset of the interface indexes from the start of the record
    u32 input_ifindex;
};
static_assert(sizeof(McastMrtOifRecord) == 60);

} // namespace dax
