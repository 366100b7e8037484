// Unidirectional transmit: a fibre port goes on sending although it receives nothing, because its link is forced up.
//
// Each sequence runs to its end and gives its worst result, so that switching off can always undo switching on.
#include "bcm_dax/port/internal.h"
#include "kernel/time.h"
#include "sdk/phy.h"
#include "sdk/port.h"
#include "sdk/port_mode.h"

#include <algorithm>

namespace dax {

namespace {

// Two port controls, named after the mode in which each is on.
constexpr int control_two_way = 72;
constexpr int control_one_way = 81;

constexpr u32 link_settle_ms = 1000;
constexpr u32 settling = 5; // unidir_settle from switching on to switching off

int force_behind_phy(int unit, int port, bool on)
{
    return std::min({bcm_port_control_set(unit, port, control_two_way, !on),
                     bcm_port_control_set(unit, port, control_one_way, on), bcm_esw_port_link_force_set(unit, port, on),
                     _bcm_esw_link_force(unit, 0, port, on, on)});
}

// The SerDes would stop sending to negotiate.
int force_on_serdes(int unit, int port, bool on)
{
    if (on)
        return std::min({bcm_port_autoneg_set(unit, port, 0), phy_serdes65lp_force_transmit(unit, port, 1),
                         bcm_port_control_set(unit, port, control_one_way, 1),
                         bcm_esw_port_link_force_set(unit, port, 1), _bcm_esw_link_force(unit, 0, port, 1, 1),
                         bcm_port_control_set(unit, port, control_two_way, 0)});
    return std::min({phy_serdes65lp_force_transmit(unit, port, 0), bcm_port_control_set(unit, port, control_two_way, 1),
                     bcm_port_control_set(unit, port, control_one_way, 0), bcm_esw_port_link_force_set(unit, port, 0),
                     bcm_port_autoneg_set(unit, port, 1), _bcm_esw_link_force(unit, 0, port, 0, 0)});
}

using ForceSequence = int (*)(int unit, int port, bool on);

ForceSequence sequence_for(PhyType phy)
{
    switch (phy) {
    case PhyType::Bcm54640:
    case PhyType::Bcm8727:
    case PhyType::Type11:
    case PhyType::Type15: return force_behind_phy;
    case PhyType::Serdes65lp: return force_on_serdes;
    default: return nullptr;
    }
}

// The link state machine keeps its hands off the carrier from before the first step to after the last.
int force_link(dev_priv_t& port, bool on)
{
    const ForceSequence sequence = sequence_for(port.phy_type);
    if (!sequence)
        return 0;
    if (on)
        port.link.port_force_up_flag = 1;
    else
        msleep(link_settle_ms);
    const int status = sequence(port.swi_unit, port.swi_port, on);
    port.link.port_force_up_flag = on;
    return status;
}

int switch_mode(dev_priv_t& port, bool on)
{
    const int status = !on || port.unidir.unidir_settle == 0 ? force_link(port, on) : 0;
    port.unidir.unidir_settle = on ? settling : 0;
    if (port.phy_type == PhyType::Bcm8727)
        msleep(link_settle_ms);
    return status;
}

} // namespace

int bcm_dax_port_unidirection_send_set(net_device& dev, dev_priv_t& port, u32 on)
{
    DAX_NOTICE(Port, "entry, dev = %s. enable = %ld \r\n", dev.name, on);
    FAIL_IF(!current_medium(port).IF_IS_SFP, Port, "%s is not fiber! \r\n", dev.name);

    const int status = is_local_port(dev) && on != port.unidir.unidir_state ? switch_mode(port, on == kel_enabled) : 0;
    port.unidir.unidir_state = on;
    TRY_PORT(status);
    return 0;
}

int oam_unidirection_send_set(net_device& dev, dev_priv_t& port, u32 on)
{
    if (!current_medium(port).IF_IS_SFP)
        return 0;
    const int status = bcm_dax_port_unidirection_send_set(dev, port, on);
    port.unidir.unidir_los_down = on;
    return status;
}

int bcm_dax_unidirecitonal_enable(u32 /*on*/)
{
    return -1;
}

} // namespace dax
