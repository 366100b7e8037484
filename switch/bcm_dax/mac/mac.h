// The MAC table.
#pragma once

#include "common/address.h"
#include "kernel/skbuff.h"

namespace dax {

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

int bcm_dax_mac_init();

enum class MacQuickDelete : u32 { Port = 2, Vlan = 4 };

// Deletes the dynamic entries of the record's port or VLAN. SDK errors are only logged.
int bcm_dax_mac_del_quick(const MacEntry& request, MacQuickDelete type);

// Called by the receive path, in interrupt context. `frame` is the MAC header.
int bcm_dax_mac_move_event(const u8* frame, const sk_buff* skb);
int bcm_dax_mac_sec_event(const u8* frame, const sk_buff* skb);

} // namespace dax
