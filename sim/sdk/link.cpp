#include "sim/sdk/link.h"

#include "sim/kel/board.h"
#include "sim/kernel/scheduler.h"

namespace sim {
namespace {

// Whether anything changed since the last call.
bool note_link(int unit, int port)
{
    auto& announced = link_state[unit].announced;
    if (!has_link(unit, port))
        return announced.erase(port) != 0;
    const bcm_medium_t medium = active_medium(unit, port);
    const auto [entry, came_up] = announced.try_emplace(port, medium);
    return std::exchange(entry->second, medium) != medium || came_up;
}

template<typename Handler>
int register_handler(Handler& slot, Handler handler)
{
    if (!handler)
        return BCM_E_PARAM;
    return std::exchange(slot, handler) == handler ? BCM_E_EXISTS : BCM_E_NONE;
}

} // namespace

bool link_is_forced(int unit, int port)
{
    const LinkState& state = link_state.at(unit);
    return state.forced_in_port.get(port) && state.forced_in_linkscan.get(port);
}

void announce_link(int unit, int port)
{
    if (!note_link(unit, port))
        return;
    LinkState& state = link_state[unit];
    if (state.phy_interrupt_enabled.get(port)) {
        state.phy_interrupt_pending.insert(port);
        defer_interrupt([] { board_callbacks().phy_interrupt(); });
    }

    const bcm_linkscan_mode_t mode = state.scan_modes.get(port);
    if (mode == BCM_LINKSCAN_HARDWARE && (soc(unit).enabled_interrupts & SOC_INTERRUPT_LINK) && state.interrupt_handler)
        defer_interrupt([&state, unit] { state.interrupt_handler(unit); });
    if (mode == BCM_LINKSCAN_QUICK && state.scan_interval_us != 0 && state.scan_handler) {
        defer([&state, unit, port] {
            const bcm_port_info_t info = {has_link(unit, port)};
            state.scan_handler(unit, port, &info);
        });
    }
}

} // namespace sim

using namespace sim;

int bcm_port_link_status_get(int unit, int port, int* link)
{
    SDK_PORT_CALL(unit, port);
    *link = has_link(unit, port);
    return BCM_E_NONE;
}

int bcm_port_linkscan_set(int unit, int port, bcm_linkscan_mode_t mode)
{
    SDK_PORT_CALL(unit, port, mode);
    if (mode != BCM_LINKSCAN_OFF && mode != BCM_LINKSCAN_HARDWARE && mode != BCM_LINKSCAN_QUICK)
        return BCM_E_PARAM;
    link_state[unit].scan_modes.set(port, mode);
    return BCM_E_NONE;
}

// Links here are never stale.
int bcm_linkscan_update(int unit, bcm_pbmp_t ports)
{
    SDK_CALL(unit, ports.pbits[0]);
    return ports == bcm_pbmp_t{} ? BCM_E_PARAM : BCM_E_NONE;
}

int bcm_linkscan_enable_set(int unit, int interval_us)
{
    SDK_CALL(unit, interval_us);
    if (interval_us < 0)
        return BCM_E_PARAM;
    link_state[unit].scan_interval_us = interval_us;
    return BCM_E_NONE;
}

int bcm_linkscan_register(int unit, void (*handler)(int unit, int port, const bcm_port_info_t* info))
{
    SDK_CALL(unit);
    return register_handler(link_state[unit].scan_handler, handler);
}

int soc_linkscan_register(int unit, void (*handler)(int unit))
{
    SDK_CALL(unit);
    return register_handler(link_state[unit].interrupt_handler, handler);
}

int soc_linkscan_hw_link_get(int unit, bcm_pbmp_t* links)
{
    SDK_CALL(unit);
    *links = {};
    for (const auto& [port, mode] : link_state[unit].scan_modes) {
        if (mode == BCM_LINKSCAN_HARDWARE && has_link(unit, port))
            add_to_bitmap(*links, port);
    }
    return BCM_E_NONE;
}

int bcm_esw_port_link_force_set(int unit, int port, int on)
{
    SDK_PORT_CALL(unit, port, on);
    link_state[unit].forced_in_port.set(port, on != 0);
    announce_link(unit, port);
    return BCM_E_NONE;
}

int _bcm_esw_link_force(int unit, u32 flags, int port, int force, int link)
{
    SDK_PORT_CALL(unit, port, flags, force, link);
    // The driver knows no flag of this call, and a flag's meaning would be a guess: none is taken.
    if (flags != 0)
        return BCM_E_PARAM;
    link_state[unit].forced_in_linkscan.set(port, force && link);
    announce_link(unit, port);
    return BCM_E_NONE;
}

int bcm_port_update(int unit, int port, int link)
{
    SDK_PORT_CALL(unit, port, link);
    set_member(link_state[unit].forwarding, port, link);
    return BCM_E_NONE;
}

int soc_link_fwd_set(int unit, bcm_pbmp_t ports)
{
    SDK_CALL(unit, ports.pbits[0]);
    for (int port = 0; port < ports_per_unit; ++port)
        set_member(link_state[unit].forwarding, port, in_bitmap(ports, port));
    return BCM_E_NONE;
}

int ledproc_linkscan_update(int unit, int port, const bcm_port_info_t* info)
{
    SDK_PORT_CALL(unit, port, info->link);
    set_member(link_state[unit].leds_lit, port, info->link);
    return BCM_E_NONE;
}
