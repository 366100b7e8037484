// Egress masks and flood blocks, and what they do to a frame's way.
#include "sim/sdk/port_mask.h"

#include "sim/sdk/trunk.h"

#include <algorithm>

using namespace sim;

static u32 flood_kind(const Transit& transit)
{
    if (transit.destination_mac() == broadcast_address)
        return BCM_PORT_FLOOD_BLOCK_BCAST;
    return transit.is_multicast() ? BCM_PORT_FLOOD_BLOCK_UNKNOWN_MCAST : BCM_PORT_FLOOD_BLOCK_UNKNOWN_UCAST;
}

static std::optional<ModulePort> source_of(bcm_gport_t lport)
{
    if (bcm_gport_kind(lport) != BCM_GPORT_MODPORT)
        return std::nullopt;
    return ModulePort{static_cast<int>(bcm_gport_modid(lport)), static_cast<int>(bcm_gport_port(lport))};
}

// Adds each port of the board for which `keep(unit, port)` holds.
template<typename Keep>
static void list_ports(bcmx_lplist_t& list, Keep keep)
{
    for (int unit = 0; unit < unit_count; ++unit) {
        for (int port = 0; port < ports_per_unit; ++port) {
            if (port_exists(unit, port) && keep(unit, port))
                bcmx_lplist_add(&list, lport_of(unit, port));
        }
    }
}

static bool is_listed(const bcmx_lplist_t& list, bcm_gport_t lport)
{
    return std::count(list.lports, list.lports + list.count, lport) != 0;
}

bcm_pbmp_t sim::all_ports_but(int unit, const PortSet& masked)
{
    return {{soc_pbmp_all(unit).pbits[0] & ~static_cast<u32>(masked.to_ulong())}};
}

PortSet sim::ports_missing_from(int unit, const bcm_pbmp_t& mask)
{
    return soc_pbmp_all(unit).pbits[0] & ~mask.pbits[0];
}

void sim::apply_port_masks(const Transit& transit, PortSet& exits)
{
    const TrunkEntry* const trunk = transit.source_trunk ? find_trunk(transit.unit, *transit.source_trunk) : nullptr;
    exits &= ~(trunk ? trunk->masked : port_mask_state[transit.unit].masked.get(transit.source));
    if (!std::holds_alternative<Flood>(*transit.destination))
        return;
    const u32 kind = flood_kind(transit);
    for (int port = 0; port < ports_per_unit; ++port) {
        if (exits[static_cast<std::size_t>(port)] && flood_block(transit.unit, transit.port, port) & kind)
            exits.reset(static_cast<std::size_t>(port));
    }
}

int bcm_port_flood_block_set(int unit, int ingress_port, int egress_port, u32 flags)
{
    SDK_PORT_CALL(unit, ingress_port, egress_port, flags);
    if (!port_exists(unit, egress_port))
        return BCM_E_PARAM;
    port_mask_state[unit].flood_blocks.set({ingress_port, egress_port}, flags);
    return BCM_E_NONE;
}

int bcm_port_flood_block_get(int unit, int ingress_port, int egress_port, u32* flags)
{
    SDK_PORT_CALL(unit, ingress_port, egress_port);
    if (!port_exists(unit, egress_port))
        return BCM_E_PARAM;
    *flags = flood_block(unit, ingress_port, egress_port);
    return BCM_E_NONE;
}

void bcmx_lplist_add(bcmx_lplist_t* list, bcm_gport_t lport)
{
    if (!is_listed(*list, lport) && list->count < std::ssize(list->lports))
        list->lports[list->count++] = lport;
}

void bcmx_lplist_remove(bcmx_lplist_t* list, bcm_gport_t lport)
{
    list->count = static_cast<int>(std::remove(list->lports, list->lports + list->count, lport) - list->lports);
}

int bcmx_port_lplist_populate(bcmx_lplist_t* list, u32 flags)
{
    SDK_CALL_ALL(flags);
    if (flags != BCMX_LPLIST_ALL_PORTS)
        return BCM_E_PARAM;
    list_ports(*list, [](int, int) { return true; });
    return BCM_E_NONE;
}

int bcm_port_egress_get(int unit, int source_port, u32 source_modid, bcm_pbmp_t* ports)
{
    SDK_CALL(unit, source_port, source_modid);
    if (source_port < 0 || source_port >= ports_per_unit)
        return BCM_E_PARAM;
    *ports = all_ports_but(unit, port_mask_state[unit].masked.get({static_cast<int>(source_modid), source_port}));
    return BCM_E_NONE;
}

int bcm_port_egress_set(int unit, int source_port, u32 source_modid, bcm_pbmp_t ports)
{
    SDK_CALL(unit, source_port, source_modid, ports.pbits[0]);
    if (source_port < 0 || source_port >= ports_per_unit)
        return BCM_E_PARAM;
    port_mask_state[unit].masked.set({static_cast<int>(source_modid), source_port}, ports_missing_from(unit, ports));
    return BCM_E_NONE;
}

int bcmx_port_egress_get(bcm_gport_t source, bcmx_lplist_t* ports)
{
    SDK_CALL_ALL(source);
    if (!source_of(source))
        return BCM_E_PARAM;
    *ports = {};
    list_ports(*ports, [&](int unit, int port) { return !port_mask_state[unit].masked.get(*source_of(source))[port]; });
    return BCM_E_NONE;
}

int bcmx_port_egress_set(bcm_gport_t source, const bcmx_lplist_t* ports)
{
    SDK_CALL_ALL(source, ports->count);
    if (!source_of(source))
        return BCM_E_PARAM;
    for (int unit = 0; unit < unit_count; ++unit) {
        PortSet masked;
        for (int port = 0; port < ports_per_unit; ++port)
            masked[port] = port_exists(unit, port) && !is_listed(*ports, lport_of(unit, port));
        port_mask_state[unit].masked.set(*source_of(source), masked);
    }
    return BCM_E_NONE;
}
