// The address table as the SDK keeps it: its calls, its aging and its reports to the driver.
#include "sim/sdk/l2.h"

#include "kernel/time.h"
#include "kernel/timer.h"
#include "sim/kernel/scheduler.h"
#include "sim/sdk/port.h"
#include "sim/sdk/trunk.h"
#include "sim/sdk/vlan.h"

namespace sim {
namespace {

constexpr u32 hit_flags = BCM_L2_HIT | BCM_L2_SECOND_HIT;
constexpr int max_aging_seconds = 1'000'000;

int aging_period_seconds = 0;

AddressTable static_entries(const AddressTable& addresses)
{
    AddressTable entries;
    for (auto [key, entry] : addresses) {
        entry.flags &= ~hit_flags;
        if (entry.flags & BCM_L2_STATIC)
            entries.emplace(key, entry);
    }
    return entries;
}

template<typename Predicate>
int remove_where(int unit, u32 flags, Predicate matches)
{
    if (flags != BCM_L2_DELETE_DYNAMIC && flags != BCM_L2_DELETE_STATIC_TOO)
        return BCM_E_PARAM;
    std::erase_if(l2_state[unit].addresses, [&](auto& keyed) {
        const bcm_l2_addr_t& entry = keyed.second;
        const bool goes = (flags == BCM_L2_DELETE_STATIC_TOO || !(entry.flags & BCM_L2_STATIC)) && matches(entry);
        if (goes)
            report_address(unit, entry, false);
        return goes;
    });
    return BCM_E_NONE;
}

template<typename Predicate>
int remove_everywhere(u32 flags, Predicate matches)
{
    return on_all_units_until_failure([&](int unit) { return remove_where(unit, flags, matches); });
}

int remove_address(int unit, const bcm_mac_t& mac, u16 vid)
{
    const auto removed = l2_state[unit].addresses.extract({vid, mac});
    if (!removed)
        return BCM_E_NOT_FOUND;
    report_address(unit, removed.mapped(), false);
    return BCM_E_NONE;
}

bool is_on_port(const bcm_l2_addr_t& entry, int modid, int port)
{
    const bool is_gport = bcm_gport_kind(port) != BCM_GPORT_NONE;
    return !(entry.flags & BCM_L2_TRUNK_MEMBER) && entry.port == port && (is_gport || entry.modid == modid);
}

bool is_on_trunk(const bcm_l2_addr_t& entry, int tgid)
{
    return (entry.flags & BCM_L2_TRUNK_MEMBER) && entry.tgid == tgid;
}

bool has_valid_destination(const bcm_l2_addr_t& entry)
{
    if (entry.flags & BCM_L2_TRUNK_MEMBER)
        return entry.tgid >= 0 && entry.tgid < trunk_id_limit;
    return bcm_gport_kind(entry.port) != BCM_GPORT_NONE || entry.port < ports_per_unit;
}

// The timers run only while they have work, so that an idle box's clock can jump.

void age_addresses(unsigned long);
timer_list aging_timer{.function = age_addresses};

void keep_aging()
{
    if (aging_period_seconds > 0 && !aging_timer.pending)
        mod_timer(&aging_timer, jiffies() + static_cast<u32>(aging_period_seconds) * jiffies_per_second);
}

void age_addresses(unsigned long)
{
    for (int unit = 0; unit < unit_count; ++unit) {
        L2State& state = l2_state[unit];
        if (state.freezes == 0)
            remove_where(unit, BCM_L2_DELETE_DYNAMIC, [](const auto& entry) { return !(entry.flags & hit_flags); });
        for (auto& [key, entry] : state.addresses) {
            if (!(entry.flags & BCM_L2_STATIC)) {
                entry.flags &= ~hit_flags;
                keep_aging();
            }
        }
    }
}

void call_batch_hooks(unsigned long);
timer_list batch_timer{.function = call_batch_hooks};

void keep_batching()
{
    if (!batch_timer.pending)
        mod_timer(&batch_timer, jiffies() + msecs_to_jiffies(l2_batch_interval.count()));
}

void call_batch_hooks(unsigned long)
{
    for (int unit = 0; unit < unit_count; ++unit) {
        if (const auto hook = l2_state[unit].batch_hook; hook.function) {
            defer([unit, hook] { hook.function(unit, hook.user_data); });
            keep_batching();
        }
    }
}

template<typename Function>
int enrol(Registration<Function>& slot, Function function, void* user_data)
{
    if (!function)
        return BCM_E_PARAM;
    if (slot.function)
        return BCM_E_EXISTS;
    slot = {function, user_data};
    return BCM_E_NONE;
}

template<typename Function>
int withdraw(Registration<Function>& slot, Function function, void* user_data)
{
    if (slot != Registration<Function>{function, user_data})
        return BCM_E_NOT_FOUND;
    slot = {};
    return BCM_E_NONE;
}

} // namespace

L2State::L2State()
{
    register_table("L2 address", [this] {
        return [this, then = static_entries(addresses)] { return static_entries(addresses) == then; };
    });
}

int aging_seconds()
{
    return aging_period_seconds;
}

void reset_learning(int unit)
{
    for (int port = 0; port < ports_per_unit; ++port) {
        for (const int control : {bcmPortControlL2Learn, bcmPortControlL2Move})
            port_state.at(unit).controls.set({port, control}, BCM_PORT_LEARN_ADDRESS | BCM_PORT_LEARN_FORWARD);
    }
}

bcm_l2_addr_t* find_address(int unit, const bcm_mac_t& mac, u16 vid)
{
    AddressTable& addresses = l2_state.at(unit).addresses;
    const auto found = addresses.find({vid, mac});
    return found == addresses.end() ? nullptr : &found->second;
}

bool same_destination(const bcm_l2_addr_t& a, const bcm_l2_addr_t& b)
{
    return b.flags & BCM_L2_TRUNK_MEMBER ? is_on_trunk(a, b.tgid) : is_on_port(a, b.modid, b.port);
}

int store_address(int unit, const bcm_l2_addr_t& entry)
{
    L2State& state = l2_state.at(unit);
    const auto as_moved = [](bcm_l2_addr_t moved) {
        moved.flags |= BCM_L2_MOVE;
        return moved;
    };
    if (const bcm_l2_addr_t* old = find_address(unit, entry.mac, entry.vid); !old) {
        if (state.addresses.size() >= state.capacity)
            return BCM_E_FULL;
        report_address(unit, entry, true);
    } else if (!same_destination(*old, entry)) {
        report_address(unit, as_moved(*old), false);
        report_address(unit, as_moved(entry), true);
    }
    state.addresses.insert_or_assign({entry.vid, entry.mac}, entry);
    if (!(entry.flags & BCM_L2_STATIC))
        keep_aging();
    return BCM_E_NONE;
}

void report_address(int unit, const bcm_l2_addr_t& entry, bool inserted)
{
    if (!l2_state.at(unit).callback.function)
        return;
    defer([unit, copy = entry, inserted]() mutable {
        // The SDK finds new entries by reading the table, so it never tells of one that has gone again.
        if (inserted && !l2_state[unit].addresses.contains({copy.vid, copy.mac}))
            return;
        if (const auto callback = l2_state[unit].callback; callback.function)
            callback.function(unit, &copy, inserted, callback.user_data);
    });
}

} // namespace sim

using namespace sim;

void bcm_l2_addr_t_init(bcm_l2_addr_t* entry, const bcm_mac_t& mac, u16 vid)
{
    *entry = {.mac = mac, .vid = vid};
}

int bcm_l2_addr_add(int unit, const bcm_l2_addr_t* entry)
{
    SDK_CALL(unit, entry->vid, entry->flags);
    if (entry->vid == 0 || !has_valid_destination(*entry))
        return BCM_E_PARAM;
    // What only describes an event is not kept.
    bcm_l2_addr_t kept = *entry;
    kept.flags &= ~(BCM_L2_MOVE | BCM_L2_DELETE_IGNORED | BCM_L2_DELETE_REVIEWED);
    return store_address(unit, kept);
}

int bcm_l2_addr_get(int unit, const bcm_mac_t& mac, u16 vid, bcm_l2_addr_t* entry)
{
    SDK_CALL(unit, vid);
    const bcm_l2_addr_t* found = find_address(unit, mac, vid);
    if (!found)
        return BCM_E_NOT_FOUND;
    *entry = *found;
    return BCM_E_NONE;
}

int bcm_l2_addr_delete(int unit, const bcm_mac_t& mac, u16 vid)
{
    SDK_CALL(unit, vid);
    return remove_address(unit, mac, vid);
}

int bcmx_l2_addr_delete(const bcm_mac_t& mac, u16 vid)
{
    SDK_CALL_ALL(vid);
    int status = BCM_E_NOT_FOUND;
    for (int unit = 0; unit < unit_count; ++unit)
        status = std::max(status, remove_address(unit, mac, vid));
    return status;
}

int bcm_l2_addr_delete_by_port(int unit, int modid, int port, u32 flags)
{
    SDK_CALL(unit, modid, port, flags);
    return remove_where(unit, flags, [&](const auto& entry) { return is_on_port(entry, modid, port); });
}

int bcm_l2_addr_delete_by_vlan_port(int unit, u16 vid, int modid, int port, u32 flags)
{
    SDK_CALL(unit, vid, modid, port, flags);
    return remove_where(unit, flags,
                        [&](const auto& entry) { return entry.vid == vid && is_on_port(entry, modid, port); });
}

int bcm_l2_addr_delete_by_trunk(int unit, int tgid, u32 flags)
{
    SDK_CALL(unit, tgid, flags);
    return remove_where(unit, flags, [&](const auto& entry) { return is_on_trunk(entry, tgid); });
}

int bcmx_l2_addr_delete_by_vlan(u16 vid, u32 flags)
{
    SDK_CALL_ALL(vid, flags);
    return remove_everywhere(flags, [&](const auto& entry) { return entry.vid == vid; });
}

int bcmx_l2_addr_delete_by_trunk(int tgid, u32 flags)
{
    SDK_CALL_ALL(tgid, flags);
    return remove_everywhere(flags, [&](const auto& entry) { return is_on_trunk(entry, tgid); });
}

int bcmx_l2_addr_delete_by_vlan_trunk(u16 vid, int tgid, u32 flags)
{
    SDK_CALL_ALL(vid, tgid, flags);
    return remove_everywhere(flags, [&](const auto& entry) { return entry.vid == vid && is_on_trunk(entry, tgid); });
}

int bcm_l2_traverse(int unit, bcm_l2_traverse_cb visit, void* user_data)
{
    SDK_CALL(unit);
    const AddressTable& addresses = l2_state[unit].addresses;
    for (auto next = addresses.begin(); next != addresses.end();) {
        const StationKey key = next->first;
        bcm_l2_addr_t entry = next->second;
        if (const int status = visit(unit, &entry, user_data); status < 0)
            return status;
        next = addresses.upper_bound(key);
    }
    return BCM_E_NONE;
}

int bcm_mem_index_count_get(int unit, int memory)
{
    note_call(__func__, unit, {memory});
    return is_unit(unit) && memory == BCM_MEMORY_L2_TABLE ? static_cast<int>(l2_state[unit].capacity) : 0;
}

int bcm_l2_addr_freeze(int unit)
{
    SDK_CALL(unit);
    ++l2_state[unit].freezes;
    return BCM_E_NONE;
}

int bcm_l2_addr_thaw(int unit)
{
    SDK_CALL(unit);
    if (l2_state[unit].freezes == 0)
        return BCM_E_PARAM;
    --l2_state[unit].freezes;
    return BCM_E_NONE;
}

int bcmx_l2_age_timer_set(int seconds)
{
    SDK_CALL_ALL(seconds);
    if (seconds < 0 || seconds > max_aging_seconds)
        return BCM_E_PARAM;
    aging_period_seconds = seconds;
    del_timer(&aging_timer);
    if (std::any_of(l2_state.begin(), l2_state.end(), [](const L2State& state) { return !state.addresses.empty(); }))
        keep_aging();
    return BCM_E_NONE;
}

int bcm_l2_learn_limit_set(int unit, const bcm_l2_learn_limit_t* limit)
{
    SDK_CALL(unit, limit->flags, limit->vlan, limit->port, limit->limit);
    const bcm_l2_learn_limit_t kept = limit->limit < 0 ? bcm_l2_learn_limit_t{} : *limit;
    if ((limit->flags & BCM_L2_LIMIT_PORT) && port_exists(unit, limit->port))
        l2_state[unit].port_limits.set(limit->port, kept);
    else if ((limit->flags & BCM_L2_LIMIT_VLAN) && is_vlan_id(limit->vlan))
        l2_state[unit].vlan_limits.set(limit->vlan, kept);
    else
        return BCM_E_PARAM;
    return BCM_E_NONE;
}

int bcm_port_learn_set(int unit, int port, u32 flags)
{
    SDK_PORT_CALL(unit, port, flags);
    port_state[unit].controls.set({port, bcmPortControlL2Learn}, static_cast<int>(flags));
    return BCM_E_NONE;
}

int bcm_l2_addr_register(int unit, bcm_l2_addr_callback_t callback, void* user_data)
{
    SDK_CALL(unit);
    return enrol(l2_state[unit].callback, callback, user_data);
}

int bcm_l2_addr_unregister(int unit, bcm_l2_addr_callback_t callback, void* user_data)
{
    SDK_CALL(unit);
    return withdraw(l2_state[unit].callback, callback, user_data);
}

int bcm_esw_l2_invoke_register(int unit, bcm_l2_invoke_hook_t hook, void* user_data)
{
    SDK_CALL(unit);
    keep_batching();
    return enrol(l2_state[unit].batch_hook, hook, user_data);
}

int bcm_esw_l2_invoke_unregister(int unit, bcm_l2_invoke_hook_t hook, void* user_data)
{
    SDK_CALL(unit);
    return withdraw(l2_state[unit].batch_hook, hook, user_data);
}

int bcm_l2_cache_set(int unit, int index, const bcm_l2_cache_addr_t* entry, int* index_used)
{
    SDK_CALL(unit, index, entry->flags);
    auto& cache = l2_state[unit].cache;
    if (index < BCM_L2_CACHE_ANY_INDEX || index >= static_cast<int>(l2_cache_size))
        return BCM_E_PARAM;
    if (index == BCM_L2_CACHE_ANY_INDEX)
        index = cache.free_id(0);
    const int status = cache.replace(index, *entry);
    if (status == BCM_E_NONE)
        *index_used = index;
    return status;
}

int bcm_l2_cache_delete(int unit, int index)
{
    SDK_CALL(unit, index);
    return l2_state[unit].cache.remove(index);
}

int bcm_l2_cache_delete_all(int unit)
{
    SDK_CALL(unit);
    l2_state[unit].cache.clear();
    return BCM_E_NONE;
}
