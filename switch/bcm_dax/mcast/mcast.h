// Layer-2 and layer-3 multicast.
#pragma once

#include "common/address.h"
#include "kernel/types.h"

namespace dax {

int bcm_lom_mcast_init();

// Brings the multicast routes that leave by a VLAN up to date with its members.
int bcm_dax_mrt_vlan_change_notify(int unit, u32 vlan, int port, bool added);

// Static multicast addresses.

// Record of Command::StaticMcast. The interface indexes of ports and groups follow it.
struct L2McastPortListRequest {
    MacAddress mac;
    u16 vlan;
    std::array<u8, 32> unread;
    u16 port_count;
    u32 ports_offset; // from the start of the record
    u32 delete_kind;  // 1: the whole entry
    u32 add_ports;    // 0: the ports replace those of the entry
};
static_assert(sizeof(L2McastPortListRequest) == 56 && offsetof(L2McastPortListRequest, port_count) == 40);

// Who sets a port list. That of an ERPS ring is set again when a group in it changes its members.
enum class L2McastSetType : u32 { Kel = 0, Ering = 1, Erps = 2, Elps = 3, Mrp = 4, Replay = 5 };

int bcm_lom_l2_mcast_dest_portlist_set(const L2McastPortListRequest* request, L2McastSetType type);
int bcm_lom_l2_mcast_entry_del(const L2McastPortListRequest* request);

// Group ids, for every feature that creates SDK multicast groups under ids of its own choosing.

inline constexpr u32 mcast_gid_count = 2048;

// Part of the MAC start-up, which comes before the multicast start-up and takes the first id.
int bcm_mcast_gid_init();
// Takes the lowest free id. With none left: BCM_E_RESOURCE, and `id` stays as it is.
int bcm_mcast_gid_alloc(u32& id);
void bcm_mcast_gid_free(int id);

} // namespace dax
