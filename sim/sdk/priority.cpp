#include "sim/sdk/priority.h"

#include <tuple>

using namespace sim;

namespace {

constexpr unsigned dscp_count = 64;
constexpr unsigned priority_count = 8;

bool is_tag(unsigned cos, unsigned cfi)
{
    return cos < priority_count && cfi <= 1;
}

bool is_class(unsigned priority, unsigned color)
{
    return priority < priority_count && color <= BCM_COLOR_RED;
}

} // namespace

int bcmx_port_dscp_map_mode_set(bcm_gport_t lport, bcm_dscp_map_mode_t mode)
{
    SDK_LPORT_CALL(at, lport, mode);
    priority_state[at.unit].dscp_modes.set(at.port, mode);
    return BCM_E_NONE;
}

int bcm_port_dscp_map_set(int unit, int port, int dscp, int mapped_dscp, int priority)
{
    SDK_PORT_CALL(unit, port, dscp, mapped_dscp, priority);
    if (static_cast<unsigned>(dscp | mapped_dscp) >= dscp_count ||
        !is_class(priority & ~(BCM_PRIO_RED | BCM_PRIO_YELLOW), BCM_COLOR_GREEN))
        return BCM_E_PARAM;
    priority_state[unit].dscp.set(port, {dscp, 0}, {mapped_dscp, priority});
    return BCM_E_NONE;
}

int bcm_port_dscp_map_get(int unit, int port, int dscp, int* mapped_dscp, int* priority)
{
    SDK_PORT_CALL(unit, port, dscp);
    if (static_cast<unsigned>(dscp) >= dscp_count)
        return BCM_E_PARAM;
    std::tie(*mapped_dscp, *priority) = priority_state[unit].dscp.get(port, {dscp, 0});
    return BCM_E_NONE;
}

int bcm_port_vlan_priority_map_set(int unit, int port, int cos, int cfi, int priority, bcm_color_t color)
{
    SDK_PORT_CALL(unit, port, cos, cfi, priority, color);
    if (!is_tag(cos, cfi) || !is_class(priority, color))
        return BCM_E_PARAM;
    priority_state[unit].ingress.set(port, {cos, cfi}, {priority, color});
    return BCM_E_NONE;
}

int bcm_port_vlan_priority_map_get(int unit, int port, int cos, int cfi, int* priority, bcm_color_t* color)
{
    SDK_PORT_CALL(unit, port, cos, cfi);
    if (!is_tag(cos, cfi))
        return BCM_E_PARAM;
    const auto entry = priority_state[unit].ingress.get(port, {cos, cfi});
    *priority = entry.first;
    *color = bcm_color_t{entry.second};
    return BCM_E_NONE;
}

int bcm_port_vlan_priority_unmap_set(int unit, int port, int priority, bcm_color_t color, int cos, int cfi)
{
    SDK_PORT_CALL(unit, port, priority, color, cos, cfi);
    if (!is_tag(cos, cfi) || !is_class(priority, color))
        return BCM_E_PARAM;
    priority_state[unit].egress.set(port, {priority, color}, {cos, cfi});
    return BCM_E_NONE;
}

int bcm_port_vlan_priority_unmap_get(int unit, int port, int priority, bcm_color_t color, int* cos, int* cfi)
{
    SDK_PORT_CALL(unit, port, priority, color);
    if (!is_class(priority, color))
        return BCM_E_PARAM;
    std::tie(*cos, *cfi) = priority_state[unit].egress.get(port, {priority, color});
    return BCM_E_NONE;
}

int bcmx_port_untagged_priority_set(bcm_gport_t lport, int priority)
{
    SDK_LPORT_CALL(at, lport, priority);
    if (!is_tag(priority, 0))
        return BCM_E_PARAM;
    port_state[at.unit].setup.update(at.port,
                                     [&](PortSetup& setup) { setup.default_priority = static_cast<u8>(priority); });
    return BCM_E_NONE;
}
