// Keeping the address tables of a box's two chips, and of a stack's members, alike. Other features get this through
// mac.h.
#pragma once

#include "common/avl.h"
#include "common/dev_priv.h"
#include "common/index.h"
#include "common/list.h"

#include <cstddef>

namespace dax {

enum class MacSyncAction : u16 { Learned = 1, Aged = 2, Moved = 4 };

// What members tell each other about a station: KEL gets these in batches and hands them on one by one.
struct MacSyncRecord {
    MacAddress mac{};
    std::array<u8, 2> members{}; // a bit list; bit m - 1 is set for the sender m
    u32 vlan = 0;
    u32 ifindex = 0; // of the port or group; 0 for a move
    u16 trunk_id = 0;
    MacSyncAction action{};
    u32 unused = 0;

    constexpr bool operator==(const MacSyncRecord&) const = default;
};
static_assert(sizeof(MacSyncRecord) == 24 && offsetof(MacSyncRecord, action) == 18);

// `mode` is kel_enabled or kel_disabled.
int bcm_dax_stack_mac_sync_set(u32 mode);
int bcm_dax_stack_mac_sync_mac_add(const MacSyncRecord& record);
int bcm_dax_stack_mac_sync_mac_del(const MacSyncRecord& record);

// Between the chips; on from start-up. -1 in a box with one chip.
int bcm_dax_switch_mac_sync_register();
int bcm_dax_switch_mac_sync_unregister();

// The rest is public for the debug console.

struct MacStation {
    MacAddress mac;
    u16 vlan;

    constexpr bool operator==(const MacStation&) const = default;
};

struct MacMoveEntry {
    ListLink<MacMoveEntry> link;
    IndexLink<MacMoveEntry> index_link;
    MacStation station;
    u32 moved_at_jiffies;
};

// The stations that have moved and not yet come to rest, in the order of their first move.
struct MacMoveList {
    List<MacMoveEntry> entries;
    Index<MacMoveEntry, &MacMoveEntry::station, 1024> by_station;
    sal_mutex_t move_list_mutex; // lives as long as the list; the unit's mutex does the guarding

    void remove(MacMoveEntry& entry);
    void clear();
};

// The tree and the move list exist only while stack synchronisation is on.
struct MacSyncUnit {
    sal_mutex_t mac_sync_mutex; // guards the two below; null if start-up could not make them all
    AvlTree* stack_sync_invoke; // the latest MacSyncRecord of each station that KEL has yet to hear of
    MacMoveList moves;
};

struct MacSyncInfo {
    u32 member_id;
    u32 l2_table_size;
    bool device_sync_possible;
    bool device_sync_registered;
    bool stack_sync_on; // changes only with the mutexes of all units held
    std::array<MacSyncUnit, max_units> unit;
};
extern MacSyncInfo m_macSyncInfo;

struct MacSyncCounters {
    u32 kel_dis_add; // commands received
    u32 kel_dis_del;
    u32 drv_real_add; // those that succeeded
    u32 drv_real_del;
    u32 drv_invoke_add; // records queued
    u32 drv_invoke_del;
};
extern MacSyncCounters stKelDispatch;

} // namespace dax
