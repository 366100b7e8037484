// The state of the simulated field processor, shared by its source files.
#pragma once

#include "sim/kernel/scheduler.h"
#include "sim/sdk/chip.h"
#include "sim/sdk/field.h"
#include "sim/sdk/transit.h"

#include <tuple>

namespace sim {

// A table that hands out the lowest free id without searching for it.
template<typename Value>
class Objects : public Table<int, Value> {
    using Base = Table<int, Value>;

public:
    using Base::Base;

    int next_id() const { return m_gaps.empty() ? m_never_used : *m_gaps.begin(); }

    int create(int id, Value value)
    {
        if (id <= 0 || id > highest_id)
            return BCM_E_PARAM;
        if (const int status = this->add(id, std::move(value)); status < 0)
            return status == BCM_E_FULL ? BCM_E_RESOURCE : status;
        for (; m_never_used <= id; ++m_never_used)
            m_gaps.insert(m_never_used);
        m_gaps.erase(id);
        return BCM_E_NONE;
    }

    // Writes the id only if the object is made.
    int create_next(int* id, Value value)
    {
        const int next = next_id();
        const int status = create(next, std::move(value));
        if (status == BCM_E_NONE)
            *id = next;
        return status;
    }

    int destroy(int id)
    {
        const int status = this->remove(id);
        if (status == BCM_E_NONE)
            m_gaps.insert(id);
        return status;
    }

private:
    static constexpr int highest_id = 0xffff;
    std::set<int> m_gaps;
    int m_never_used = 1;
};

// The member of a qualifier set that lets a group's entries check ranges, in the numbers of the driver's sets.
constexpr u32 qualifier_range_check = 26;

// A member that traffic or history changes, and that a ChipSnapshot therefore overlooks.
template<typename T>
struct Uncompared : T {
    bool operator==(const Uncompared&) const { return true; }
};

// Sorts the best entry of a group first: the highest priority, then the oldest.
using Rank = std::tuple<s64, u64, int>;

struct FieldGroup {
    Stage stage = Stage::Ingress;
    int priority = 0;
    bcm_field_qset_t qset{};
    int entry_count = 0;
    Uncompared<std::set<Rank>> installed{};

    bool operator==(const FieldGroup&) const = default;
};

struct Birth {
    u64 serial = 0;
};

struct FieldEntry {
    int group = 0;
    RuleBody staged{};
    std::optional<RuleBody> installed{};
    bool enabled = true;
    Uncompared<Birth> birth{};

    bool operator==(const FieldEntry&) const = default;
};

struct UserField {
    u32 offset = 0;
    u32 length = 0;
    std::vector<bcm_field_data_packet_format_t> formats{};

    bool operator==(const UserField&) const = default;
};

struct FieldCounter {
    int users = 0;
    Uncompared<std::map<bcm_field_stat_t, u64>> values{};

    bool operator==(const FieldCounter&) const = default;
};

// In kbit, or in packets.
struct Buckets {
    double committed = 0;
    double second = 0;
    Duration filled_at{};
};

struct Policer {
    bcm_policer_config_t config{};
    int users = 0;
    Uncompared<Buckets> buckets{};

    // A colour-aware policer makes no frame better than it came.
    Colour meter(std::size_t frame_bytes, Colour arrived);
    bool operator==(const Policer&) const = default;
};

struct FieldState {
    Objects<FieldGroup> groups{"field group", 32};
    Objects<FieldEntry> entries{"field entry", 16384};
    Objects<RangeCheck> ranges{"field range", 256};
    Objects<UserField> user_fields{"user field", 32};
    Objects<FieldCounter> counters{"field counter", 8192};
    Objects<Policer> policers{"policer", 8192};
    u64 entries_made = 0;
};
inline PerUnit<FieldState> field_state;

// The first 64 ports, and up to eight bytes in wire order, as a Field holds them.
inline u64 port_bits(const bcm_pbmp_t& ports)
{
    return u64{ports.pbits[1]} << 32 | ports.pbits[0];
}

inline u64 number_of_bytes(const u8* bytes, std::size_t count)
{
    u64 number = 0;
    for (std::size_t i = 0; i < count; ++i)
        number = number << 8 | bytes[i];
    return number;
}

// Changes what is staged for an entry; `change` gives the call's status.
template<typename Change>
int stage_change(int unit, int entry, Change change)
{
    FieldEntry* const found = field_state[unit].entries.find(entry);
    return found ? change(found->staged) : BCM_E_NOT_FOUND;
}

} // namespace sim
