// The trunk table, and trunks in a frame's way.
#include "sim/sdk/trunk.h"

#include "sim/sdk/port_mask.h"

#include <algorithm>

namespace sim {
namespace {

ModulePort place_of(const bcm_trunk_member_t& member)
{
    return {static_cast<int>(bcm_gport_modid(member.gport)), static_cast<int>(bcm_gport_port(member.gport))};
}

PortSet ports_on(int unit, const TrunkEntry& trunk)
{
    PortSet ports;
    for (const bcm_trunk_member_t& member : trunk.members) {
        if (const ModulePort place = place_of(member); place.module == soc(unit).module_id)
            ports.set(static_cast<size_t>(place.port));
    }
    return ports;
}

// Whatever the trunk's criterion, the hash is taken of the two MAC addresses. So all chips agree on it.
template<typename Predicate>
std::optional<ModulePort> choose_member(const Transit& transit, const TrunkEntry* trunk, Predicate is_eligible)
{
    std::vector<bcm_trunk_member_t> eligible;
    if (trunk)
        std::copy_if(trunk->members.begin(), trunk->members.end(), std::back_inserter(eligible), is_eligible);
    if (eligible.empty())
        return std::nullopt;
    const u8 hash = static_cast<u8>(transit.source_mac() ^ transit.destination_mac());
    return place_of(eligible[hash % eligible.size()]);
}

// The trunk's port on this chip that a flood may leave by.
std::optional<int> flood_port(const Transit& transit, int id, const TrunkEntry& trunk)
{
    if (id >= first_higig_trunk)
        return ports_on(transit.unit, trunk)[transit.port] ? std::nullopt : higig_trunk_port(transit, id);
    const std::optional<ModulePort> member =
        choose_member(transit, &trunk, [](const auto& m) { return !(m.flags & BCM_TRUNK_MEMBER_NO_EGRESS); });
    if (transit.source_trunk == id || !member || member->module != soc(transit.unit).module_id)
        return std::nullopt;
    return member->port;
}

// A trunk of stacking ports takes only those of its own chip.
bool may_join(int unit, int trunk_id, const bcm_trunk_member_t& member)
{
    const ModulePort place = place_of(member);
    if (bcm_gport_kind(member.gport) != BCM_GPORT_MODPORT || place.port >= ports_per_unit)
        return false;
    return trunk_id < first_higig_trunk || (place.module == soc(unit).module_id && is_stacking_port(unit, place.port));
}

template<typename Step>
int with_trunk(int unit, int trunk_id, Step step)
{
    TrunkEntry* const trunk = find_trunk(unit, trunk_id);
    if (!trunk)
        return BCM_E_NOT_FOUND;
    if constexpr (std::is_void_v<decltype(step(*trunk))>) {
        step(*trunk);
        return BCM_E_NONE;
    } else {
        return step(*trunk);
    }
}

auto find_member(TrunkEntry& trunk, bcm_gport_t gport)
{
    return std::find_if(trunk.members.begin(), trunk.members.end(), [&](const auto& m) { return m.gport == gport; });
}

int delete_members(int unit, int trunk_id)
{
    return with_trunk(unit, trunk_id, [](TrunkEntry& trunk) { trunk.members.clear(); });
}

int set_psc(int unit, int trunk_id, int psc)
{
    return with_trunk(unit, trunk_id, [&](TrunkEntry& trunk) { trunk.info.psc = psc; });
}

} // namespace

std::optional<int> trunk_of(int unit, int port)
{
    for (const auto& [id, trunk] : trunk_state[unit].trunks) {
        if (id < first_higig_trunk && ports_on(unit, trunk)[port])
            return id;
    }
    return std::nullopt;
}

std::optional<ModulePort> trunk_member(const Transit& transit, int trunk)
{
    return choose_member(transit, find_trunk(transit.unit, trunk), [](const bcm_trunk_member_t& member) {
        return !(member.flags & (BCM_TRUNK_MEMBER_NO_EGRESS | BCM_TRUNK_MEMBER_NO_UNICAST));
    });
}

std::optional<int> higig_trunk_port(const Transit& transit, int trunk_id)
{
    const auto is_up = [&](const bcm_trunk_member_t& member) { return has_link(transit.unit, place_of(member).port); };
    const std::optional<ModulePort> member = choose_member(transit, find_trunk(transit.unit, trunk_id), is_up);
    return member ? std::optional(member->port) : std::nullopt;
}

void prune_trunks(const Transit& transit, PortSet& exits)
{
    for (const auto& [id, trunk] : trunk_state[transit.unit].trunks) {
        PortSet pruned = ports_on(transit.unit, trunk);
        if (const std::optional<int> kept = flood_port(transit, id, trunk))
            pruned.reset(static_cast<size_t>(*kept));
        exits &= ~pruned;
    }
}

} // namespace sim

using namespace sim;

int bcm_trunk_chip_info_get(int unit, bcm_trunk_chip_info_t* info)
{
    SDK_CALL(unit);
    info->first_higig_id = first_higig_trunk;
    return BCM_E_NONE;
}

int bcm_trunk_create(int unit, u32 flags, int trunk_id)
{
    SDK_CALL(unit, flags, trunk_id);
    if (flags != BCM_TRUNK_WITH_ID || trunk_id < 0 || trunk_id >= trunk_id_limit)
        return BCM_E_PARAM;
    return trunk_state[unit].trunks.add(trunk_id, {});
}

int bcm_trunk_destroy(int unit, int trunk_id)
{
    SDK_CALL(unit, trunk_id);
    return trunk_state[unit].trunks.remove(trunk_id);
}

int bcm_trunk_set(int unit, int trunk_id, const bcm_trunk_info_t* info, int count, const bcm_trunk_member_t* members)
{
    SDK_CALL(unit, trunk_id, info->psc, count);
    if (static_cast<size_t>(count) > max_trunk_members ||
        !std::all_of(members, members + count, [&](const auto& member) { return may_join(unit, trunk_id, member); }))
        return BCM_E_PARAM;
    return with_trunk(unit, trunk_id, [&](TrunkEntry& trunk) {
        trunk.info = *info;
        trunk.members.assign(members, members + count);
    });
}

int bcm_trunk_get(int unit, int trunk_id, bcm_trunk_info_t* info, int room, bcm_trunk_member_t* members, int* count)
{
    SDK_CALL(unit, trunk_id, room);
    return with_trunk(unit, trunk_id, [&](const TrunkEntry& trunk) {
        const int size = static_cast<int>(trunk.members.size());
        *info = trunk.info;
        *count = room > 0 ? std::min(room, size) : size;
        std::copy_n(trunk.members.begin(), std::min(room, size), members);
    });
}

int bcm_trunk_member_add(int unit, int trunk_id, const bcm_trunk_member_t* member)
{
    SDK_CALL(unit, trunk_id, member->gport, member->flags);
    if (!may_join(unit, trunk_id, *member))
        return BCM_E_PARAM;
    return with_trunk(unit, trunk_id, [&](TrunkEntry& trunk) {
        if (find_member(trunk, member->gport) != trunk.members.end())
            return BCM_E_EXISTS;
        if (trunk.members.size() == max_trunk_members)
            return BCM_E_FULL;
        trunk.members.push_back(*member);
        return BCM_E_NONE;
    });
}

int bcm_trunk_member_delete(int unit, int trunk_id, const bcm_trunk_member_t* member)
{
    SDK_CALL(unit, trunk_id, member->gport);
    return with_trunk(unit, trunk_id, [&](TrunkEntry& trunk) {
        const auto found = find_member(trunk, member->gport);
        if (found == trunk.members.end())
            return BCM_E_NOT_FOUND;
        trunk.members.erase(found);
        return BCM_E_NONE;
    });
}

int bcm_trunk_member_delete_all(int unit, int trunk_id)
{
    SDK_CALL(unit, trunk_id);
    return delete_members(unit, trunk_id);
}

int bcmx_trunk_member_delete_all(int trunk_id)
{
    SDK_CALL_ALL(trunk_id);
    return on_all_units_until_failure([&](int unit) { return delete_members(unit, trunk_id); });
}

int bcm_trunk_psc_set(int unit, int trunk_id, int psc)
{
    SDK_CALL(unit, trunk_id, psc);
    return set_psc(unit, trunk_id, psc);
}

int bcmx_trunk_psc_set(int trunk_id, int psc)
{
    SDK_CALL_ALL(trunk_id, psc);
    return on_all_units_until_failure([&](int unit) { return set_psc(unit, trunk_id, psc); });
}

int bcmx_trunk_psc_get(int trunk_id, int* psc)
{
    SDK_CALL_ALL(trunk_id);
    return with_trunk(0, trunk_id, [&](const TrunkEntry& trunk) { *psc = trunk.info.psc; });
}

int bcm_trunk_egress_get(int unit, int trunk_id, bcm_pbmp_t* ports)
{
    SDK_CALL(unit, trunk_id);
    return with_trunk(unit, trunk_id, [&](const TrunkEntry& trunk) { *ports = all_ports_but(unit, trunk.masked); });
}

int bcm_trunk_egress_set(int unit, int trunk_id, bcm_pbmp_t ports)
{
    SDK_CALL(unit, trunk_id, ports.pbits[0]);
    return with_trunk(unit, trunk_id, [&](TrunkEntry& trunk) { trunk.masked = ports_missing_from(unit, ports); });
}
