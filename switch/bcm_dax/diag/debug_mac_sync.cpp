// "show syn-avltree": looking into MAC synchronisation, and steering it.
#include "bcm_dax/diag/debug_line.h"
#include "bcm_dax/mac/mac.h"
#include "common/lock.h"
#include "common/status.h"

namespace dax {
namespace {

enum class SyncCommand : u32 {
    QueueCount = 0,
    QueueByMac = 1,
    QueueByPort = 2,
    QueueByVlan = 3,
    QueueByVlanAndMac = 4,
    QueueAll = 5,
    // The parser knows these four, but they have nothing to show.
    RemoteCount = 6,
    RemoteByTrunk = 7,
    RemoteAll = 8,
    RemoteByMac = 9,
    MovesCount = 10,
    MovesClear = 11,
    MovesByMac = 12,
    DeviceSyncOff = 13,
    DeviceSyncOn = 14,
    Counters = 15,
    CountersReset = 16,
    State = 17,
};
using enum SyncCommand;

struct SyncKey {
    MacAddress mac{};
    u32 port = 0; // a chip port of unit 0
    u32 vlan = 0;
};

// Executing.

struct Lookup {
    SyncCommand command;
    SyncKey key;
    u32 ifindex = 0; // of the key's port
    int unit = 0;

    bool matches(const MacSyncRecord& record) const
    {
        switch (command) {
        case QueueByMac: return record.mac == key.mac;
        case QueueByPort: return record.ifindex == ifindex;
        case QueueByVlan: return record.vlan == key.vlan;
        default: return record.vlan == key.vlan && record.mac == key.mac;
        }
    }
};

int print_if_matching(void* /*tree_data*/, void* stored, void* argument)
{
    const auto& record = *static_cast<const MacSyncRecord*>(stored);
    const auto& lookup = *static_cast<const Lookup*>(argument);
    if (lookup.matches(record)) {
        printk("<6> L2addr: unit=%d, vlan=%lu, port=%lu,tgid=%d, MAC=<%.2x:%.2x:%.2x:%.2x:%.2x:%.2x>\n", lookup.unit,
               record.vlan, record.ifindex, record.trunk_id, MAC_BYTES(record.mac));
    }
    return 0;
}

int print_record(void* /*tree_data*/, void* stored, void* /*argument*/)
{
    const auto& record = *static_cast<const MacSyncRecord*>(stored);
    printk("<6>@%s[%d]L2addr:vlan=%lu, port=%lu,tgid=%d, MAC=<%.2x:%.2x:%.2x:%.2x:%.2x:%.2x>\n", __func__, __LINE__,
           record.vlan, record.ifindex, record.trunk_id, MAC_BYTES(record.mac));
    return 0;
}

void show_queue_count(const MacSyncUnit& sync, Lookup lookup)
{
    printk("<6>@%s[%d]stack_sync_invoke[%d]->count = %d!\n", __func__, __LINE__, lookup.unit,
           dax_avl_count(sync.stack_sync_invoke));
}

void show_queue_matches(const MacSyncUnit& sync, Lookup lookup)
{
    dax_avl_traverse(sync.stack_sync_invoke, print_if_matching, &lookup);
    printk("<6>\r\n%s[%d] condition lookup execute over.", __func__, __LINE__);
}

void show_queue(const MacSyncUnit& sync, Lookup lookup)
{
    printk("<6>\r\n%s[%d] unit = %d stack_sync_invoke count = %d.", __func__, __LINE__, lookup.unit,
           dax_avl_count(sync.stack_sync_invoke));
    dax_avl_traverse(sync.stack_sync_invoke, print_record, nullptr);
}

void show_move_count(const MacSyncUnit& sync, Lookup /*lookup*/)
{
    printk("<6>@%s[%d]mac_move_entry->count = %ld!\n", __func__, __LINE__, sync.moves.entries.size());
}

void show_move(const MacSyncUnit& sync, Lookup lookup)
{
    if (!m_macSyncInfo.stack_sync_on)
        return;
    const auto has_mac = [&](const MacMoveEntry& entry) { return entry.station.mac == lookup.key.mac; };
    if (const MacMoveEntry* const move = sync.moves.entries.find(has_mac)) {
        printk("<6>\r\n%s%d:vlan=%ld mac=<%.2x:%.2x:%.2x:%.2x:%.2x:%.2x> lookup entry success!\r\n", __func__, __LINE__,
               move->station.vlan, MAC_BYTES(move->station.mac));
    } else {
        printk("<6>\r\n%s%d no find..\r\n", __func__, __LINE__);
    }
}

int show_each_unit(void (*show)(const MacSyncUnit& sync, Lookup lookup), Lookup lookup)
{
    for (const int unit : units()) {
        printk("<6>\r\n%s%d unit=%d\r\n", __func__, __LINE__, unit);
        const SdkMutexGuard guard(m_macSyncInfo.unit[unit].mac_sync_mutex);
        lookup.unit = unit;
        show(m_macSyncInfo.unit[unit], lookup);
    }
    return 0;
}

int clear_moves()
{
    static_assert(max_units == 2);
    const SdkMutexGuard first(m_macSyncInfo.unit[0].mac_sync_mutex);
    const SdkMutexGuard second(m_macSyncInfo.unit[1].mac_sync_mutex);
    if (!m_macSyncInfo.stack_sync_on)
        return 0;
    for (const int unit : units()) {
        MacMoveList& moves = m_macSyncInfo.unit[unit].moves;
        moves.clear();
        printk("<6>@%s[%d]rv=%d mac_move_entry->count = %ld!\n", __func__, __LINE__, 0, moves.entries.size());
    }
    return 0;
}

int stop_device_sync()
{
    TRY(bcm_dax_switch_mac_sync_unregister());
    printk("<6>@%s[%d]device mac-synchronizing disabled!\n", __func__, __LINE__);
    return 0;
}

int start_device_sync()
{
    TRY(bcm_dax_switch_mac_sync_register());
    printk("<6>@%s[%d]device mac-synchronizing enabled!\n", __func__, __LINE__);
    return 0;
}

int show_counters()
{
    const MacSyncCounters& counters = stKelDispatch;
    printk("<6>@%s[%d]kel_dis_add = %lu,kel_dis_del = %lu,drv_real_add = %lu,drv_real_del = %lu drv_invoke_add = %lu "
           "drv_invoke_del = %lu\n",
           __func__, __LINE__, counters.kel_dis_add, counters.kel_dis_del, counters.drv_real_add, counters.drv_real_del,
           counters.drv_invoke_add, counters.drv_invoke_del);
    return 0;
}

int show_state()
{
    const auto word_for = [](bool on) { return on ? "enable" : "disable"; };
    printk("<6>@%s[%d]device syn state %s, stk syn state %s!\n", __func__, __LINE__,
           word_for(m_macSyncInfo.device_sync_registered), word_for(m_macSyncInfo.stack_sync_on));
    return 0;
}

int require_stack_sync()
{
    for (const int unit : units()) {
        if (!m_macSyncInfo.unit[unit].stack_sync_invoke) {
            printk("<6>\r\n%s[%d] stack_sync_invoke is NULL, please enable mac-synchronizing first.:%d", __func__,
                   __LINE__, unit);
            return -1;
        }
    }
    return 0;
}

int bcm_avl_show(SyncCommand command, const SyncKey& key = {})
{
    Lookup lookup = {command, key};
    if (command == QueueByPort) {
        const DeviceRef dev = device_by_unit_port(0, static_cast<int>(key.port));
        if (!dev)
            return -1;
        lookup.ifindex = dev->ifindex;
    }
    if (command != DeviceSyncOff && command != DeviceSyncOn)
        TRY(require_stack_sync());

    switch (command) {
    case QueueCount: return show_each_unit(show_queue_count, lookup);
    case QueueByMac:
    case QueueByPort:
    case QueueByVlan:
    case QueueByVlanAndMac: return show_each_unit(show_queue_matches, lookup);
    case QueueAll: return show_each_unit(show_queue, lookup);
    case MovesCount: return show_each_unit(show_move_count, lookup);
    case MovesClear: return clear_moves();
    case MovesByMac: return show_each_unit(show_move, lookup);
    case DeviceSyncOff: return stop_device_sync();
    case DeviceSyncOn: return start_device_sync();
    case CountersReset: stKelDispatch = {}; [[fallthrough]];
    case Counters: return show_counters();
    case State: return show_state();
    default: printk("<6>@%s[%d]unvalid command!\n", __func__, __LINE__); return 0;
    }
}

// Parsing. KEL's command line spells every word out, so one letter at a fixed place tells them apart.

// Where the word begins that chooses among the commands of each kind.
constexpr size_t queue_choice = 13;
constexpr size_t moves_choice = 11;
constexpr size_t counters_choice = 9;
constexpr size_t state_choice = 4;

// The lengths of the words that come before a key.
constexpr size_t mac_word = 3;
constexpr size_t number_word = 4;

// Negative for any other character.
constexpr int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Reads what follows the word "mac", such as 0011.2233.4455. Bytes that are missing stay 0.
MacAddress mac_after(const char* word)
{
    MacAddress mac{};
    const char* text = skip_spaces(skip_characters(word, mac_word));
    for (u8& byte : mac) {
        text += *text == '.';
        const int high = hex_digit(text[0]);
        const int low = hex_digit(character_at(text, 1));
        if (high < 0 || low < 0)
            break;
        byte = static_cast<u8>(high << 4 | low);
        text += 2;
    }
    return mac;
}

int run_queue_command(const char* choice)
{
    const char* rest = skip_characters(choice, number_word);
    const u32 number = take_number(rest, base_decimal);
    switch (*choice) {
    case 'c': return bcm_avl_show(QueueCount);
    case 'm': return bcm_avl_show(QueueByMac, {.mac = mac_after(choice)});
    case 'p': return bcm_avl_show(QueueByPort, {.port = number});
    case 'v':
        if (choice[1] == 'l')
            return bcm_avl_show(QueueByVlan, {.vlan = number});
        return bcm_avl_show(QueueByVlanAndMac, {.mac = mac_after(skip_spaces(rest)), .vlan = number});
    default: return bcm_avl_show(QueueAll);
    }
}

int run_moves_command(const char* choice)
{
    switch (*choice) {
    case 'c': return bcm_avl_show(MovesCount);
    case 'm': return bcm_avl_show(MovesByMac, {.mac = mac_after(choice)});
    default: return bcm_avl_show(MovesClear);
    }
}

constexpr SyncCommand remote_command(char choice)
{
    switch (choice) {
    case 'c': return RemoteCount;
    case 'm': return RemoteByMac;
    case 't': return RemoteByTrunk;
    default: return RemoteAll;
    }
}

constexpr SyncCommand state_command(char choice)
{
    switch (choice) {
    case 'd': return DeviceSyncOff;
    case 'e': return DeviceSyncOn;
    default: return State;
    }
}

} // namespace

void drv_dbg_avl_show(const char* line)
{
    constexpr std::string_view name = "show syn-avltree";
    if (!std::string_view(line).starts_with(name))
        return;
    const char* const text = skip_spaces(line + name.size());
    switch (*text) {
    case 'i': run_queue_command(skip_characters(text, queue_choice)); break;
    case 'm': run_moves_command(skip_characters(text, moves_choice)); break;
    case 'r':
        if (text[1] == 'o')
            bcm_avl_show(character_at(text, counters_choice) == 'd' ? Counters : CountersReset);
        else
            bcm_avl_show(remote_command(character_at(text, queue_choice)));
        break;
    case 's': bcm_avl_show(state_command(character_at(text, state_choice))); break;
    default: printk("<6>\r\n%s%d invalid cmd.", __func__, __LINE__);
    }
}

} // namespace dax
