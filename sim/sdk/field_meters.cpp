// The field processor's counters and policers.
#include "sim/sdk/field_state.h"

#include <algorithm>

using namespace sim;

namespace {

// Starts the listed kinds at zero. These are the kinds the counter can later report or set, and a
// kind listed twice is kept once.
int create_counter(int unit, int group, int count, const bcm_field_stat_t* kinds, int stat)
{
    if (!field_state[unit].groups.contains(group))
        return BCM_E_NOT_FOUND;
    FieldCounter counter;
    for (int i = 0; i < count; ++i)
        counter.values[kinds[i]] = 0;
    return field_state[unit].counters.create(stat, std::move(counter));
}

// Gives null for an unknown counter and for a kind it was not created with. The kind is checked
// before indexing, because indexing a map would add it.
u64* count_of(int unit, int stat, bcm_field_stat_t kind)
{
    FieldCounter* const counter = field_state[unit].counters.find(stat);
    return counter && counter->values.contains(kind) ? &counter->values[kind] : nullptr;
}

template<typename Object>
int destroy_unused(Objects<Object>& objects, int id)
{
    const Object* const object = objects.find(id);
    // An unknown id goes on to destroy for its status. An object still attached to an entry is
    // busy.
    return object && object->users != 0 ? BCM_E_BUSY : objects.destroy(id);
}

// Takes the whole cost or nothing: a bucket of 5 asked for 8 stays at 5.
bool take(double& bucket, double cost)
{
    if (bucket < cost)
        return false;
    bucket -= cost;
    return true;
}

} // namespace

int bcm_field_stat_create(int unit, int group, int count, const bcm_field_stat_t* kinds, int* stat)
{
    SDK_CALL(unit, group, count);
    *stat = field_state[unit].counters.next_id();
    return create_counter(unit, group, count, kinds, *stat);
}

int bcm_field_stat_create_id(int unit, int group, int count, const bcm_field_stat_t* kinds, int stat)
{
    SDK_CALL(unit, group, count, stat);
    return create_counter(unit, group, count, kinds, stat);
}

int bcm_field_stat_destroy(int unit, int stat)
{
    SDK_CALL(unit, stat);
    return destroy_unused(field_state[unit].counters, stat);
}

int bcm_field_stat_get(int unit, int stat, bcm_field_stat_t kind, u64* value)
{
    SDK_CALL(unit, stat, kind);
    const u64* const count = count_of(unit, stat, kind);
    if (!count)
        return BCM_E_NOT_FOUND;
    *value = *count;
    return BCM_E_NONE;
}

int bcm_field_stat_set(int unit, int stat, bcm_field_stat_t kind, u64 value)
{
    SDK_CALL(unit, stat, kind);
    u64* const count = count_of(unit, stat, kind);
    if (!count)
        return BCM_E_NOT_FOUND;
    *count = value;
    return BCM_E_NONE;
}

int bcm_policer_create(int unit, const bcm_policer_config_t* config, int* policer)
{
    SDK_CALL(unit, config->flags, config->mode, config->committed_kbps, config->committed_burst_kbit);
    Policer made{.config = *config};
    // The flag belongs to the request, so it is left out of the configuration that is kept.
    made.config.flags &= ~BCM_POLICER_WITH_ID;
    // Both buckets start full, so a new policer lets a whole burst through at once.
    made.buckets = {
        {static_cast<double>(config->committed_burst_kbit), static_cast<double>(config->peak_burst_kbit), now()}};
    auto& policers = field_state[unit].policers;
    // With the flag the caller's id is read, without it the new id is written there.
    return config->flags & BCM_POLICER_WITH_ID ? policers.create(*policer, made) : policers.create_next(policer, made);
}

int bcm_policer_destroy(int unit, int policer)
{
    SDK_CALL(unit, policer);
    return destroy_unused(field_state[unit].policers, policer);
}

// Unless it is colour-blind, a policer lets a red frame pass without taking tokens, and a yellow one can take only the
// second bucket's.
Colour Policer::meter(std::size_t frame_bytes, Colour arrived)
{
    // Buckets hold kilobits: 1000 kbps over half a second adds 500.
    const double seconds = std::chrono::duration<double>(now() - buckets.filled_at).count();
    buckets.filled_at = now();
    buckets.committed += seconds * config.committed_kbps;
    // What the committed bucket cannot hold: 90 plus 30 with a burst of 100 leaves 100 and an
    // overflow of 20. The modes named below pass it to the second bucket, the others lose it.
    const double overflow = std::max(0.0, buckets.committed - config.committed_burst_kbit);
    buckets.committed -= overflow;
    buckets.second += seconds * config.peak_kbps;
    if (config.mode == BCM_POLICER_SINGLE_RATE || config.mode == BCM_POLICER_COUPLED)
        buckets.second += overflow;
    buckets.second = std::min<double>(buckets.second, config.peak_burst_kbit);

    const bool aware = (config.flags & BCM_POLICER_COLOR_BLIND) == 0;
    if (aware && arrived == Colour::Red)
        return Colour::Red;
    // A 1500-byte frame costs 12 kilobits. When packets are counted a frame costs 1, so the rates
    // then act as frames per second.
    const double cost = config.flags & BCM_POLICER_COUNT_PACKETS ? 1 : static_cast<double>(frame_bytes) * 8 / 1000;
    if (aware && arrived == Colour::Yellow)
        return config.mode != BCM_POLICER_COMMITTED && take(buckets.second, cost) ? Colour::Yellow : Colour::Red;
    if (config.mode == BCM_POLICER_PEAK_RATE) {
        // The second bucket is charged first and limits the frame as a whole. A green frame pays
        // from both buckets, a yellow one just from the second.
        if (!take(buckets.second, cost))
            return Colour::Red;
        return take(buckets.committed, cost) ? Colour::Green : Colour::Yellow;
    }
    // Outside peak-rate mode a green frame pays from the committed bucket alone. Committed mode
    // has no yellow, so a frame that finds too little there is red.
    if (take(buckets.committed, cost))
        return Colour::Green;
    return config.mode != BCM_POLICER_COMMITTED && take(buckets.second, cost) ? Colour::Yellow : Colour::Red;
}
