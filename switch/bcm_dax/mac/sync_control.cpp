// Switching the two kinds of synchronisation on and off. They share the SDK's address callback, which stays registered
// while either is on.
#include "bcm_dax/mac/internal.h"
#include "common/lock.h"
#include "common/undo.h"

namespace dax {

constinit MacSyncInfo m_macSyncInfo{};
MacSyncCounters stKelDispatch;

namespace {

MacSyncInfo& sync = m_macSyncInfo;

// Does a step on every unit, or on none.
int on_all_units_or_none(int (*step)(int unit), int (*take_back)(int unit))
{
    for (const int unit : units()) {
        if (const int rv = step(unit); rv < 0) {
            // Taking back stops short of the unit that failed, so a step must leave nothing behind
            // when it fails. A failure on unit 1 takes back unit 0, and one on unit 0 takes back
            // nothing.
            for (const int done : Range(0, unit))
                take_back(done);
            DAX_ERR(Mac, "MAC synchronisation step failed, unit=%d, rv=%d", unit, rv);
            return -1;
        }
    }
    return 0;
}

int create_mutex(int unit)
{
    sync.unit[unit].mac_sync_mutex = sal_mutex_create("mac_sync_mutex");
    if (sync.unit[unit].mac_sync_mutex)
        return 0;
    printk("<6>\r\n[%s,%d]:Create m_ulSyncSemMa[%d] failed!\n", __func__, __LINE__, unit);
    return -1;
}

int destroy_mutex(int unit)
{
    sal_mutex_destroy(std::exchange(sync.unit[unit].mac_sync_mutex, nullptr));
    return 0;
}

// As large as the address table, so that queueing never allocates.
int bcm_dax_mac_sync_stack_avl_create(int unit)
{
    return dax_avl_create(&sync.unit[unit].stack_sync_invoke, nullptr, sizeof(MacSyncRecord), sync.l2_table_size);
}

int destroy_tree(int unit)
{
    return dax_avl_destroy(std::exchange(sync.unit[unit].stack_sync_invoke, nullptr));
}

int bcm_dax_mac_sync_stack_move_list_create(int unit)
{
    MacMoveList& moves = sync.unit[unit].moves;
    moves.move_list_mutex = sal_mutex_create("move_list_mutex");
    return moves.move_list_mutex ? 0 : -1;
}

int destroy_move_list(int unit)
{
    MacMoveList& moves = sync.unit[unit].moves;
    moves.clear();
    sal_mutex_destroy(std::exchange(moves.move_list_mutex, nullptr));
    return 0;
}

int register_hook(int unit)
{
    return bcm_esw_l2_invoke_register(unit, bcm_dax_mac_event_invoke, sync.unit[unit].stack_sync_invoke);
}

int unregister_hook(int unit)
{
    // The tree pointer has to be the one given at registration, so the hook must go while the
    // field still holds it, before destroy_tree empties it.
    return bcm_esw_l2_invoke_unregister(unit, bcm_dax_mac_event_invoke, sync.unit[unit].stack_sync_invoke);
}

int register_callback(int unit)
{
    return bcm_l2_addr_register(unit, bcm_dax_mac_sync_callback, nullptr);
}

int unregister_callback(int unit)
{
    return bcm_l2_addr_unregister(unit, bcm_dax_mac_sync_callback, nullptr);
}

int check_mutexes()
{
    for (const int unit : units())
        FAIL_IF(!sync.unit[unit].mac_sync_mutex, Mac, "m_ulSyncSemMa[%d] is NULL!", unit);
    return 0;
}

// A unit that the box lacks has no mutex, and its guard holds nothing.
void set_stack_sync_flag(bool on)
{
    // The guards below are written out by hand, one for each possible unit, so the build stops
    // when that number changes. Other code that holds both mutexes at once must also take unit 0
    // first, or it can deadlock.
    static_assert(max_units == 2);
    const SdkMutexGuard first(sync.unit[0].mac_sync_mutex);
    const SdkMutexGuard second(sync.unit[1].mac_sync_mutex);
    sync.stack_sync_on = on;
}

// Builds from the storage outwards: trees, move lists, the hooks that are given the trees, then
// the address callback. Each Undo covers a finished stage, and on an early return they run in
// reverse, so that hooks go before their trees. A stage that fails halfway is cleaned up by
// on_all_units_or_none.
int start_stack_sync()
{
    TRY(on_all_units_or_none(bcm_dax_mac_sync_stack_avl_create, destroy_tree));
    Undo trees([] { on_all_units(destroy_tree); });
    TRY(on_all_units_or_none(bcm_dax_mac_sync_stack_move_list_create, destroy_move_list));
    Undo move_lists([] { on_all_units(destroy_move_list); });
    TRY(on_all_units_or_none(register_hook, unregister_hook));
    Undo hooks([] { on_all_units(unregister_hook); });
    if (!sync.device_sync_registered)
        TRY(on_all_units_or_none(register_callback, unregister_callback));

    hooks.cancel();
    move_lists.cancel();
    trees.cancel();
    stKelDispatch = {};
    // Raised last, when everything it announces exists and the counters are back at zero.
    set_stack_sync_flag(true);
    return 0;
}

int stop_stack_sync()
{
    // The reverse of starting: the flag drops first, under both mutexes, then the callback and the
    // hooks go, and only then the storage. The callback stays if device synchronisation still
    // needs it.
    set_stack_sync_flag(false);
    if (!sync.device_sync_registered)
        on_all_units(unregister_callback);
    on_all_units(unregister_hook);
    on_all_units(destroy_tree);
    on_all_units(destroy_move_list);
    stKelDispatch = {};
    return 0;
}

int check_device_sync_possible()
{
    TRY(check_mutexes());
    return sync.device_sync_possible ? 0 : -1;
}

} // namespace

void mac_sync_init()
{
    sync.member_id = local_member_id();
    sync.l2_table_size = static_cast<u32>(bcm_mem_index_count_get(0, BCM_MEMORY_L2_TABLE));
    // This and the mutexes have to be in place before the registration below, which checks both
    // and fails without them.
    sync.device_sync_possible = dax_switch_num_get() > 1;
    if (on_all_units_or_none(create_mutex, destroy_mutex) == 0 && sync.device_sync_possible)
        bcm_dax_switch_mac_sync_register();
}

int bcm_dax_stack_mac_sync_set(u32 mode)
{
    if (!is_on_or_off(mode))
        return -1;
    TRY(check_mutexes());
    const bool on = mode == kel_enabled;
    // Starting twice would overwrite the tree and mutex pointers of the first start, so a repeated
    // mode succeeds without any work.
    if (on == sync.stack_sync_on)
        return 0;
    return on ? start_stack_sync() : stop_stack_sync();
}

int bcm_dax_switch_mac_sync_register()
{
    TRY(check_device_sync_possible());
    // With stack synchronisation on, the callback is there already and only the flag is set. That
    // flag then makes stop_stack_sync leave the callback in place.
    if (!sync.device_sync_registered && !sync.stack_sync_on) {
        TRY(on_all_units_or_none(register_callback, unregister_callback));
        DAX_NOTICE(Mac, "Switch mac sync register succeed.");
    }
    sync.device_sync_registered = true;
    return 0;
}

int bcm_dax_switch_mac_sync_unregister()
{
    TRY(check_device_sync_possible());
    // The steps are swapped here: if unit 1 refuses, unit 0 is registered again, and the flag
    // stays true to match.
    if (sync.device_sync_registered && !sync.stack_sync_on)
        TRY(on_all_units_or_none(unregister_callback, register_callback));
    sync.device_sync_registered = false;
    return 0;
}

} // namespace dax
