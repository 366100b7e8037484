#include "sim/sdk/oam.h"

#include "sim/base/stop.h"
#include "sim/kernel/scheduler.h"
#include "sim/sdk/soc.h"
#include "sim/sdk/trunk.h"

namespace sim {
namespace {

constexpr u32 highest_level = 7;
constexpr u32 counters_per_endpoint = 8;

enum EventType { group_event, endpoint_event };

void raise_event(int unit, EventType type, int group, int endpoint)
{
    const OamState& state = oam_state[unit];
    if (state.callback)
        defer([=, &state] { state.callback(unit, 0, type, group, endpoint, state.user_data); });
}

bool is_on_unit(int unit, bcm_gport_t gport)
{
    if (bcm_gport_kind(gport) == BCM_GPORT_TRUNK)
        return trunk_exists(unit, static_cast<int>(bcm_gport_value(gport)));
    return bcm_gport_kind(gport) == BCM_GPORT_MODPORT &&
           static_cast<int>(bcm_gport_modid(gport)) == soc(unit).module_id &&
           port_exists(unit, static_cast<int>(bcm_gport_port(gport)));
}

// What a read of a group or an endpoint needs in its record's preset word.
constexpr u32 group_read_preset = 2;
constexpr u32 endpoint_read_preset = 1;

template<typename Info>
int read_with_faults(Table<int, Info>& table, std::map<int, u32>& faults, int id, Info& info, u32 preset)
{
    if (info.read_preset != preset)
        return BCM_E_PARAM;
    if (!table.contains(id))
        return BCM_E_NOT_FOUND;
    info = *table.find(id);
    info.faults = faults[id];
    info.read_preset = preset;
    return BCM_E_NONE;
}

bool is_group_state(int unit, int memory, int index)
{
    return memory == SOC_MEMORY_OAM_GROUP_STATE && index >= 0 &&
           static_cast<size_t>(index) < oam_state[unit].groups.capacity;
}

} // namespace

void set_group_faults(int unit, int group, u32 faults)
{
    OamState& state = oam_state.at(unit);
    if (!state.groups.contains(group))
        stop("there is no OAM group " + std::to_string(group));
    state.group_faults[group] = faults | (state.group_faults[group] & BCM_OAM_GROUP_FAULTS_LATCHED);
    raise_event(unit, group_event, group, BCM_OAM_NO_ID);
}

void set_endpoint_faults(int unit, int endpoint, u32 faults)
{
    OamState& state = oam_state.at(unit);
    if (!state.endpoints.contains(endpoint))
        stop("there is no OAM endpoint " + std::to_string(endpoint));
    state.endpoint_faults[endpoint] = faults;
    raise_event(unit, endpoint_event, state.endpoints.find(endpoint)->group, endpoint);
}

} // namespace sim

using namespace sim;

int bcm_oam_init(int unit)
{
    SDK_CALL(unit);
    oam_state[unit].initialised = true;
    return BCM_E_NONE;
}

int bcm_oam_event_register(int unit, bcm_oam_event_types_t types, bcm_oam_event_cb callback, void* user_data)
{
    SDK_CALL(unit);
    if (types == 0 || !callback)
        return BCM_E_PARAM;
    oam_state[unit].callback = callback;
    oam_state[unit].user_data = user_data;
    return BCM_E_NONE;
}

int bcm_oam_group_create(int unit, bcm_oam_group_info_t* group)
{
    SDK_CALL(unit, group->flags);
    OamState& state = oam_state[unit];
    if (!state.initialised)
        return BCM_E_UNAVAIL;
    group->id = state.groups.free_id(0);
    return state.groups.add(group->id, *group);
}

int bcm_oam_group_get(int unit, int id, bcm_oam_group_info_t* group)
{
    SDK_CALL(unit, id);
    return read_with_faults(oam_state[unit].groups, oam_state[unit].group_faults, id, *group, group_read_preset);
}

// The group's endpoints stay, so that one which the driver forgets shows.
int bcm_oam_group_destroy(int unit, int id)
{
    SDK_CALL(unit, id);
    oam_state[unit].group_faults.erase(id);
    return oam_state[unit].groups.remove(id);
}

int bcm_oam_endpoint_create(int unit, bcm_oam_endpoint_info_t* endpoint)
{
    SDK_CALL(unit, endpoint->flags, endpoint->name);
    OamState& state = oam_state[unit];
    if (!state.groups.contains(endpoint->group))
        return BCM_E_NOT_FOUND;
    if (endpoint->id < 0 || endpoint->level > highest_level || !is_on_unit(unit, endpoint->gport))
        return BCM_E_PARAM;
    if (!(endpoint->flags & BCM_OAM_ENDPOINT_WITH_ID))
        endpoint->id = state.endpoints.free_id(0);
    if (endpoint->flags & BCM_OAM_ENDPOINT_LOSS_MEASUREMENT)
        endpoint->lm_counter_base = static_cast<u32>(endpoint->id + 1) * counters_per_endpoint;
    return state.endpoints.add(endpoint->id, *endpoint);
}

int bcm_oam_endpoint_get(int unit, int id, bcm_oam_endpoint_info_t* endpoint)
{
    SDK_CALL(unit, id);
    return read_with_faults(oam_state[unit].endpoints, oam_state[unit].endpoint_faults, id, *endpoint,
                            endpoint_read_preset);
}

int bcm_oam_endpoint_destroy(int unit, int id)
{
    SDK_CALL(unit, id);
    oam_state[unit].endpoint_faults.erase(id);
    return oam_state[unit].endpoints.remove(id);
}

// A group's state entry is its fault word, and the two latches are the lowest bits of that.

int soc_mem_read(int unit, int memory, int index, soc_mem_entry_t* entry)
{
    SDK_CALL(unit, memory, index);
    if (!is_group_state(unit, memory, index))
        return BCM_E_PARAM;
    *entry = {{oam_state[unit].group_faults[index]}};
    return BCM_E_NONE;
}

int soc_mem_write(int unit, int memory, int index, const soc_mem_entry_t* entry)
{
    SDK_CALL(unit, memory, index);
    if (!is_group_state(unit, memory, index))
        return BCM_E_PARAM;
    oam_state[unit].group_faults[index] = entry->words[0];
    return BCM_E_NONE;
}

void soc_mem_field32_set(int, int memory, soc_mem_entry_t* entry, int field, u32 value)
{
    if (memory != SOC_MEMORY_OAM_GROUP_STATE ||
        (field != SOC_FIELD_OAM_FIRST_LATCH && field != SOC_FIELD_OAM_SECOND_LATCH))
        stop("memory " + std::to_string(memory) + " has no field " + std::to_string(field));
    const u32 bit = field == SOC_FIELD_OAM_FIRST_LATCH ? 0x1 : 0x2;
    entry->words[0] = value ? entry->words[0] | bit : entry->words[0] & ~bit;
}
