// Stations between stack members: this member's go to KEL in batches, and the others' come back one by one.
#include "bcm_dax/mac/internal.h"
#include "bcm_dax/trunk/trunk.h"
#include "common/bit_list.h"
#include "common/lock.h"
#include "common/memory.h"
#include "kel/event.h"
#include "kernel/string.h"
#include "kernel/time.h"

namespace dax {
namespace {

constexpr u32 batch_capacity = 30;
// A station that has stayed put for so long after a move is dropped everywhere, to be learnt anew.
constexpr u32 move_settle_jiffies = 48 * jiffies_per_second;

struct Batch {
    std::array<MacSyncRecord, batch_capacity> records;
    u32 count;
};

int bcm_mac_syn_avl_compare_key(void* /*user_data*/, const void* key, const void* stored)
{
    const auto& a = *static_cast<const MacSyncRecord*>(key);
    const auto& b = *static_cast<const MacSyncRecord*>(stored);
    if (a.vlan != b.vlan)
        return a.vlan < b.vlan ? -1 : 1;
    return memcmp(a.mac.data(), b.mac.data(), a.mac.size());
}

MacSyncRecord own_record(const MacStation& station, MacSyncAction action)
{
    MacSyncRecord record{.mac = station.mac, .vlan = station.vlan, .action = action};
    if (const u32 bit = m_macSyncInfo.member_id - 1; bit < 8 * record.members.size())
        KEL_BitLSet(record.members.data(), bit);
    return record;
}

int interface_of(int unit, const bcm_l2_addr_t& entry, u32& ifindex)
{
    const bool on_trunk = entry.flags & BCM_L2_TRUNK_MEMBER;
    const DeviceRef dev = on_trunk ? ordinary_group_by_tgid(entry.tgid) : device_by_unit_port(unit, entry.port);
    FAIL_IF(!dev, Mac, "%s", on_trunk ? "Dev is not found!" : "Dev is NULL!");
    ifindex = dev->ifindex;
    return 0;
}

// The caller holds the unit's mutex.
int promote_move(int unit, const MacStation& station)
{
    const MacSyncRecord record = own_record(station, MacSyncAction::Moved);
    TRY_SDK(dax_avl_insert(m_macSyncInfo.unit[unit].stack_sync_invoke, bcm_mac_syn_avl_compare_key, &record), Mac,
            MAC_TEXT " insert stack_sync_invoke failed, unit=%d, rv=%d!", MAC_BYTES(station.mac), unit, rv);
    const int rv = bcmx_l2_addr_delete(station.mac, station.vlan);
    FAIL_IF(!is_gone(rv), Mac, MAC_TEXT " delete failed, rv=%d!", MAC_BYTES(station.mac), rv);
    return 0;
}

void bcm_dax_stack_mac_sync_move_event(int unit)
{
    MacSyncUnit& state = m_macSyncInfo.unit[unit];
    const SdkMutexGuard lock(state.mac_sync_mutex);
    if (!lock || !m_macSyncInfo.stack_sync_on)
        return;
    for (MacMoveEntry& move : state.moves.entries) {
        if (jiffies() - move.moved_at_jiffies >= move_settle_jiffies && promote_move(unit, move.station) == 0)
            state.moves.remove(move);
    }
}

int collect(void* /*user_data*/, void* record, void* into)
{
    constexpr int end_walk = -1;
    Batch& batch = *static_cast<Batch*>(into);
    batch.records[batch.count++] = *static_cast<const MacSyncRecord*>(record);
    return batch.count == batch_capacity ? end_walk : 0;
}

// What KEL refuses stays for the next batch.
void send_batch(AvlTree* avlShadow)
{
    Batch batch{};
    dax_avl_traverse(avlShadow, collect, &batch);
    if (batch.count == 0)
        return;
    const int rv = KEL_hwEventInvoke(KEL_HW_EVENT_MAC_SYNC, batch.records.data(), batch.count * sizeof(MacSyncRecord));
    if (rv < 0) {
        DAX_ERR(Mac, "invoke l2_entry event fail. rv = %d dax_avl_count(avlShadow) = %d", rv, dax_avl_count(avlShadow));
        return;
    }
    for (const MacSyncRecord& record : std::span(batch.records).first(batch.count))
        dax_avl_delete(avlShadow, bcm_mac_syn_avl_compare_key, &record);
}

} // namespace

void MacMoveList::remove(MacMoveEntry& entry)
{
    by_station.remove(entry);
    entries.remove(entry);
    destroy(entry);
}

void MacMoveList::clear()
{
    for (MacMoveEntry& entry : entries)
        remove(entry);
}

void note_station_move(int unit, const bcm_l2_addr_t& entry)
{
    MacSyncUnit& state = m_macSyncInfo.unit[unit];
    const SdkMutexGuard lock(state.mac_sync_mutex);
    if (!lock || !m_macSyncInfo.stack_sync_on)
        return;

    const MacStation station{entry.mac, entry.vid};
    MacMoveEntry* move = state.moves.by_station.find(station);
    if (!move) {
        move = allocate<MacMoveEntry>(Tag::Mac).release();
        if (!move) {
            DAX_ERR(Mac, "Dax_malloc failed, unit=%d!", unit);
            return;
        }
        move->station = station;
        state.moves.entries.push_back(*move);
        state.moves.by_station.insert(*move);
    }
    move->moved_at_jiffies = jiffies();
}

int bcm_dax_stack_mac_sync_event(int unit, const bcm_l2_addr_t& entry, MacSyncAction action)
{
    MacSyncRecord record = own_record({entry.mac, entry.vid}, action);
    record.trunk_id = static_cast<u16>(entry.tgid);
    TRY(interface_of(unit, entry, record.ifindex));

    const MacSyncUnit& state = m_macSyncInfo.unit[unit];
    const SdkMutexGuard lock(state.mac_sync_mutex);
    if (!lock || !m_macSyncInfo.stack_sync_on)
        return 0;
    TRY_SDK(dax_avl_insert(state.stack_sync_invoke, bcm_mac_syn_avl_compare_key, &record), Mac,
            MAC_TEXT " insert stack_sync_invoke[%d] failed, rv=%d!", MAC_BYTES(entry.mac), unit, rv);
    ++(action == MacSyncAction::Learned ? stKelDispatch.drv_invoke_add : stKelDispatch.drv_invoke_del);
    return 0;
}

void bcm_dax_mac_event_invoke(int unit, void* tree)
{
    bcm_dax_stack_mac_sync_move_event(unit);

    // The SDK may have been on its way here while the tree that it was given was destroyed.
    const MacSyncUnit& state = m_macSyncInfo.unit[unit];
    const SdkMutexGuard lock(state.mac_sync_mutex);
    if (lock && m_macSyncInfo.stack_sync_on && tree == state.stack_sync_invoke)
        send_batch(state.stack_sync_invoke);
}

int bcm_dax_stack_mac_sync_mac_add(const MacSyncRecord& record)
{
    ++stKelDispatch.kel_dis_add;
    bcm_l2_addr_t entry = l2_entry_for(record.mac, record.vlan, BCM_L2_ADDED_BY_HOST | BCM_L2_HIT);
    if (record.trunk_id != 0) {
        entry.flags |= BCM_L2_TRUNK_MEMBER | BCM_L2_REMOTE_TRUNK;
        entry.tgid = record.trunk_id;
    } else {
        FAIL_IF(!point_at_port(entry, record.ifindex), Mac, "Dev is NULL!");
    }

    for (const int unit : units()) {
        if (const int rv = bcm_l2_addr_add(unit, &entry); rv < 0) {
            for (const int done : Range(0, unit))
                bcm_l2_addr_delete(done, entry.mac, entry.vid);
            DAX_ERR(Mac, MAC_TEXT " add failed, rv=%d!", MAC_BYTES(record.mac), rv);
            return -1;
        }
    }
    ++stKelDispatch.drv_real_add;
    return 0;
}

int bcm_dax_stack_mac_sync_mac_del(const MacSyncRecord& record)
{
    ++stKelDispatch.kel_dis_del;
    const int rv = bcmx_l2_addr_delete(record.mac, static_cast<u16>(record.vlan));
    FAIL_IF(!is_gone(rv), Mac, MAC_TEXT " delete failed, rv=%d!", MAC_BYTES(record.mac), rv);
    ++stKelDispatch.drv_real_del;
    return 0;
}

} // namespace dax
