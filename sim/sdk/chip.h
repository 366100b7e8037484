// What every area of the simulated SDK is made of.
//
// An area keeps its state in a structure of Tables and Settings, once for each unit:
//
//     struct TrunkState {
//         Table<int, Trunk> trunks{"trunk", 130};
//         Settings<int, int> hash_modes{"trunk hash mode"};
//     };
//     inline PerUnit<TrunkState> trunk_state;
//
// Tables, Settings and a Setting are what a ChipSnapshot compares. State that traffic changes (counters, hit
// bits, meters) belongs in plain members beside them.
#pragma once

#include "sdk/types.h"
#include "sim/base/faults.h"

#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// Opens an SDK function: records the call with the integer arguments given, and returns from the
// function if the board has no such unit or the call was made to fail.
#define SDK_CALL(unit, ...)                                                                                            \
    do {                                                                                                               \
        if (const int refusal = ::sim::enter_call(__func__, unit, {__VA_ARGS__}))                                      \
            return refusal;                                                                                            \
        if (!::sim::is_unit(unit))                                                                                     \
            return BCM_E_UNIT;                                                                                         \
    } while (false)

// The same for a function of the multi-unit layer, which names no unit.
#define SDK_CALL_ALL(...)                                                                                              \
    do {                                                                                                               \
        if (const int refusal = ::sim::enter_call(__func__, ::sim::any_unit, {__VA_ARGS__}))                           \
            return refusal;                                                                                            \
    } while (false)

namespace sim {

// The number of chips on the board.
inline int unit_count = 0;

inline bool is_unit(int unit)
{
    return unit >= 0 && unit < unit_count;
}

// Runs a step on every unit, as the multi-unit layer does; the first failure ends it.
template<typename Step>
int on_all_units_until_failure(Step step)
{
    for (int unit = 0; unit < unit_count; ++unit) {
        if (const int status = step(unit); status < 0)
            return status;
    }
    return BCM_E_NONE;
}

template<typename State>
using PerUnit = std::array<State, BCM_MAX_UNITS>;

// Tells whether a table still holds what it held when this function was made.
using Unchanged = std::function<bool()>;

void register_table(const char* name, std::function<Unchanged()> remember);

// The contents of every Table and Settings of all units at one moment.
class ChipSnapshot {
public:
    ChipSnapshot();

    // The names of those that differ by now.
    std::set<std::string> changed_tables() const;

private:
    std::vector<std::pair<const char*, Unchanged>> m_tables;
};

// One value that reads back, compared by a ChipSnapshot as the tables are. Must live as long as the process; a copy
// is a plain value, which no snapshot watches.
template<typename Value>
class Setting {
public:
    explicit Setting(const char* name, Value initial = {}) : m_value(std::move(initial))
    {
        register_table(name, [this] { return [this, then = m_value] { return m_value == then; }; });
    }
    Setting(const Setting& other) : m_value(other.m_value) {}

    Setting& operator=(Value value)
    {
        m_value = std::move(value);
        return *this;
    }
    operator const Value&() const { return m_value; }

private:
    Value m_value;
};

// Entries in key order. Must live as long as the process. Values need ==.
template<typename Key, typename Value>
class Entries {
public:
    explicit Entries(const char* name)
    {
        register_table(name, [this] { return [this, then = m_entries] { return m_entries == then; }; });
    }
    Entries(const Entries&) = delete;

    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    void clear() { m_entries.clear(); }

    // Removes the entries for which `matches(key, value)` holds, and gives their number.
    template<typename Predicate>
    size_t remove_if(Predicate matches)
    {
        return std::erase_if(m_entries, [&](const auto& entry) { return matches(entry.first, entry.second); });
    }

protected:
    std::map<Key, Value> m_entries;
};

// A keyed table of limited size that answers as the SDK does.
template<typename Key, typename Value>
class Table : public Entries<Key, Value> {
    using Entries<Key, Value>::m_entries;

public:
    Table(const char* name, size_t entry_limit) : Entries<Key, Value>(name), capacity(entry_limit) {}

    using Entries<Key, Value>::begin;
    using Entries<Key, Value>::end;
    auto begin() { return m_entries.begin(); }
    auto end() { return m_entries.end(); }

    bool contains(const Key& key) const { return m_entries.contains(key); }

    Value* find(const Key& key)
    {
        const auto entry = m_entries.find(key);
        return entry == m_entries.end() ? nullptr : &entry->second;
    }

    int add(const Key& key, Value value) { return contains(key) ? BCM_E_EXISTS : replace(key, std::move(value)); }

    // Adds the entry, or overwrites the one with this key.
    int replace(const Key& key, Value value)
    {
        if (m_entries.size() >= capacity && !contains(key))
            return BCM_E_FULL;
        m_entries.insert_or_assign(key, std::move(value));
        return BCM_E_NONE;
    }

    int remove(const Key& key) { return m_entries.erase(key) ? BCM_E_NONE : BCM_E_NOT_FOUND; }

    // The lowest unused id from `first` on, so that freed ids are used again and a stale one shows.
    Key free_id(Key first) const
    {
        for (auto entry = m_entries.lower_bound(first); entry != m_entries.end() && entry->first == first; ++entry)
            ++first;
        return first;
    }

    // A test may lower it to fill the table quickly.
    size_t capacity;
};

// Values that read back. One that was never set, or was set back, has the initial value and no entry.
template<typename Key, typename Value>
class Settings : public Entries<Key, Value> {
    using Entries<Key, Value>::m_entries;

public:
    explicit Settings(const char* name, Value initial = {}) : Entries<Key, Value>(name), m_initial(std::move(initial))
    {
    }

    const Value& get(const Key& key) const
    {
        const auto entry = m_entries.find(key);
        return entry == m_entries.end() ? m_initial : entry->second;
    }

    void set(const Key& key, Value value)
    {
        if (value == m_initial)
            m_entries.erase(key);
        else
            m_entries.insert_or_assign(key, std::move(value));
    }

    // Changes a part of a value: update(port, [&](PortSetup& setup) { setup.pvid = vlan; }).
    template<typename Change>
    void update(const Key& key, Change change)
    {
        Value value = get(key);
        change(value);
        set(key, std::move(value));
    }

private:
    Value m_initial;
};

} // namespace sim
