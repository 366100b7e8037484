#include "sim/sdk/port.h"

#include "sim/sdk/link.h"
#include "sim/sdk/vxlan.h"
#include "sim/sdk/wire.h"

namespace sim {

void set_cable(int unit, int port, bool plugged)
{
    set_member(port_state.at(unit).cabled, port, plugged);
    announce_link(unit, port);
}

ChipPort port_of_lport(bcm_gport_t lport)
{
    const auto port = static_cast<int>(bcm_gport_port(lport));
    for (int unit = 0; unit < unit_count; ++unit) {
        if (lport == lport_of(unit, port))
            return {unit, port};
    }
    return {-1, -1};
}

bcm_gport_t lport_of(int unit, int port)
{
    return bcm_gport_modport(static_cast<u32>(soc(unit).module_id), static_cast<u32>(port));
}

void set_loopback_plug(int unit, int port, bool plugged)
{
    set_member(port_state.at(unit).with_loopback_plug, port, plugged);
    announce_link(unit, port);
}

void lose_frames(int unit, int port, u32 count)
{
    port_state.at(unit).frames_to_lose[port] = count;
}

bool in_loopback(int unit, int port)
{
    return port_setup(unit, port).loopback != Loopback::None || port_state.at(unit).with_loopback_plug.contains(port);
}

bool has_link(int unit, int port)
{
    if (!port_exists(unit, port) || !port_setup(unit, port).enabled)
        return false;
    if (in_loopback(unit, port) || link_is_forced(unit, port))
        return true;
    if (const std::optional<ChipPort> peer = chip_link_peer(unit, port))
        return port_setup(peer->unit, peer->port).enabled;
    return active_medium(unit, port) != BCM_MEDIUM_NONE;
}

} // namespace sim

using namespace sim;

int bcm_port_enable_set(int unit, int port, int enable)
{
    SDK_PORT_CALL(unit, port, enable);
    port_state[unit].setup.update(port, [&](PortSetup& setup) { setup.enabled = enable != 0; });
    announce_link(unit, port);
    return BCM_E_NONE;
}

int bcm_port_enable_get(int unit, int port, int* enable)
{
    SDK_PORT_CALL(unit, port);
    *enable = port_setup(unit, port).enabled;
    return BCM_E_NONE;
}

int bcm_port_loopback_set(int unit, int port, bcm_port_loopback_t loopback)
{
    SDK_PORT_CALL(unit, port, loopback);
    if (loopback < BCM_PORT_LOOPBACK_NONE || loopback > BCM_PORT_LOOPBACK_PHY)
        return BCM_E_PARAM;
    port_state[unit].setup.update(port, [&](PortSetup& setup) { setup.loopback = Loopback{loopback}; });
    announce_link(unit, port);
    return BCM_E_NONE;
}

int bcmx_port_control_set(bcm_gport_t lport, int control, int value)
{
    SDK_LPORT_CALL(at, lport, control, value);
    port_state[at.unit].controls.set({at.port, control}, value);
    return BCM_E_NONE;
}

int bcm_port_control_set(int unit, int port, int control, int value)
{
    if (VxlanPort* const virtual_port = find_vxlan_port(unit, port)) {
        SDK_CALL(unit, port, control, value);
        virtual_port->controls[control] = value;
        return BCM_E_NONE;
    }
    SDK_PORT_CALL(unit, port, control, value);
    port_state[unit].controls.set({port, control}, value);
    return BCM_E_NONE;
}

int bcm_port_control_get(int unit, int port, int control, int* value)
{
    if (const VxlanPort* const virtual_port = find_vxlan_port(unit, port)) {
        SDK_CALL(unit, port, control);
        const auto set = virtual_port->controls.find(control);
        *value = set == virtual_port->controls.end() ? 0 : set->second;
        return BCM_E_NONE;
    }
    SDK_PORT_CALL(unit, port, control);
    *value = port_state[unit].controls.get({port, control});
    return BCM_E_NONE;
}

int bcm_port_phy_control_set(int unit, int port, int control, u32 value)
{
    SDK_PORT_CALL(unit, port, control, value);
    port_state[unit].phy_controls.set({port, control}, value);
    return BCM_E_NONE;
}

int bcm_port_phy_control_get(int unit, int port, int control, u32* value)
{
    SDK_PORT_CALL(unit, port, control);
    *value = port_state[unit].phy_controls.get({port, control});
    return BCM_E_NONE;
}

int bcm_port_pfm_set(int unit, int port, int mode)
{
    constexpr int last_mode = 2;
    SDK_PORT_CALL(unit, port, mode);
    if (mode < 0 || mode > last_mode)
        return BCM_E_PARAM;
    port_state[unit].setup.update(port, [&](PortSetup& setup) { setup.pfm = mode; });
    return BCM_E_NONE;
}

int bcm_port_pfm_get(int unit, int port, int* mode)
{
    SDK_PORT_CALL(unit, port);
    *mode = port_setup(unit, port).pfm;
    return BCM_E_NONE;
}

int bcm_port_gport_get(int unit, int port, bcm_gport_t* gport)
{
    SDK_PORT_CALL(unit, port);
    *gport = lport_of(unit, port);
    return BCM_E_NONE;
}
