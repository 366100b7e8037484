// The field processor's groups and entries, and the entries' actions.
#include "sim/base/stop.h"
#include "sim/sdk/field_state.h"

#include <algorithm>
#include <bit>

using namespace sim;

namespace {

// The VLAN bit is tested first, so a set with both stage bits counts as a VLAN set, and a set with
// neither counts as an ingress one.
Stage stage_of(const bcm_field_qset_t& qset)
{
    if (qset.has(BCM_FIELD_QUALIFY_STAGE_VLAN))
        return Stage::Vlan;
    return qset.has(BCM_FIELD_QUALIFY_STAGE_EGRESS) ? Stage::Egress : Stage::Ingress;
}

// The egress stage has no range checker, so its key cannot hold one.
bool can_hold(Stage stage, const bcm_field_qset_t& qset)
{
    return stage != Stage::Egress || !qset.has(qualifier_range_check);
}

// Both ways of creating a group end here. The stage is read from the set once and kept in the
// group, so a later addition to the set does not move the group to another stage.
int create_group(int unit, const bcm_field_qset_t& qset, int priority, int group)
{
    if (stage_of(qset) == Stage::Vlan && !field_hardware.has_vlan_stage)
        return BCM_E_UNAVAIL;
    if (!can_hold(stage_of(qset), qset))
        return BCM_E_PARAM;
    return field_state[unit].groups.create(group, {.stage = stage_of(qset), .priority = priority, .qset = qset});
}

// An entry counts against its group from creation, installed or not. With the default limit of
// 2048, a group that holds 2048 entries refuses the next one.
int create_entry(int unit, int group, int entry)
{
    FieldState& state = field_state[unit];
    FieldGroup* const home = state.groups.find(group);
    if (!home)
        return BCM_E_NOT_FOUND;
    if (home->entry_count >= field_hardware.entries_per_group)
        return BCM_E_RESOURCE;
    // The serial rises even when the create fails, for instance on an id already taken. Serials
    // may therefore have gaps, but a later entry still has the higher one. The group's count goes
    // up just for a success.
    const int status = state.entries.create(entry, {.group = group, .birth = {{++state.entries_made}}});
    home->entry_count += status == BCM_E_NONE;
    return status;
}

// Negating the priority puts the higher one first in ascending order: 20 becomes -20 and comes
// before -10. Equal priorities fall back to age. Widening to 64 bits comes first because the
// lowest int has no negative in 32 bits. The entry must be installed, since its installed priority
// is read, not the staged one.
Rank rank_of(int id, const FieldEntry& entry)
{
    return {-s64{entry.installed->priority}, entry.birth.serial, id};
}

// Copies the staged rule over the installed one. Later changes to the staged rule stay out of the
// chip until the next install, and the enabled state is left as it is.
int install(int unit, int id)
{
    FieldEntry* const entry = field_state[unit].entries.find(id);
    if (!entry)
        return BCM_E_NOT_FOUND;
    auto& ranks = field_state[unit].groups.find(entry->group)->installed;
    // The old rank has to go while the old priority is still readable. After the copy below,
    // rank_of would give the new rank and the old one would stay behind in the group.
    if (entry->installed)
        ranks.erase(rank_of(id, *entry));
    entry->installed = entry->staged;
    ranks.insert(rank_of(id, *entry));
    return BCM_E_NONE;
}

int add_action(int unit, int entry, Action action, ActionParameters parameters)
{
    if (action == Action::None)
        return BCM_E_PARAM;
    // A rule holds an action once. A second add of the same action reports that it exists and
    // leaves the first parameters in place, unlike a qualifier, which is replaced.
    return stage_change(unit, entry, [&](RuleBody& rule) {
        return rule.actions.emplace(action, parameters).second ? BCM_E_NONE : BCM_E_EXISTS;
    });
}

// Attaching what is attached already does nothing.
template<typename Object>
int attach(int& place, int id, Objects<Object>& objects)
{
    // The object is looked up before the place is examined, so an unknown id gives "not found"
    // even where something else is attached.
    Object* const object = objects.find(id);
    if (!object)
        return BCM_E_NOT_FOUND;
    // Zero marks a free place. An occupied one is not replaced, and attaching the same id again
    // returns here, before the user count could rise twice.
    if (place != 0)
        return place == id ? BCM_E_NONE : BCM_E_EXISTS;
    place = id;
    ++object->users;
    return BCM_E_NONE;
}

// Gives back one use, so that the object can be destroyed once its count is zero. An id that finds
// no object is passed over.
template<typename Object>
void detach(int id, Objects<Object>& objects)
{
    if (Object* const object = objects.find(id))
        --object->users;
}

// Stops instead of returning an error, because its callers return plain values with no room for a
// status. The reference points into the table.
template<typename Object>
const Object& existing(Objects<Object>& objects, int id)
{
    const Object* const object = objects.find(id);
    if (!object)
        stop("the field processor has no such object: " + std::to_string(id));
    return *object;
}

} // namespace

int soc_has_vlan_stage(int unit)
{
    return is_unit(unit) && field_hardware.has_vlan_stage;
}

// The id is written out before the group is created, so the caller's variable changes even when
// the create is refused.
int bcm_field_group_create(int unit, bcm_field_qset_t qset, int priority, int* group)
{
    SDK_CALL(unit, priority);
    *group = field_state[unit].groups.next_id();
    return create_group(unit, qset, priority, *group);
}

int bcm_field_group_create_id(int unit, bcm_field_qset_t qset, int priority, int group)
{
    SDK_CALL(unit, priority, group);
    return create_group(unit, qset, priority, group);
}

int bcm_field_group_set(int unit, int group, bcm_field_qset_t qset)
{
    SDK_CALL(unit, group);
    FieldGroup* const found = field_state[unit].groups.find(group);
    if (!found)
        return BCM_E_NOT_FOUND;
    // Checking the new members is enough, because those already in the group passed the same test
    // when they were added.
    if (!can_hold(found->stage, qset))
        return BCM_E_PARAM;
    // The sets are joined, so members are added and none is taken away. Entries that already use a
    // field of the old set keep their room for it.
    for (std::size_t i = 0; i < std::size(qset.words); ++i)
        found->qset.words[i] |= qset.words[i];
    return BCM_E_NONE;
}

int bcm_field_group_destroy(int unit, int group)
{
    SDK_CALL(unit, group);
    const FieldGroup* const found = field_state[unit].groups.find(group);
    // Refusing while entries remain keeps each entry's group findable, which install and
    // installed_rules rely on when they use the group without a null check. An unknown id goes on
    // to destroy, which supplies the status.
    return found && found->entry_count != 0 ? BCM_E_BUSY : field_state[unit].groups.destroy(group);
}

int bcm_field_group_mode_get(int unit, int group, int* mode)
{
    SDK_CALL(unit, group);
    if (!field_state[unit].groups.contains(group))
        return BCM_E_NOT_FOUND;
    *mode = field_hardware.slices_per_entry - 1;
    return BCM_E_NONE;
}

// A test may lower the limit below what a group already holds. The larger number is then reported:
// with a limit of 10 and 12 entries, both numbers are 12.
int bcm_field_group_status_get(int unit, int group, bcm_field_group_status_t* status)
{
    SDK_CALL(unit, group);
    const FieldGroup* const found = field_state[unit].groups.find(group);
    if (!found)
        return BCM_E_NOT_FOUND;
    *status = {std::max(field_hardware.entries_per_group, found->entry_count), found->entry_count};
    return BCM_E_NONE;
}

void bcm_esw_field_free_counter_calc(int enable)
{
    note_call(__func__, any_unit, {enable});
}

void bcm_esw_field_free_meter_calc(int enable)
{
    note_call(__func__, any_unit, {enable});
}

int bcm_field_entry_create(int unit, int group, int* entry)
{
    SDK_CALL(unit, group);
    *entry = field_state[unit].entries.next_id();
    return create_entry(unit, group, *entry);
}

int bcm_field_entry_create_id(int unit, int group, int entry)
{
    SDK_CALL(unit, group, entry);
    return create_entry(unit, group, entry);
}

// The entry goes last, because its rank, its group and its attachments are read from it until
// then.
int bcm_field_entry_destroy(int unit, int entry)
{
    SDK_CALL(unit, entry);
    FieldState& state = field_state[unit];
    const FieldEntry* const found = state.entries.find(entry);
    if (!found)
        return BCM_E_NOT_FOUND;
    FieldGroup& group = *state.groups.find(found->group);
    --group.entry_count;
    if (found->installed)
        group.installed.erase(rank_of(entry, *found));
    // Uses are counted when something is staged, not when it is installed, so the staged rule is
    // the one to give them back from.
    detach(found->staged.counter, state.counters);
    for (const int policer : found->staged.policers)
        detach(policer, state.policers);
    return state.entries.destroy(entry);
}

int bcm_field_entry_prio_set(int unit, int entry, int priority)
{
    SDK_CALL(unit, entry, priority);
    return stage_change(unit, entry, [&](RuleBody& rule) {
        rule.priority = priority;
        return BCM_E_NONE;
    });
}

int bcm_field_entry_install(int unit, int entry)
{
    SDK_CALL(unit, entry);
    return install(unit, entry);
}

int bcm_field_entry_reinstall(int unit, int entry)
{
    SDK_CALL(unit, entry);
    return install(unit, entry);
}

// Works on the entry itself and not on its staged rule, so it takes effect without an install. An
// entry that was not yet installed is reported as not found.
int bcm_field_entry_enable_set(int unit, int entry, int enable)
{
    SDK_CALL(unit, entry, enable);
    FieldEntry* const found = field_state[unit].entries.find(entry);
    if (!found || !found->installed)
        return BCM_E_NOT_FOUND;
    found->enabled = enable != 0;
    return BCM_E_NONE;
}

int bcm_field_entry_policer_attach(int unit, int entry, int level, int policer)
{
    SDK_CALL(unit, entry, level, policer);
    // The level indexes an array of two, so other values have to be turned away before the change
    // below runs.
    if (level != 0 && level != 1)
        return BCM_E_PARAM;
    return stage_change(
        unit, entry, [&](RuleBody& rule) { return attach(rule.policers[level], policer, field_state[unit].policers); });
}

int bcm_field_entry_stat_attach(int unit, int entry, int stat)
{
    SDK_CALL(unit, entry, stat);
    return stage_change(unit, entry,
                        [&](RuleBody& rule) { return attach(rule.counter, stat, field_state[unit].counters); });
}

int bcm_field_action_add(int unit, int entry, Action action, u32 first, u32 second)
{
    SDK_CALL(unit, entry, static_cast<int>(action), first, second);
    return add_action(unit, entry, action, {first, second});
}

int bcm_field_action_ports_add(int unit, int entry, Action action, bcm_pbmp_t ports)
{
    SDK_CALL(unit, entry, static_cast<int>(action));
    return add_action(unit, entry, action, {port_bits(ports)});
}

int bcm_field_action_mac_add(int unit, int entry, Action action, const u8* mac)
{
    SDK_CALL(unit, entry, static_cast<int>(action));
    return add_action(unit, entry, action, {number_of_bytes(mac, 6)});
}

namespace sim {

std::optional<u64> RuleBody::value(Field field) const
{
    return has(field) ? std::optional(matches.at(field).data) : std::nullopt;
}

std::optional<u64> RuleBody::parameter(Action action) const
{
    return has(action) ? std::optional(actions.at(action).first) : std::nullopt;
}

// Takes the data bits of the InPorts match without regard to its mask. Each step clears the lowest
// set bit: 0b1010 gives port 1, then 0b1000 gives port 3. A rule without InPorts gives an empty
// set.
std::set<int> RuleBody::in_ports() const
{
    std::set<int> ports;
    for (u64 bits = value(Field::InPorts).value_or(0); bits != 0; bits &= bits - 1)
        ports.insert(std::countr_zero(bits));
    return ports;
}

// The map is keyed by creation serial, which yields the oldest entry first whatever the ids or the
// order of installs. Disabled rules are included, with their flag cleared.
std::vector<Rule> installed_rules(int unit)
{
    FieldState& state = field_state.at(unit);
    std::map<u64, Rule> by_age;
    for (const auto& [id, entry] : state.entries) {
        const FieldGroup& group = *state.groups.find(entry.group);
        if (entry.installed)
            by_age[entry.birth.serial] = {*entry.installed, id,          entry.group,
                                          group.priority,   group.stage, entry.enabled};
    }
    std::vector<Rule> rules;
    for (auto& [serial, rule] : by_age)
        rules.push_back(std::move(rule));
    return rules;
}

std::vector<Rule> rules_matching(int unit, Field field, u64 data)
{
    std::vector<Rule> rules = installed_rules(unit);
    // An absent field compares unequal to a number, so rules without it are dropped too. The mask
    // plays no part: the data must be the very number the rule was given.
    std::erase_if(rules, [&](const Rule& rule) { return rule.value(field) != data; });
    return rules;
}

std::vector<Rule> rules_with(int unit, Action action)
{
    std::vector<Rule> rules = installed_rules(unit);
    std::erase_if(rules, [&](const Rule& rule) { return !rule.has(action); });
    return rules;
}

bcm_policer_config_t policer_config(int unit, int policer)
{
    return existing(field_state.at(unit).policers, policer).config;
}

RangeCheck range_check(int unit, int range)
{
    return existing(field_state.at(unit).ranges, range);
}

bcm_field_data_qualifier_t user_field(int unit, int id)
{
    const UserField& field = existing(field_state.at(unit).user_fields, id);
    return {.id = id, .offset = field.offset, .length = field.length};
}

} // namespace sim
