// The attributes of a chip port: shutdown, flow control, MDIX, power saving, frame size and the like.
#include "bcm_dax/port/internal.h"
#include "kel/cage.h"
#include "kernel/time.h"
#include "sdk/l2.h"
#include "sdk/phy.h"
#include "sdk/port.h"
#include "sdk/port_mode.h"

namespace dax {

namespace {

constexpr int port_control_eee = 94;
constexpr u32 mdix_link_loss_ms = 1000;
constexpr u32 both_pause_adverts = BCM_ADVERT_PAUSE_TX | BCM_ADVERT_PAUSE_RX;

int enable_port(const dev_priv_t& port, bool enable)
{
    return bcm_port_enable_set(port.swi_unit, port.swi_port, enable);
}

struct Pause {
    int transmit;
    int receive;

    int& of(PauseDirection direction) { return direction == PauseDirection::Transmit ? transmit : receive; }
    u32 advert() const { return (transmit ? u32{BCM_ADVERT_PAUSE_TX} : 0) | (receive ? u32{BCM_ADVERT_PAUSE_RX} : 0); }
};

int read_pause(const dev_priv_t& port, Pause& pause)
{
    TRY_SDK(bcm_port_pause_get(port.swi_unit, port.swi_port, &pause.transmit, &pause.receive), Port,
            "bcm_port_pause_get error.");
    DAX_NOTICE(Port, "bcm_port_pause_get, pause_tx=%d, pause_rx=%d", pause.transmit, pause.receive);
    return 0;
}

int write_pause(dev_priv_t& port, const Pause& pause, PauseDirection changed)
{
    TRY_PORT(bcm_port_pause_set(port.swi_unit, port.swi_port, pause.transmit, pause.receive));
    if (changed == PauseDirection::Transmit)
        current_medium(port).IF_FLOW_CTRL = pause.transmit ? kel_enabled : kel_disabled;
    return 0;
}

int change_advert(const dev_priv_t& port, u32 withdrawn, u32 added)
{
    u32 advert = 0;
    TRY_PORT(bcm_port_advert_get(port.swi_unit, port.swi_port, &advert));
    TRY_PORT(bcm_port_advert_set(port.swi_unit, port.swi_port, (advert & ~withdrawn) | added));
    return 0;
}

int write_mdix(const dev_priv_t& port, u32 mode)
{
    TRY_SDK(bcm_port_mdix_set(port.swi_unit, port.swi_port, mode), Port, "bcm_port_mdix_set error.");
    return 0;
}

// A gigabit link keeps its pairs until the partner has seen it go down.
int change_mdix(net_device& dev, u32 mode)
{
    const dev_priv_t& port = *priv_of(dev);
    SpeedCode speed = SpeedCode::None;
    DuplexCode duplex = DuplexCode::None;
    if (!is_shut(port))
        TRY_SDK(bcm_port_speed_duplex_get(dev, speed, duplex), Port, "bcm_dax_port_duplex_speed_get error.");
    if (speed != SpeedCode::G1)
        return write_mdix(port, mode);

    TRY_PORT(enable_port(port, false));
    msleep(mdix_link_loss_ms);
    const int status = write_mdix(port, mode);
    TRY_PORT(enable_port(port, true));
    return status;
}

bool can_power_down(const net_device& dev)
{
    return is_local_port(dev) && !priv_of(dev)->combo && current_medium(*priv_of(dev)).IF_IS_SFP;
}

int power_down(dev_priv_t& port, bool down)
{
    TRY_PORT(enable_port(port, !down));
    port.power_down.apd_down = down;
    return 0;
}

int phy_fefi_enable(int unit, int port, bool on)
{
    // The main board's table is taken to list the first chip's access ports from row 1 and all others from row 25.
    constexpr int last_access_port = 25;
    constexpr int rows_to_other_ports = 23;
    DAX_NOTICE(Port, "phy_fefi_enable unit: %d port: %d)", unit, port);
    const int row = unit == 1 || port > last_access_port ? port + rows_to_other_ports : port - 1;
    const PortDesc* const desc = port_desc_of(main_slot, row);

    switch (desc ? desc->phy_type : PhyType::None) {
    case PhyType::Serdes65lp:
        DAX_NOTICE(Port, "PHY_65lp if_desc_id  %d )", row);
        return phy_serdes65lp_fefi_enable(unit, port, on);
    case PhyType::Bcm54640:
        DAX_NOTICE(Port, "PHY_54640E if_desc_id  %d )", row);
        return phy_54640_fefi_enable(unit, port, on);
    default: return 0;
    }
}

} // namespace

int bcm_dax_port_shutdown(net_device& dev, u32 shut)
{
    dev_priv_t& port = *priv_of(dev);
    const bool enable = shut != 1;
    DAX_NOTICE(Port, "entry, port:%d shut:%d ", port.swi_port, shut);
    if (is_local_port(dev)) {
        if (current_medium(port).IF_IS_SFP)
            dev_fiber_down_set(dev, enable);
        TRY_PORT(enable_port(port, enable));
        if (port.split_port)
            hal_qsfp_reset(dax_get()->bsp, port.usp_slot, port.usp_port, !enable);
        if (has_1g_copper_module(current_medium(port)))
            bcm_csfp_enable(dev, enable);
    }
    // KEL expects the link to be down when the command returns.
    if (!enable)
        eth_check_link(dev, LinkCause::PhyInterrupt);
    port.admstat = shut;
    return 0;
}

int bcm_dax_port_enable_set(net_device& dev, int enable)
{
    return has_chip_port(dev) ? enable_port(*priv_of(dev), enable) : 0;
}

int bcm_dax_port_fc_set(net_device& dev, u32 on, PauseDirection direction)
{
    DAX_NOTICE(Port, "entry, mode=%ld, direction:%d", on, direction);
    if (!is_local_port(dev))
        return 0;
    dev_priv_t& port = *priv_of(dev);
    Pause pause{};
    TRY(read_pause(port, pause));
    pause.of(direction) = on == kel_enabled;

    if (on != kel_enabled) {
        TRY(change_advert(port, both_pause_adverts & ~pause.advert(), 0));
        return write_pause(port, pause, direction);
    }
    if (direction == PauseDirection::Transmit)
        TRY_PORT(bcm_port_pause_addr_set(port.swi_unit, port.swi_port, sys_info.system_mac.data()));
    TRY(write_pause(port, pause, direction));
    TRY(read_pause(port, pause));
    return change_advert(port, 0, pause.advert());
}

int bcm_dax_port_mdix_set(net_device& dev, dev_priv_t& port, u32 mode)
{
    DAX_NOTICE(Port, "entry, mdix:%ld.", mode);
    FAIL_IF(mode < BCM_MDIX_AUTO || mode > BCM_MDIX_CROSSED, Port, "parameter pulVal error.");
    // A combo port may change its medium while the link is down.
    if_media_t& medium = current_medium(port);
    if (is_local_port(dev))
        TRY(change_mdix(dev, mode));
    medium.IF_MDIX = mode;
    return 0;
}

int bcm_dax_port_eee(net_device& dev, u32 on)
{
    if (!is_local_port(dev))
        return 0;
    const dev_priv_t& port = *priv_of(dev);
    if (port.phy_type == PhyType::Bcm54640 || port.media == media_fibre)
        return kel_error_no_eee;
    TRY_SDK_AS(rv, bcm_port_control_set(port.swi_unit, port.swi_port, port_control_eee, on == kel_enabled), Port,
               "unit:%d,port:%d bcm_dax_port_eee error!  rv=%d", port.swi_unit, port.swi_port, rv);
    return 0;
}

int bcm_dax_port_auto_power_down_enable_get(net_device& dev, u32& on)
{
    if (!can_power_down(dev))
        return -1;
    on = priv_of(dev)->power_down.apd_enable;
    return 0;
}

int bcm_dax_port_auto_power_down_enable_set(net_device& dev, u32 on)
{
    if (!can_power_down(dev))
        return -1;
    dev_priv_t& port = *priv_of(dev);
    if (on && !current_medium(port).IF_SFP_EXIST)
        TRY(power_down(port, true));
    else if (!on && port.power_down.apd_down && !is_shut(port))
        TRY(power_down(port, false));
    port.power_down.apd_enable = on;
    return 0;
}

int bcm_dax_port_auto_power_down_update(net_device& dev)
{
    if (has_priv(dev) && !priv_of(dev)->power_down.apd_enable)
        return 0;
    if (!can_power_down(dev))
        return -1;
    dev_priv_t& port = *priv_of(dev);
    if (!is_shut(port))
        return power_down(port, !current_medium(port).IF_SFP_EXIST);
    return has_1g_copper_module(current_medium(port)) ? bcm_csfp_enable(dev, false) : 0;
}

int bcm_dax_port_fefi_set(net_device& dev, u32 on)
{
    return is_local_port(dev) ? phy_fefi_enable(priv_of(dev)->swi_unit, priv_of(dev)->swi_port, on == kel_enabled) : 0;
}

int bcm_dax_port_frame_max_set(net_device& dev, u32 bytes)
{
    if (is_local_port(dev))
        TRY_PORT(bcm_port_frame_max_set(priv_of(dev)->swi_unit, priv_of(dev)->swi_port, static_cast<int>(bytes)));
    return 0;
}

int bcm_dax_stport_pre_set(net_device& dev)
{
    if (!is_local_port(dev) || !is_stacking(dev))
        return 0;
    const dev_priv_t& port = *priv_of(dev);
    const PortPreCfg* row = dax_get()->portpre_cfg;
    if (!row)
        return -1;
    while (row->panel_port != portpre_end && row->panel_port != port.usp_port)
        ++row;
    if (row->panel_port == portpre_end) {
        DAX_NOTICE(Port, "CANNOT FIND THE PORT");
        return 0;
    }

    DAX_NOTICE(Port, "port:%s, portpre_cfg:0x%x, 0x%x", dev.name, row->preemphasis, row->driver_current);
    if (port.phy_type == PhyType::Bcm8727)
        TRY_PORT(phy_8727_tx_control_set(port.swi_unit, port.swi_port, row->preemphasis, row->driver_current));
    if (!is_shut(port))
        TRY_PORT(enable_port(port, true));
    return 0;
}

int bcm_port_led_set(net_device& dev, int link)
{
    if (!is_local_port(dev))
        return 0;
    const dev_priv_t& port = *priv_of(dev);
    const bcm_port_info_t info = {.link = link};
    ledproc_linkscan_update(port.swi_unit, port.swi_port, &info);
    hal_port_poe_led_set(port.usp_slot, port.usp_port, link);
    return 0;
}

// Also for the port of another stack member, whose addresses these chips have learnt too.
int bcm_dax_mac_clr_by_per_port(net_device& dev)
{
    const dev_priv_t& port = *priv_of(dev);
    for (const int unit : units())
        bcm_l2_addr_delete_by_port(unit, static_cast<int>(port.swi_modid), port.swi_port, 0);
    return 0;
}

// These chips drive a direct-attach cable as they drive a module.
int bcm_dax_port_dac_preemphasis_set(net_device&)
{
    return 0;
}

} // namespace dax
