// The SDK's layer-2 interface: the address table, learning and the L2 cache.
#pragma once

#include "kernel/types.h"
#include "sdk/types.h"

#include <array>

using bcm_mac_t = std::array<u8, 6>;

// bcm_l2_addr_t::flags, named after what the driver uses them for.
inline constexpr u32 BCM_L2_DISCARD_SOURCE = 0x2;
inline constexpr u32 BCM_L2_DISCARD_DESTINATION = 0x4;
inline constexpr u32 BCM_L2_COPY_TO_CPU = 0x8;
inline constexpr u32 BCM_L2_INTERFACE_ADDRESS = 0x10; // of one of the switch's own layer-3 interfaces
inline constexpr u32 BCM_L2_STATIC = 0x20;
inline constexpr u32 BCM_L2_HIT = 0x40;
inline constexpr u32 BCM_L2_TRUNK_MEMBER = 0x80; // `tgid` is valid, and `modid` and `port` are not
inline constexpr u32 BCM_L2_GROUP_ADDRESS = 0x100;
inline constexpr u32 BCM_L2_ADDED_BY_HOST = 0x200;
inline constexpr u32 BCM_L2_SECOND_HIT = 0x400;
inline constexpr u32 BCM_L2_REMOTE_TRUNK = 0x1000; // learnt by another chip
inline constexpr u32 BCM_L2_LEARNT_HERE = 0x10000;
inline constexpr u32 BCM_L2_MOVE = 0x20000;
inline constexpr u32 BCM_L2_PENDING = 0x800000;
// These two come with deletions only. Their meaning is unknown; the names say what the driver does about them.
inline constexpr u32 BCM_L2_DELETE_IGNORED = 0x10000000;
inline constexpr u32 BCM_L2_DELETE_REVIEWED = 0x20000000;

struct bcm_l2_addr_t {
    u32 flags;
    bcm_mac_t mac;
    u16 vid;  // above 0x6fff: a VXLAN's VPN id
    int port; // a chip port, or the gport of a virtual port
    int modid;
    int tgid;

    bool operator==(const bcm_l2_addr_t&) const = default;
};

// Flags of the bulk deletes.
inline constexpr u32 BCM_L2_DELETE_DYNAMIC = 0;
inline constexpr u32 BCM_L2_DELETE_STATIC_TOO = 1;

// What a port does with a frame from an unknown source, or from one that has moved.
inline constexpr int bcmPortControlL2Learn = 69;
inline constexpr int bcmPortControlL2Move = 70;

// The values of those two controls are made of these bits.
inline constexpr u32 BCM_PORT_LEARN_ADDRESS = 0x1;
inline constexpr u32 BCM_PORT_LEARN_TO_CPU = 0x2;
inline constexpr u32 BCM_PORT_LEARN_FORWARD = 0x4;
inline constexpr u32 BCM_PORT_LEARN_PENDING = 0x8;

// Switch controls that copy the frames of a station on another port than its entry's to the CPU.
inline constexpr int bcmSwitchL2StaticMoveToCpu = 18;
inline constexpr int bcmSwitchL2MoveToCpu = 38;

// bcm_l2_learn_limit_t::flags
inline constexpr u32 BCM_L2_LIMIT_VLAN = 0x2;
inline constexpr u32 BCM_L2_LIMIT_PORT = 0x4;
inline constexpr u32 BCM_L2_LIMIT_DROP = 0x10; // what can no longer be learnt
inline constexpr int BCM_L2_NO_LIMIT = -1;

struct bcm_l2_learn_limit_t {
    u32 flags;
    u16 vlan;
    int port;
    int limit;

    bool operator==(const bcm_l2_learn_limit_t&) const = default;
};

// bcm_l2_cache_addr_t::flags. An entry with none of "to CPU", "discard" and "multicast" leaves a frame on its way.
inline constexpr u32 BCM_L2_CACHE_COPY_TO_CPU = 0x1; // and to no other port, but for those of a multicast entry
inline constexpr u32 BCM_L2_CACHE_DISCARD = 0x2;
inline constexpr u32 BCM_L2_CACHE_PROTOCOL_FRAME = 0x10; // if it reaches the CPU, then as a BPDU
inline constexpr u32 BCM_L2_CACHE_NO_LEARNING = 0x100;
inline constexpr u32 BCM_L2_CACHE_MULTICAST = 0x2000;
inline constexpr int BCM_L2_CACHE_ANY_INDEX = -1;

// A pattern of destination addresses that is looked at before the address table.
struct bcm_l2_cache_addr_t {
    u32 flags;
    bcm_mac_t mac;
    bcm_mac_t mac_mask;
    u16 vlan;
    u16 vlan_mask;
    u32 reserved;
    int group; // with BCM_L2_CACHE_MULTICAST

    bool operator==(const bcm_l2_cache_addr_t&) const = default;
};

// The address table's number among the chip's memories.
inline constexpr int BCM_MEMORY_L2_TABLE = 3343;

// A negative result ends the walk. The callback may change the entry that it is handed, and delete from the table.
using bcm_l2_traverse_cb = int (*)(int unit, bcm_l2_addr_t* entry, void* user_data);
// Both are called from the SDK's threads.
using bcm_l2_addr_callback_t = void (*)(int unit, bcm_l2_addr_t* entry, int insert, void* user_data);
using bcm_l2_invoke_hook_t = void (*)(int unit, void* user_data);

// The "bcmx" forms act on every unit.
extern "C" {

// A dynamic entry for port 0 of module 0, which is the chip's CPU port.
void bcm_l2_addr_t_init(bcm_l2_addr_t* entry, const bcm_mac_t& mac, u16 vid);
// Replaces an entry with the same address and VLAN.
int bcm_l2_addr_add(int unit, const bcm_l2_addr_t* entry);
int bcm_l2_addr_get(int unit, const bcm_mac_t& mac, u16 vid, bcm_l2_addr_t* entry);
int bcm_l2_addr_delete(int unit, const bcm_mac_t& mac, u16 vid);
// BCM_E_NOT_FOUND only if no unit had the entry.
int bcmx_l2_addr_delete(const bcm_mac_t& mac, u16 vid);

// For a gport the module is not looked at.
int bcm_l2_addr_delete_by_port(int unit, int modid, int port, u32 flags);
int bcm_l2_addr_delete_by_vlan_port(int unit, u16 vid, int modid, int port, u32 flags);
int bcm_l2_addr_delete_by_trunk(int unit, int tgid, u32 flags);
int bcmx_l2_addr_delete_by_vlan(u16 vid, u32 flags);
int bcmx_l2_addr_delete_by_trunk(int tgid, u32 flags);
int bcmx_l2_addr_delete_by_vlan_trunk(u16 vid, int tgid, u32 flags);

int bcm_l2_traverse(int unit, bcm_l2_traverse_cb visit, void* user_data);
int bcm_mem_index_count_get(int unit, int memory);

// In between, the chip neither learns nor ages.
int bcm_l2_addr_freeze(int unit);
int bcm_l2_addr_thaw(int unit);

// 0 seconds: entries never age.
int bcmx_l2_age_timer_set(int seconds);
int bcm_l2_learn_limit_set(int unit, const bcm_l2_learn_limit_t* limit);
// Sets bcmPortControlL2Learn.
int bcm_port_learn_set(int unit, int port, u32 flags);

// The callback hears of every entry that comes, moves or goes.
int bcm_l2_addr_register(int unit, bcm_l2_addr_callback_t callback, void* user_data);
int bcm_l2_addr_unregister(int unit, bcm_l2_addr_callback_t callback, void* user_data);
// The hook is called again and again, so that the driver can pass on what it has heard.
int bcm_esw_l2_invoke_register(int unit, bcm_l2_invoke_hook_t hook, void* user_data);
int bcm_esw_l2_invoke_unregister(int unit, bcm_l2_invoke_hook_t hook, void* user_data);

int bcm_l2_cache_set(int unit, int index, const bcm_l2_cache_addr_t* entry, int* index_used);
int bcm_l2_cache_delete(int unit, int index);
int bcm_l2_cache_delete_all(int unit);
}
