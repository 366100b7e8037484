// The table of multicast routes. All of this needs m_semMrt.
#pragma once

#include "bcm_dax/mcast/commcast.h"
#include "bcm_dax/mcast/internal.h"
#include "common/index.h"
#include "common/list.h"

namespace dax {

struct OifList {
    std::array<u32, max_mroute_oifs> ulOutIf;
    u32 ulOutIfCount;

    std::span<const u32> ifindexes() const { return {ulOutIf.data(), ulOutIfCount}; }
    void add(u32 ifindex) { ulOutIf[ulOutIfCount++] = ifindex; }
};

// One use of a VLAN's pooled interface, and the outgoing interface (OIF) that took it.
struct OifUse {
    ListLink<OifUse> link;
    u32 ifindex;
    u32 vlan;
    bcm_if_t intf;
};

// A route that comes in by a sub-interface has an entry for each of its VLANs, and these share the group.
struct MrtEntry {
    ListLink<MrtEntry> link;
    ListLink<MrtEntry> hash_link;
    IndexLink<MrtEntry> index_link;
    Flow flow;
    u32 input_vlan;
    u32 ingress_if;
    bcm_multicast_t groupid;
    OifList oifs;
    // Also of OIFs that are no longer listed but may still have egresses in the chips: those of a list that was
    // replaced, and those that failed half-way.
    List<OifUse> uses;
    u8 ulEgrVlanList[VlanList::byte_count]; // a bit list: VLAN v is bit v - 1, up to the VLAN of routed ports
};

inline constexpr u32 mrt_bucket_count = 1024;

struct MrtTable {
    std::array<List<MrtEntry, &MrtEntry::hash_link>, mrt_bucket_count> buckets; // by flow and input VLAN
    List<MrtEntry> entries;
    Index<MrtEntry, &MrtEntry::flow, mrt_bucket_count> by_flow;
};

extern constinit MrtTable mrt_ctrl;

// For the records in which any group type but IPv6 counts as IPv4.
constexpr Flow lenient_flow_of(const McastMrtAddresses& addresses)
{
    const McastIpType type = addresses.group_type == McastIpType::Ipv6 ? McastIpType::Ipv6 : McastIpType::Ipv4;
    return Flow::of(type, addresses.source, addresses.group);
}

MrtEntry* bcm_dax_mcast_mrt_get(const Flow& flow, u32 input_vlan);

// Programs the listed OIFs into a group that was made anew.
int restore_oifs(MrtEntry& entry);
// Gives back every pool use, for an entry whose egresses have gone with its group. The OIFs stay listed.
int release_all_uses(MrtEntry& entry);

} // namespace dax
