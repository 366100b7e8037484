// Programming a chip port's speed, duplex and interface, with what each kind of PHY needs, and reading them back.
#include "bcm_dax/port/internal.h"
#include "sdk/phy.h"
#include "sdk/port.h"
#include "sdk/port_mode.h"
#include "sdk/soc.h"

#include <algorithm>

namespace dax {

namespace {

// Values of the TSCE's register of negotiation enables, by the module that they are for.
constexpr u32 tsce_negotiate_copper = 0xc0;
constexpr u32 tsce_negotiate_fibre = 0x40;

int prepare_phy(const dev_priv_t& port)
{
    const if_media_t& medium = current_medium(port);
    if (port.phy_type == PhyType::Serdes65lp) {
        const bool leads_to_phy = !medium.IF_IS_SFP || medium.IF_SFP_type == SfpKind::CopperAuto;
        return phy_serdes65lp_sgmii_enable(port.swi_unit, port.swi_port, leads_to_phy);
    }
    return port.phy_type == PhyType::Bcm54640 ? bcm_port_speed_set(port.swi_unit, port.swi_port, speed_1g) : 0;
}

// The SDK has no call for this.
void negotiate_on_tsce(const dev_priv_t& port)
{
    DAX_NOTICE(Port, "Tsce an set:port[%d],media_type:[%d],max_speed[%d]\r\n", port.swi_port, port.media,
               port.max_speed);
    const SfpKind kind = current_medium(port).IF_SFP_type;
    if (kind == SfpKind::Combo)
        return;
    const char* const name = soc_port_name(port.swi_unit, port.swi_port);
    char command[64];
    format_to(command, "phy %s AN_X4_ENSr 0x%x", name, is_copper(kind) ? tsce_negotiate_copper : tsce_negotiate_fibre);
    DAX_NOTICE(Port, "SOC_PORT_NAME(%d,%d):%s,buf:%s,autoneg:%d\r\n", port.swi_unit, port.swi_port, name, command, 1);
    sh_process_command(port.swi_unit, command);
}

int negotiate(const dev_priv_t& port, u32 advert)
{
    if (port.phy_type == PhyType::Tsce && (current_medium(port).IF_CUR_FEATURE & ability::speed_1g)) {
        negotiate_on_tsce(port);
        return 0;
    }
    if (port.phy_type == PhyType::Bcm8727) {
        DAX_NOTICE(Port, "8727 an set:port[%d],autoneg:[%d]\r\n", port.swi_port, 1);
    } else {
        DAX_NOTICE(Port, "Autoneg and advert set:port[%d],autoneg:[%d],ability[0x%lx]\r\n", port.swi_port, 1, advert);
        TRY_PORT(bcm_port_advert_set(port.swi_unit, port.swi_port, advert));
    }
    TRY_PORT(bcm_port_autoneg_set(port.swi_unit, port.swi_port, 1));
    return 0;
}

void log_present_mode(int unit, int port)
{
    int speed_mbps = 0;
    int duplex = 0;
    int autoneg = 0;
    bcm_port_speed_get(unit, port, &speed_mbps);
    bcm_port_duplex_get(unit, port, &duplex);
    bcm_port_autoneg_get(unit, port, &autoneg);
    DAX_DEBUG(Port, "port[%d] had speed[%d], duplex[%d], autoneg[%d]", port, speed_mbps, duplex, autoneg);
}

int log_failure(int status)
{
    if (status < 0)
        DAX_ERR(Port, " error code: %s.", bcm_errmsg(status));
    return status;
}

// The port is off during the change, and comes back on whatever failed in between.
int force(dev_priv_t& record, int speed_mbps, int duplex)
{
    const int unit = record.swi_unit;
    const int port = record.swi_port;
    if_media_t& medium = current_medium(record);
    log_present_mode(unit, port);
    if (!is_shut(record))
        TRY_PORT(bcm_port_enable_set(unit, port, 0));

    log_failure(bcm_port_interface_set(unit, port, medium.IF_INTF_TYPE));
    const int status =
        log_failure(std::min({bcm_port_speed_set(unit, port, speed_mbps), bcm_port_duplex_set(unit, port, duplex),
                              bcm_port_autoneg_set(unit, port, 0)}));
    DAX_NOTICE(Port, "Speed and duplex set: port[%d], speed[%d], duplex:[%d] autoneg[%d]\r\n", port, speed_mbps, duplex,
               0);

    if (!is_shut(record))
        TRY_PORT(bcm_port_enable_set(unit, port, 1));
    medium.IF_APPLY_PENDING = 0;
    return status < 0 ? -1 : 0;
}

SpeedCode read_back_code(int speed_mbps, SpeedCode otherwise)
{
    switch (speed_mbps) {
    case speed_10m: return SpeedCode::M10;
    case speed_100m: return SpeedCode::M100;
    case speed_1g: return SpeedCode::G1;
    case speed_10g: return SpeedCode::G10;
    case speed_40g: return SpeedCode::G40ReadBack;
    default: return otherwise;
    }
}

} // namespace

int bcm_port_speed_duplex_set(net_device& dev, int speed_mbps, int duplex, int autoneg, u32 ability)
{
    if (ability == 0)
        return BCM_E_PARAM;
    dev_priv_t& port = *priv_of(dev);
    const if_media_t& medium = current_medium(port);
    DAX_NOTICE(
        Port,
        "entry: port[%d] media_type[%d](0:fiber, 1:coper) speed[%dM], duplex[%d](0:hd,1:fd,3:auto),autoneg_ability[0x%lx]\r\n",
        port.swi_port, port.media, speed_mbps, duplex, ability);

    TRY_PORT(prepare_phy(port));
    if (port.phy_type == PhyType::Type11 && medium.IF_SFP_type == SfpKind::CopperAuto) {
        speed_mbps = speed_1g;
        duplex = duplex_full;
        autoneg = 0;
    }
    DAX_NOTICE(
        Port,
        "autoneg[%d], speed[%dM], duplex[%d](0:hd,1:fd,3:auto), sfp_type[%d](0:fiber,1:coper,2:combo,3:copper_auto), phy_type[%d], cur_fea:0x%x",
        autoneg, speed_mbps, duplex, medium.IF_SFP_type, port.phy_type, medium.IF_CUR_FEATURE);
    return autoneg ? negotiate(port, ability) : force(port, speed_mbps, duplex);
}

int bcm_port_speed_duplex_get(net_device& dev, SpeedCode& speed, DuplexCode& duplex)
{
    if (!is_local_port(dev))
        return 0;
    const dev_priv_t& port = *priv_of(dev);
    int speed_mbps = 0;
    int full = 0;
    TRY_SDK(std::min({bcm_port_speed_get(port.swi_unit, port.swi_port, &speed_mbps),
                      bcm_port_duplex_get(port.swi_unit, port.swi_port, &full)}),
            Port, "port speed and duplex get error.");
    speed = read_back_code(speed_mbps, speed);
    duplex = full ? DuplexCode::Full : DuplexCode::Half;
    DAX_NOTICE(Port, "rc=%d , Port=%d. speed=%lu(%dM) duplex=%lu(2:HD, 3:FD)", 0, port.swi_port, speed, speed_mbps,
               duplex);
    return 0;
}

int bcm_port_if_get(net_device& dev)
{
    dev_priv_t& port = *priv_of(dev);
    u32& interface = current_medium(port).IF_INTF_TYPE;
    switch (port.max_speed) {
    case speed_100m:
    case speed_1g: interface = BCM_INTERFACE_1G; break;
    case speed_10g: interface = port.sfp.dac ? BCM_INTERFACE_10G_DIRECT_ATTACH : BCM_INTERFACE_10G; break;
    case speed_40g: interface = port.sfp.dac ? BCM_INTERFACE_40G_DIRECT_ATTACH : BCM_INTERFACE_40G; break;
    default: printk("%s:port_max_speed_get error!\r\n", __func__);
    }
    return 0;
}

} // namespace dax
