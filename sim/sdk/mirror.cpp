#include "sim/sdk/mirror.h"

#include "sim/sdk/trunk.h"
#include "sim/sdk/vlan.h"

#include <algorithm>
#include <tuple>

using namespace sim;

namespace {

constexpr u32 directions = BCM_MIRROR_PORT_INGRESS | BCM_MIRROR_PORT_EGRESS;

std::optional<int> destination_at(bcm_gport_t gport)
{
    for (const auto& [id, each] : mirror_state.destinations) {
        if (each == gport)
            return id;
    }
    return std::nullopt;
}

// A call that changes nothing is refused.
int change_source(ChipPort port, u32 flags, int id, bool add)
{
    if ((flags & directions) == 0)
        return BCM_E_PARAM;
    if (!mirror_state.destinations.contains(id))
        return BCM_E_NOT_FOUND;
    const u32 before = mirror_state.sources.get({port, id});
    const u32 after = add ? before | (flags & directions) : before & ~flags;
    if (after == before)
        return add ? BCM_E_EXISTS : BCM_E_NOT_FOUND;
    mirror_state.sources.set({port, id}, after);
    return BCM_E_NONE;
}

} // namespace

int bcmx_mirror_mode_set(int mode)
{
    SDK_CALL_ALL(mode);
    mirror_state.mode = mode;
    return BCM_E_NONE;
}

int bcmx_mirror_destination_create(bcm_mirror_destination_t* destination)
{
    const bcm_gport_t gport = destination->gport;
    SDK_CALL_ALL(gport, destination->flags);
    if (bcm_gport_kind(gport) == BCM_GPORT_TRUNK ? !trunk_exists(0, static_cast<int>(bcm_gport_value(gport)))
                                                 : bcm_gport_kind(gport) != BCM_GPORT_MODPORT)
        return BCM_E_PARAM;
    if (destination_at(gport))
        return BCM_E_EXISTS;
    destination->id = mirror_state.destinations.free_id(1);
    return mirror_state.destinations.add(destination->id, gport) < 0 ? BCM_E_RESOURCE : BCM_E_NONE;
}

int bcmx_mirror_destination_get(int id, bcm_mirror_destination_t* destination)
{
    SDK_CALL_ALL(id);
    if (id == BCM_MIRROR_BY_GPORT)
        id = destination_at(destination->gport).value_or(id);
    const bcm_gport_t* const gport = mirror_state.destinations.find(id);
    if (!gport)
        return BCM_E_NOT_FOUND;
    *destination = {id, 0, *gport};
    return BCM_E_NONE;
}

int bcmx_mirror_destination_destroy(int id)
{
    SDK_CALL_ALL(id);
    const auto& sources = mirror_state.sources;
    if (std::any_of(sources.begin(), sources.end(), [&](const auto& source) { return source.first.second == id; }))
        return BCM_E_BUSY;
    return mirror_state.destinations.remove(id);
}

int bcmx_mirror_port_dest_add(bcm_gport_t lport, u32 flags, int id)
{
    SDK_LPORT_CALL(at, lport, flags, id);
    return change_source(at, flags, id, true);
}

int bcmx_mirror_port_dest_delete(bcm_gport_t lport, u32 flags, int id)
{
    SDK_LPORT_CALL(at, lport, flags, id);
    return change_source(at, flags, id, false);
}

int bcm_mirror_vlan_set(int unit, int port, u16 tpid, u16 vlan)
{
    SDK_PORT_CALL(unit, port, tpid, vlan);
    if (vlan > highest_vlan)
        return BCM_E_PARAM;
    mirror_state.tags.set({unit, port}, {tpid, vlan});
    return BCM_E_NONE;
}

int bcm_port_sample_rate_set(int unit, int port, int ingress_rate, int egress_rate)
{
    SDK_PORT_CALL(unit, port, ingress_rate, egress_rate);
    if (ingress_rate < 0 || egress_rate < 0)
        return BCM_E_PARAM;
    mirror_state.sample_rates.set({unit, port}, {ingress_rate, egress_rate});
    return BCM_E_NONE;
}

int bcm_port_sample_rate_get(int unit, int port, int* ingress_rate, int* egress_rate)
{
    SDK_PORT_CALL(unit, port);
    std::tie(*ingress_rate, *egress_rate) = mirror_state.sample_rates.get({unit, port});
    return BCM_E_NONE;
}
