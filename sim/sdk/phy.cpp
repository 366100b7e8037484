// The PHY drivers. The ports of an external PHY are neighbours on their chip.
#include "sdk/phy.h"

#include "sim/sdk/link.h"

using namespace sim;

namespace {

constexpr int ports_of_54680 = 8;
constexpr int ports_of_54640 = 4;
constexpr int ports_of_8727 = 2;

int enable_interrupt(int unit, int port, int enable)
{
    link_state[unit].phy_interrupt_enabled.set(port, enable != 0);
    return BCM_E_NONE;
}

int read_interrupts(int unit, int first_port, int port_count, u32* status)
{
    *status = 0;
    for (int i = 0; i < port_count; ++i)
        *status |= u32{link_state[unit].phy_interrupt_pending.contains(first_port + i)} << i;
    return BCM_E_NONE;
}

int read_and_clear(int unit, int port, int port_count, u32* status)
{
    read_interrupts(unit, port, port_count, status);
    link_state[unit].phy_interrupt_pending.erase(port);
    return BCM_E_NONE;
}

} // namespace

int _phy_54680_updown_intr_en(int unit, int port, int enable)
{
    SDK_PORT_CALL(unit, port, enable);
    return enable_interrupt(unit, port, enable);
}

int _phy_54680_get_all_link_status(int unit, int port, u32* status)
{
    SDK_PORT_CALL(unit, port);
    return read_interrupts(unit, port, ports_of_54680, status);
}

int _phy_54680_get_port_link_status(int unit, int port, u32* status)
{
    SDK_PORT_CALL(unit, port);
    return read_and_clear(unit, port, 1, status);
}

int _phy_54640_updown_intr_en(int unit, int port, int enable)
{
    SDK_PORT_CALL(unit, port, enable);
    return enable_interrupt(unit, port, enable);
}

int _phy_54640_all_intr_stat_get(int unit, int port, u32* status)
{
    SDK_PORT_CALL(unit, port);
    return read_interrupts(unit, port, ports_of_54640, status);
}

int _phy_54640_port_intr_stat_get(int unit, int port, u32* status)
{
    SDK_PORT_CALL(unit, port);
    return read_and_clear(unit, port, 1, status);
}

int phy_54640_fefi_enable(int unit, int port, int enable)
{
    SDK_PORT_CALL(unit, port, enable);
    return set_port_mode(unit, port, &PortMode::fefi, enable);
}

int phy_8727_updown_intr_en(int unit, int port, int enable)
{
    SDK_PORT_CALL(unit, port, enable);
    return enable_interrupt(unit, port, enable);
}

int phy_8727_port_intr_stat_get(int unit, int port, u32* status)
{
    SDK_PORT_CALL(unit, port);
    return read_and_clear(unit, port, ports_of_8727, status);
}

int phy_8727_intr_link_get(int unit, int port, int* link)
{
    SDK_PORT_CALL(unit, port);
    *link = has_link(unit, port);
    return BCM_E_NONE;
}

int phy_8727_tx_control_set(int unit, int port, u32 preemphasis, u32 driver_current)
{
    SDK_PORT_CALL(unit, port, preemphasis, driver_current);
    set_port_mode(unit, port, &PortMode::preemphasis, preemphasis);
    return set_port_mode(unit, port, &PortMode::driver_current, driver_current);
}

int phy_serdes65lp_fefi_enable(int unit, int port, int enable)
{
    SDK_PORT_CALL(unit, port, enable);
    return set_port_mode(unit, port, &PortMode::fefi, enable);
}

int phy_serdes65lp_sgmii_enable(int unit, int port, int enable)
{
    SDK_PORT_CALL(unit, port, enable);
    return set_port_mode(unit, port, &PortMode::sgmii, enable);
}

int phy_serdes65lp_force_transmit(int unit, int port, int enable)
{
    SDK_PORT_CALL(unit, port, enable);
    return set_port_mode(unit, port, &PortMode::forced_transmit, enable);
}
