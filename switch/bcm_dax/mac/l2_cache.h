// Patterns of reserved addresses in the chips' L2 cache, shared among their users. Other features get this through
// mac.h.
#pragma once

#include "common/dev_priv.h"
#include "common/list.h"
#include "sdk/l2.h"

namespace dax {

// Requests whose masked address and masked VLAN are equal name the same entry, whatever their flags.
struct L2CacheUserReq {
    u32 flags = 0; // BCM_L2_CACHE_...
    MacAddress mac{};
    MacAddress mac_mask = full_mac_mask;
    u16 vlan = 0;
    u16 vlan_mask = 0;
    std::array<PortBitmap, max_units> ports{}; // with BCM_L2_CACHE_MULTICAST
    u32 reserved = 0;
};

struct L2CacheUserNode {
    static constexpr int not_installed = -1;
    static constexpr u32 no_group_id = 0xffffffff;

    ListLink<L2CacheUserNode> link;
    L2CacheUserReq request; // of the first user, as is the name
    int iCount;
    std::array<int, max_units> index;
    std::array<char, 12> name;
    u32 group_id;
};

// Counts a reference to an entry that exists; a multicast request only adds its ports to it.
int bcm_dax_l2cache_add(const L2CacheUserReq* padd, const char* pname);
// The last reference takes the entry with it. 0 also when there is no such entry.
int bcm_dax_l2cache_del(const L2CacheUserReq* pdel);
L2CacheUserNode* bcm_dax_l2cache_find(const L2CacheUserReq& request);

} // namespace dax
