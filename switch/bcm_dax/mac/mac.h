// The MAC table: entries, learning, synchronisation, the L2 cache and 802.1X.
#pragma once

#include "bcm_dax/mac/dot1x.h"
#include "bcm_dax/mac/l2_cache.h"
#include "bcm_dax/mac/sync.h"
#include "common/address.h"
#include "kernel/netdevice.h"
#include "kernel/skbuff.h"

#include <cstddef>

namespace dax {

int bcm_dax_mac_init();

// Entries. Every operation concerns all chips of the box.

// What to add. Any kind with the bits of VxlanStatic goes to a tunnel.
enum class MacKind : u16 {
    Dynamic = 0,
    StaticHit = 1,
    DynamicAlias = 8,
    Static = 9,
    Interface = 17,
    DynamicDiscardSource = 32,
    StaticDiscardSource = 33,
    BlackHole = 161, // needs no destination
    VxlanStatic = 0x101,
};

// What to clear. The odd kinds take static entries too.
enum class MacClearKind : u16 {
    All = 1,
    AllDynamic = 2,
    Vlan = 5,
    VlanDynamic = 6,
    Port = 9,
    PortDynamic = 10,
    VlanOnPort = 13,
    VlanOnPortDynamic = 14,
    Trunk = 17,
    TrunkDynamic = 18,
    VlanOnTrunk = 21,
    VlanOnTrunkDynamic = 22,
};

// Bits of MacEntry::flag in answers. KEL reads a lookup and a dump differently.
namespace mac_flag {
inline constexpr u16 is_static = 0x1;
inline constexpr u16 vxlan = 0x100; // also in a delete
inline constexpr u16 lookup_dynamic = 0x4;
inline constexpr u16 lookup_hit = 0x40;
inline constexpr u16 dump_dynamic = 0x2;
inline constexpr u16 dump_trunk = 0x4;
inline constexpr u16 dump_no_port = 0x4000;
} // namespace mac_flag

// KEL's record of one entry, and the payload of the MAC-move and MAC-security events.
struct MacEntry {
    MacAddress mac{};
    u16 padding = 0;
    u32 vlan = 0; // of a VXLAN entry: the VNI
    u32 ifindex = 0;
    u16 trunk_id = 0;  // 0: on the port `ifindex`
    u16 flag = 0;      // a MacKind, a MacClearKind or mac_flag bits, by command
    u16 member_id = 0; // in a dump
    std::array<u8, 14> unused{};

    constexpr bool operator==(const MacEntry&) const = default;
};
static_assert(sizeof(MacEntry) == 36 && offsetof(MacEntry, flag) == 18);

constexpr u16 flag_of(MacKind kind)
{
    return static_cast<u16>(kind);
}

constexpr u16 flag_of(MacClearKind kind)
{
    return static_cast<u16>(kind);
}

inline constexpr u32 MAC_COUNT_PER_PKT = 250;

struct MacTableDumpReq {
    u32 flag;    // out: 1 for the last chunk
    u32 startid; // 0 takes a new snapshot
    u32 count;   // out
    std::array<MacEntry, MAC_COUNT_PER_PKT> entries;
};
static_assert(sizeof(MacTableDumpReq) == 9012);

int bcm_dax_mac_aging_set(u32 seconds);
int bcm_dax_mac_add(const MacEntry& entry);
// An entry that does not exist counts as deleted.
int bcm_dax_mac_del(const MacEntry& entry);
int bcm_dax_mac_get(MacEntry* entry);
int bcm_dax_mactbl_map(MacTableDumpReq* request);

// 0, -1 or the SDK's "not found". The kinds that clear everything overwrite the record's ifindex.
int bcm_dax_mac_clr(MacEntry& request);
// The same without a record, for a kind that names no trunk.
int bcm_dax_mac_clr(MacClearKind kind, u32 ifindex, u32 vlan = 0);

enum class MacQuickDelete : u32 { Port = 2, Vlan = 4 };

// Deletes the dynamic entries of the record's port or VLAN. SDK errors are only logged.
int bcm_dax_mac_del_quick(const MacEntry& request, MacQuickDelete type);

// Learning. The devices must have a device record.

struct MacLimitRequest {
    u32 limit; // 0: none
    u32 vlan;  // not used for a port
};
static_assert(sizeof(MacLimitRequest) == 8);

// What a port does with a frame from an unknown or moved source. All but Off raise the MAC-security event.
enum class MacSecurityMode : u32 { Off = 1, Pending = 2, Drop = 3, Learn = 4 };

// Those who have a say in a port's learning; each has its word in dev_priv_t::cml_words.
enum class CmlRequester : u32 { First, MacSecurity, Third };

// `mode` is kel_enabled or kel_disabled. -1 for a device without a record.
int bcm_dax_port_learn_set(net_device& dev, u32 mode);
int bcm_dax_mac_limit_set(net_device& dev, dev_priv_t& port, const MacLimitRequest& request);
int bcm_dax_vlan_mac_limit_set(const MacLimitRequest& request);
int bcm_dax_macsec_cml_set(net_device& dev, dev_priv_t& port, MacSecurityMode mode);
int bcm_port_cml_set(net_device& dev, u32 value, CmlRequester requester);
int bcm_dax_mac_move_restrain_set(u32 mode);
int bcm_dax_mac_move_notification_set(u32 enable);

// Called by the receive path, in interrupt context. `frame` is the MAC header.
int bcm_dax_mac_move_event(const u8* frame, const sk_buff* skb);
int bcm_dax_mac_sec_event(const u8* frame, const sk_buff* skb);

} // namespace dax
