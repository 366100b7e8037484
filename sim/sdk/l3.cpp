// Layer-3 interfaces, egress objects and multipath groups.
#include "sim/sdk/l3.h"

#include "sim/sdk/port.h"
#include "sim/sdk/vxlan.h"

#include <algorithm>

using namespace sim;

namespace {

// An object that only one unit has must not put the units out of step, so a new id is free on all of them.
template<typename Objects>
bcm_if_t id_free_everywhere(Objects L3State::*objects, bcm_if_t id)
{
    for (bcm_if_t tried = -1; tried != id;) {
        tried = id;
        for (int unit = 0; unit < unit_count; ++unit)
            id = (l3_state[unit].*objects).free_id(id);
    }
    return id;
}

// An interface that is made unit by unit gets the same id on each.
bcm_if_t new_interface_id(int unit, bcm_l3_intf_t intf)
{
    static bcm_if_t latest = -1;
    intf.l3a_intf_id = latest;
    const bcm_l3_intf_t* const twin = unit > 0 ? l3_state[unit - 1].interfaces.find(latest) : nullptr;
    if (!twin || *twin != intf || l3_state[unit].interfaces.contains(latest))
        latest = id_free_everywhere(&L3State::interfaces, first_l3_interface_id);
    return latest;
}

int create_interface(int unit, bcm_l3_intf_t& intf)
{
    if (intf.l3a_vid == 0)
        return BCM_E_PARAM;
    intf.l3a_intf_id = new_interface_id(unit, intf);
    return l3_state[unit].interfaces.add(intf.l3a_intf_id, intf);
}

int delete_interface(int unit, bcm_if_t id)
{
    l3_state[unit].initiators.remove(id);
    return l3_state[unit].interfaces.remove(id);
}

template<typename Object>
int read(Table<bcm_if_t, Object>& objects, bcm_if_t id, Object& object)
{
    const Object* const found = objects.find(id);
    if (!found)
        return BCM_E_NOT_FOUND;
    object = *found;
    return BCM_E_NONE;
}

// The access ports of VXLAN have the virtual port 0. Virtual ports are made on the first chip alone, but a next hop to
// one is made on every chip.
bool has_valid_destination(const bcm_l3_egress_t& egress)
{
    if (egress.flags & BCM_L3_TO_VIRTUAL_PORT)
        return egress.port == 0 || vxlan_state[0].ports.contains(egress.port);
    return (egress.flags & BCM_L3_TO_TRUNK) || (egress.port >= 0 && egress.port < ports_per_unit);
}

int create_egress(int unit, u32 flags, const bcm_l3_egress_t& egress, bcm_if_t& id)
{
    auto& egresses = l3_state[unit].egresses;
    const bcm_if_t chosen = flags & BCM_L3_WITH_ID ? id : id_free_everywhere(&L3State::egresses, first_egress_id);
    if (chosen < first_egress_id || chosen >= first_multipath_id || !has_valid_destination(egress))
        return BCM_E_PARAM;
    if ((flags & BCM_L3_REPLACE) && !egresses.contains(chosen))
        return BCM_E_NOT_FOUND;
    const int status = flags & BCM_L3_REPLACE ? egresses.replace(chosen, egress) : egresses.add(chosen, egress);
    if (status == BCM_E_NONE)
        id = chosen;
    return status;
}

// The next hops of a VXLAN tunnel have the id 0.
int check_multipath(int unit, int count, const bcm_if_t* members)
{
    const L3State& state = l3_state[unit];
    if (count < 1 || count > state.max_ecmp)
        return BCM_E_PARAM;
    if (!std::all_of(members, members + count, [&](bcm_if_t id) { return id == 0 || state.egresses.contains(id); }))
        return BCM_E_NOT_FOUND;
    return state.multipaths.size() < state.multipaths.capacity ? BCM_E_NONE : BCM_E_FULL;
}

} // namespace

int bcmx_l3_enable_set(int enable)
{
    SDK_CALL_ALL(enable);
    for (L3State& state : l3_state)
        state.enabled = enable != 0;
    return BCM_E_NONE;
}

int bcmx_l3_route_max_ecmp_set(int paths)
{
    SDK_CALL_ALL(paths);
    if (paths < 1)
        return BCM_E_PARAM;
    for (L3State& state : l3_state)
        state.max_ecmp = paths;
    return BCM_E_NONE;
}

int bcm_l3_info(int unit, bcm_l3_info_t* info)
{
    SDK_CALL(unit);
    const L3State& state = l3_state[unit];
    *info = {.max_interfaces = static_cast<int>(state.interfaces.capacity),
             .max_hosts = static_cast<int>(state.hosts.capacity),
             .max_routes = static_cast<int>(state.routes.capacity),
             .max_ecmp = state.max_ecmp,
             .used_interfaces = static_cast<int>(state.interfaces.size()),
             .used_hosts = static_cast<int>(state.hosts.size()),
             .used_routes = static_cast<int>(state.routes.size())};
    return BCM_E_NONE;
}

int bcm_l3_intf_create(int unit, bcm_l3_intf_t* intf)
{
    SDK_CALL(unit, intf->l3a_vid);
    return create_interface(unit, *intf);
}

int bcm_l3_intf_get(int unit, bcm_l3_intf_t* intf)
{
    SDK_CALL(unit, intf->l3a_intf_id);
    return read(l3_state[unit].interfaces, intf->l3a_intf_id, *intf);
}

int bcm_l3_intf_delete(int unit, const bcm_l3_intf_t* intf)
{
    SDK_CALL(unit, intf->l3a_intf_id);
    return delete_interface(unit, intf->l3a_intf_id);
}

int bcmx_l3_intf_create(bcm_l3_intf_t* intf)
{
    SDK_CALL_ALL(intf->l3a_vid);
    return on_all_units_until_failure([&](int unit) { return create_interface(unit, *intf); });
}

int bcmx_l3_intf_get(bcm_l3_intf_t* intf)
{
    SDK_CALL_ALL(intf->l3a_intf_id);
    return read(l3_state[0].interfaces, intf->l3a_intf_id, *intf);
}

int bcmx_l3_intf_delete(const bcm_l3_intf_t* intf)
{
    SDK_CALL_ALL(intf->l3a_intf_id);
    return on_all_units_until_failure([&](int unit) { return delete_interface(unit, intf->l3a_intf_id); });
}

int bcm_l3_egress_create(int unit, u32 flags, const bcm_l3_egress_t* egress, bcm_if_t* id)
{
    SDK_CALL(unit, flags, *id);
    return create_egress(unit, flags, *egress, *id);
}

int bcm_l3_egress_get(int unit, bcm_if_t id, bcm_l3_egress_t* egress)
{
    SDK_CALL(unit, id);
    return read(l3_state[unit].egresses, id, *egress);
}

int bcm_l3_egress_destroy(int unit, bcm_if_t id)
{
    SDK_CALL(unit, id);
    return l3_state[unit].egresses.remove(id);
}

int bcmx_l3_egress_create(u32 flags, const bcm_l3_egress_t* egress, bcm_if_t* id)
{
    SDK_CALL_ALL(flags, *id);
    return on_all_units_until_failure(
        [&](int unit) { return create_egress(unit, unit == 0 ? flags : flags | BCM_L3_WITH_ID, *egress, *id); });
}

int bcmx_l3_egress_destroy(bcm_if_t id)
{
    SDK_CALL_ALL(id);
    return on_all_units_until_failure([&](int unit) { return l3_state[unit].egresses.remove(id); });
}

int bcm_l3_egress_multipath_create(int unit, u32 flags, int count, const bcm_if_t* members, bcm_if_t* id)
{
    SDK_CALL(unit, flags, count);
    if (const int status = check_multipath(unit, count, members))
        return status;
    *id = id_free_everywhere(&L3State::multipaths, first_multipath_id);
    return l3_state[unit].multipaths.add(*id, {members, members + count});
}

int bcm_l3_egress_multipath_destroy(int unit, bcm_if_t id)
{
    SDK_CALL(unit, id);
    return l3_state[unit].multipaths.remove(id);
}

int bcmx_l3_egress_multipath_create(u32 flags, int count, const bcm_if_t* members, bcm_if_t* id)
{
    SDK_CALL_ALL(flags, count);
    if (const int status = on_all_units_until_failure([&](int unit) { return check_multipath(unit, count, members); }))
        return status;
    *id = id_free_everywhere(&L3State::multipaths, first_multipath_id);
    return on_all_units_until_failure([&](int unit) {
        return l3_state[unit].multipaths.add(*id, {members, members + count});
    });
}

int bcmx_l3_egress_multipath_destroy(bcm_if_t id)
{
    SDK_CALL_ALL(id);
    return on_all_units_until_failure([&](int unit) { return l3_state[unit].multipaths.remove(id); });
}
