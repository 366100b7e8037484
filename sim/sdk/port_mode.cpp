#include "sim/sdk/port_mode.h"

#include "sim/kel/board.h"
#include "sim/sdk/link.h"

#include <algorithm>

namespace sim {
namespace {

constexpr int speeds[] = {10, 100, 1000, 10000, 13000, 40000};
constexpr u32 interfaces[] = {BCM_INTERFACE_1G, BCM_INTERFACE_10G, BCM_INTERFACE_10G_DIRECT_ATTACH,
                              BCM_INTERFACE_40G_DIRECT_ATTACH, BCM_INTERFACE_40G};
constexpr int smallest_frame = 64;
constexpr int largest_frame = 16360;

// The best first.
constexpr std::pair<u32, RunningMode> negotiable_modes[] = {
    {BCM_ADVERT_1G_FULL, {1000, true}}, {BCM_ADVERT_100M_FULL, {100, true}}, {BCM_ADVERT_100M_HALF, {100, false}},
    {BCM_ADVERT_10M_FULL, {10, true}},  {BCM_ADVERT_10M_HALF, {10, false}},
};

template<typename Value, size_t Size>
bool is_one_of(Value value, const Value (&values)[Size])
{
    return std::find(values, values + Size, value) != values + Size;
}

int highest_speed(int unit, int port)
{
    const PanelPort* const panel = panel_port_at(unit, port);
    return panel ? panel->speed : std::end(speeds)[-1];
}

bool is_combo(int unit, int port)
{
    const PanelPort* const panel = panel_port_at(unit, port);
    return panel && panel->connector == Connector::Combo;
}

} // namespace

RunningMode running_mode(int unit, int port)
{
    const PortMode& mode = port_mode(unit, port);
    const int highest = highest_speed(unit, port);
    // A port faster than 1G negotiates everything but its speed.
    if (!mode.autoneg || highest > 1000)
        return {mode.speed != 0 ? mode.speed : highest, mode.full_duplex};
    for (const auto& [advert, running] : negotiable_modes) {
        if ((mode.advert & advert) && running.speed <= highest)
            return running;
    }
    return {highest, true};
}

bcm_medium_t active_medium(int unit, int port)
{
    const PortMode& mode = port_mode(unit, port);
    const int with_signal = (port_state.at(unit).cabled.contains(port) ? BCM_MEDIUM_COPPER : 0) |
                            (port_state.at(unit).lit.contains(port) ? BCM_MEDIUM_FIBRE : 0);
    const auto usable = static_cast<bcm_medium_t>(with_signal & mode.media_in_use);
    return usable == BCM_MEDIUM_BOTH ? mode.preferred_medium : usable;
}

} // namespace sim

using namespace sim;

int bcm_port_speed_set(int unit, int port, int speed)
{
    SDK_PORT_CALL(unit, port, speed);
    if (!is_one_of(speed, speeds) || speed > highest_speed(unit, port))
        return BCM_E_PARAM;
    return set_port_mode(unit, port, &PortMode::speed, speed);
}

int bcm_port_speed_get(int unit, int port, int* speed)
{
    SDK_PORT_CALL(unit, port);
    *speed = running_mode(unit, port).speed;
    return BCM_E_NONE;
}

int bcm_port_duplex_set(int unit, int port, int duplex)
{
    SDK_PORT_CALL(unit, port, duplex);
    if (duplex != 0 && duplex != 1)
        return BCM_E_PARAM;
    return set_port_mode(unit, port, &PortMode::full_duplex, duplex);
}

int bcm_port_duplex_get(int unit, int port, int* duplex)
{
    SDK_PORT_CALL(unit, port);
    *duplex = running_mode(unit, port).full_duplex;
    return BCM_E_NONE;
}

int bcm_port_autoneg_set(int unit, int port, int autoneg)
{
    SDK_PORT_CALL(unit, port, autoneg);
    return set_port_mode(unit, port, &PortMode::autoneg, autoneg);
}

int bcm_port_autoneg_get(int unit, int port, int* autoneg)
{
    SDK_PORT_CALL(unit, port);
    *autoneg = port_mode(unit, port).autoneg;
    return BCM_E_NONE;
}

int bcm_port_advert_set(int unit, int port, u32 abilities)
{
    SDK_PORT_CALL(unit, port, abilities);
    return set_port_mode(unit, port, &PortMode::advert, abilities);
}

int bcm_port_advert_get(int unit, int port, u32* abilities)
{
    SDK_PORT_CALL(unit, port);
    *abilities = port_mode(unit, port).advert;
    return BCM_E_NONE;
}

int bcm_port_interface_set(int unit, int port, u32 interface)
{
    SDK_PORT_CALL(unit, port, interface);
    return is_one_of(interface, interfaces) ? set_port_mode(unit, port, &PortMode::interface, interface) : BCM_E_PARAM;
}

int bcm_port_mdix_set(int unit, int port, u32 mode)
{
    SDK_PORT_CALL(unit, port, mode);
    if (mode < BCM_MDIX_AUTO || mode > BCM_MDIX_CROSSED)
        return BCM_E_PARAM;
    return set_port_mode(unit, port, &PortMode::mdix, mode);
}

int bcm_port_frame_max_set(int unit, int port, int bytes)
{
    SDK_PORT_CALL(unit, port, bytes);
    if (bytes < smallest_frame || bytes > largest_frame)
        return BCM_E_PARAM;
    return set_port_mode(unit, port, &PortMode::frame_max, bytes);
}

int bcm_port_pause_set(int unit, int port, int transmit, int receive)
{
    SDK_PORT_CALL(unit, port, transmit, receive);
    set_port_mode(unit, port, &PortMode::pause_transmit, transmit);
    return set_port_mode(unit, port, &PortMode::pause_receive, receive);
}

int bcm_port_pause_get(int unit, int port, int* transmit, int* receive)
{
    SDK_PORT_CALL(unit, port);
    *transmit = port_mode(unit, port).pause_transmit;
    *receive = port_mode(unit, port).pause_receive;
    return BCM_E_NONE;
}

int bcm_port_pause_addr_set(int unit, int port, const u8* mac)
{
    SDK_PORT_CALL(unit, port);
    std::array<u8, 6> address;
    std::copy_n(mac, address.size(), address.begin());
    return set_port_mode(unit, port, &PortMode::pause_address, address);
}

int bcm_port_medium_config_set(int unit, int port, bcm_medium_t medium, const bcm_medium_config_t* config)
{
    SDK_PORT_CALL(unit, port, medium, config->action, config->autoneg);
    const bool prefer = config->action == BCM_MEDIUM_PREFER;
    if (!is_combo(unit, port))
        return BCM_E_UNAVAIL;
    if (medium == BCM_MEDIUM_NONE || (prefer && medium == BCM_MEDIUM_BOTH))
        return BCM_E_PARAM;
    set_port_mode(unit, port, prefer ? &PortMode::preferred_medium : &PortMode::media_in_use, medium);
    announce_link(unit, port);
    return BCM_E_NONE;
}

int soc_phyctrl_medium_get(int unit, int port, bcm_medium_t* medium)
{
    SDK_PORT_CALL(unit, port);
    *medium = active_medium(unit, port);
    return BCM_E_NONE;
}

const char* soc_port_name(int unit, int port)
{
    static std::set<std::string> names;
    return names.insert((highest_speed(unit, port) > 1000 ? "xe" : "ge") + std::to_string(port)).first->c_str();
}

bcm_gport_t bcmx_unit_port_to_lport(int unit, int port)
{
    return port_exists(unit, port) ? lport_of(unit, port) : -1;
}
