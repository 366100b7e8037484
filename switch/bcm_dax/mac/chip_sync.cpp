// What the chips learn and forget by themselves, as the SDK reports it. An entry is local to the chip that learnt it,
// which decides how long it lives; the other chip holds a copy.
#include "bcm_dax/mac/internal.h"

namespace dax {
namespace {

const MacSyncInfo& sync = m_macSyncInfo;

static_assert(max_units == 2);
constexpr int other_unit(int unit)
{
    return 1 - unit;
}

bool bcm_dax_mac_sync_is_local_mac(int unit, const bcm_l2_addr_t& entry)
{
    if (entry.flags & BCM_L2_TRUNK_MEMBER)
        return !(entry.flags & BCM_L2_REMOTE_TRUNK);
    return static_cast<u32>(entry.modid) == module_id(unit, sync.member_id);
}

void copy_to_other_unit(int unit, bcm_l2_addr_t entry)
{
    entry.flags |= BCM_L2_ADDED_BY_HOST;
    if (const int rv = bcm_l2_addr_add(other_unit(unit), &entry); rv < 0)
        DAX_ERR(Mac, MAC_TEXT " add from unit%d to unit%d failed, rv=%d!", MAC_BYTES(entry.mac), unit, other_unit(unit),
                rv);
}

bcm_l2_addr_t as_copy(bcm_l2_addr_t entry)
{
    if (entry.flags & BCM_L2_TRUNK_MEMBER)
        entry.flags |= BCM_L2_REMOTE_TRUNK;
    else
        entry.flags &= ~BCM_L2_LEARNT_HERE;
    entry.flags |= BCM_L2_HIT;
    return entry;
}

void bcm_dax_mac_sync_mac_restore(int unit, bcm_l2_addr_t entry)
{
    entry.flags |= BCM_L2_ADDED_BY_HOST | BCM_L2_HIT;
    if (const int rv = bcm_l2_addr_add(unit, &entry); rv < 0)
        DAX_ERR(Mac, MAC_TEXT " add failed, unit=%d, rv=%d!", MAC_BYTES(entry.mac), unit, rv);
}

enum class IfMissing { Fine, Complain };

void delete_from(int unit, const bcm_l2_addr_t& entry, IfMissing if_missing)
{
    const int rv = bcm_l2_addr_delete(unit, entry.mac, entry.vid);
    if (if_missing == IfMissing::Fine ? !is_gone(rv) : rv != 0)
        DAX_ERR(Mac, MAC_TEXT " delete failed, unit=%d, rv=%d!", MAC_BYTES(entry.mac), unit, rv);
}

// The same station, in the same place, on the other chip.
bool find_twin(int unit, const bcm_l2_addr_t& entry, bcm_l2_addr_t& twin)
{
    return bcm_l2_addr_get(other_unit(unit), entry.mac, entry.vid, &twin) == BCM_E_NONE && twin.port == entry.port &&
           twin.tgid == entry.tgid;
}

void on_learnt(int unit, const bcm_l2_addr_t& entry)
{
    if (bcm_dax_mac_sync_is_local_mac(unit, entry)) {
        if (sync.device_sync_possible)
            copy_to_other_unit(unit, as_copy(entry));
        if (sync.stack_sync_on)
            bcm_dax_stack_mac_sync_event(unit, entry, MacSyncAction::Learned);
    } else if (sync.device_sync_registered && !sync.stack_sync_on) {
        // Another member's station, of which KEL will tell neither chip.
        bcm_l2_addr_t twin{};
        if (bcm_l2_addr_get(other_unit(unit), entry.mac, entry.vid, &twin) == BCM_E_NOT_FOUND)
            copy_to_other_unit(unit, entry);
    }
}

void on_local_entry_gone(int unit, const bcm_l2_addr_t& entry)
{
    if (sync.device_sync_possible)
        delete_from(other_unit(unit), entry, IfMissing::Fine);
    if (sync.stack_sync_on)
        bcm_dax_stack_mac_sync_event(unit, entry, MacSyncAction::Aged);
}

void on_copy_gone(int unit, const bcm_l2_addr_t& entry)
{
    bcm_l2_addr_t twin{};
    if (!sync.device_sync_possible || !find_twin(unit, entry, twin))
        return;
    if (bcm_dax_mac_sync_is_local_mac(other_unit(unit), twin)) {
        bcm_dax_mac_sync_mac_restore(unit, entry);
    } else if (sync.device_sync_registered && !sync.stack_sync_on) {
        // Neither chip owns it: it stays for as long as one of them sees it used.
        if (twin.flags & BCM_L2_HIT)
            bcm_dax_mac_sync_mac_restore(unit, entry);
        else
            delete_from(other_unit(unit), entry, IfMissing::Fine);
    }
}

void review_copy(int unit, const bcm_l2_addr_t& entry)
{
    bcm_l2_addr_t twin{};
    if (sync.device_sync_possible && !find_twin(unit, entry, twin)) {
        delete_from(unit, entry, IfMissing::Complain);
        return;
    }
    if (!sync.device_sync_possible || bcm_dax_mac_sync_is_local_mac(other_unit(unit), twin) || sync.stack_sync_on ||
        (sync.device_sync_registered && (twin.flags & BCM_L2_HIT)))
        bcm_dax_mac_sync_mac_restore(unit, entry);
}

void on_deleted(int unit, const bcm_l2_addr_t& entry)
{
    if (entry.flags & (BCM_L2_MOVE | BCM_L2_DELETE_IGNORED))
        return;
    const bool is_local = bcm_dax_mac_sync_is_local_mac(unit, entry);
    if (entry.flags & BCM_L2_DELETE_REVIEWED) {
        if (!is_local)
            review_copy(unit, entry);
    } else if (is_local) {
        on_local_entry_gone(unit, entry);
    } else {
        on_copy_gone(unit, entry);
    }
}

} // namespace

void bcm_dax_mac_sync_callback(int unit, bcm_l2_addr_t* entry, int insert, void* /*user_data*/)
{
    if (!entry) {
        DAX_ERR(Mac, "L2_entry is invalid!");
        return;
    }
    if (entry->flags & BCM_L2_STATIC)
        return;
    if (!insert)
        on_deleted(unit, *entry);
    else if (entry->flags & BCM_L2_MOVE)
        note_station_move(unit, *entry);
    else
        on_learnt(unit, *entry);
}

// An alternative to the callback above, which makes every chip the owner of a trunk's stations.
void _bcm_dax_l2_callback(int /*unit*/, bcm_l2_addr_t* entry, int insert, void* /*user_data*/)
{
    if (!insert || !entry || (entry->flags & (BCM_L2_REMOTE_TRUNK | BCM_L2_STATIC)) != BCM_L2_REMOTE_TRUNK)
        return;
    entry->flags &= ~BCM_L2_REMOTE_TRUNK;
    for (const int unit : units()) {
        DAX_DEBUG(Mac, "chane mac tgid %d", entry->tgid);
        bcm_l2_addr_add(unit, entry);
    }
}

} // namespace dax
