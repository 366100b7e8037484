// Flood blocks, and what they do to a frame's way.
#include "sim/sdk/port_mask.h"

#include "sim/sdk/transit.h"

using namespace sim;

static u32 flood_kind(const Transit& transit)
{
    if (transit.destination_mac() == broadcast_address)
        return BCM_PORT_FLOOD_BLOCK_BCAST;
    return transit.is_multicast() ? BCM_PORT_FLOOD_BLOCK_UNKNOWN_MCAST : BCM_PORT_FLOOD_BLOCK_UNKNOWN_UCAST;
}

void sim::apply_port_masks(const Transit& transit, PortSet& exits)
{
    if (!std::holds_alternative<Flood>(*transit.destination))
        return;
    const u32 kind = flood_kind(transit);
    for (int port = 0; port < ports_per_unit; ++port) {
        if (flood_block(transit.unit, transit.port, port) & kind)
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
