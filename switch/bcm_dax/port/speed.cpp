// KEL's speed, duplex and port-type commands: checked against the current medium, and turned into what the chip is
// told.
#include "bcm_dax/port/internal.h"
#include "kel/event.h"
#include "sdk/port_mode.h"

namespace dax {

namespace {

struct SpeedRow {
    int mbps;
    u32 ability;
    u32 advert_full; // what is advertised for each duplex
    u32 advert_half;
};

// The fastest first. At 10G and above there is no duplex to choose.
constexpr SpeedRow speeds[] = {
    {speed_40g, ability::speed_40g, BCM_ADVERT_10G_FULL, BCM_ADVERT_10G_FULL},
    {speed_10g, ability::speed_10g, BCM_ADVERT_10G_FULL, BCM_ADVERT_10G_FULL},
    {speed_1g, ability::speed_1g, BCM_ADVERT_1G_FULL, 0},
    {speed_100m, ability::speed_100m, BCM_ADVERT_100M_FULL, BCM_ADVERT_100M_HALF},
    {speed_10m, ability::speed_10m, BCM_ADVERT_10M_FULL, BCM_ADVERT_10M_HALF},
    {speed_auto, ability::autoneg, BCM_ADVERT_10M_FULL | BCM_ADVERT_100M_FULL | BCM_ADVERT_1G_FULL,
     BCM_ADVERT_10M_HALF | BCM_ADVERT_100M_HALF},
};

struct LinkMode {
    int speed_mbps;
    int duplex;
    bool autoneg;
};

const SpeedRow* row_of(int speed_mbps)
{
    for (const SpeedRow& row : speeds) {
        if (row.mbps == speed_mbps)
            return &row;
    }
    return nullptr;
}

int highest_speed(u32 abilities)
{
    for (const SpeedRow& row : speeds) {
        if (row.mbps != speed_auto && (abilities & row.ability))
            return row.mbps;
    }
    return speed_10m;
}

u32 ability_of_duplex(int duplex)
{
    switch (duplex) {
    case duplex_half: return ability::half_duplex;
    case duplex_full: return ability::full_duplex;
    case duplex_auto: return ability::autoneg;
    default: return 0;
    }
}

int require_ability(const if_media_t& medium, u32 needed)
{
    if (medium.IF_CUR_FEATURE & needed)
        return 0;
    DAX_ERR(Port, "type not support!!");
    return kel_error_speed_duplex;
}

int com_port_speed_check(const net_device& dev, int speed_mbps)
{
    const dev_priv_t& port = *priv_of(dev);
    const if_media_t& medium = current_medium(port);
    const SpeedRow* const row = row_of(speed_mbps);
    const u32 needed = row ? row->ability : 0;
    DAX_NOTICE(Port, "media_type=%d  feature =%#x  IF_CUR_FEATURE(dev)=%#x  IF_FEATURE(dev)=%#x", port.media, needed,
               medium.IF_CUR_FEATURE, medium.IF_FEATURE);
    return require_ability(medium, needed);
}

int com_port_duplex_check(const net_device& dev, int duplex)
{
    const if_media_t& medium = current_medium(*priv_of(dev));
    const u32 needed = ability_of_duplex(duplex);
    DAX_NOTICE(Port, "feature = %#xIF_FEATURE(dev)=%#x ", needed, medium.IF_FEATURE);
    return require_ability(medium, needed);
}

// What the port would advertise; 0 for a mode that does not exist.
u32 com_port_ability(const dev_priv_t& port, int speed_mbps, int duplex)
{
    const SpeedRow* const row = row_of(speed_mbps);
    if (!row || ability_of_duplex(duplex) == 0) {
        DAX_ERR(Port, "speed:%d or duplex:%d error!", speed_mbps, duplex);
        return 0;
    }
    if (duplex != duplex_auto)
        return duplex == duplex_full ? row->advert_full : row->advert_half;
    const u32 both = row->advert_full | row->advert_half;
    return speed_mbps == speed_auto && port.max_speed != speed_1g ? both & ~u32{BCM_ADVERT_1G_FULL} : both;
}

// Fibre negotiates only when everything is left open, and even then the chip is given a speed and a duplex.
LinkMode fibre_mode(const if_media_t& medium, int speed_mbps, int duplex)
{
    LinkMode mode = {speed_mbps, duplex,
                     speed_mbps == speed_auto && duplex == duplex_auto && (medium.IF_CUR_FEATURE & ability::autoneg)};
    if (speed_mbps == speed_auto)
        mode.speed_mbps = highest_speed(medium.IF_CUR_FEATURE);
    if (duplex == duplex_auto || mode.speed_mbps >= speed_10g)
        mode.duplex = duplex_full;
    return mode;
}

LinkMode choose_mode(const net_device& dev, int speed_mbps, int duplex)
{
    const dev_priv_t& port = *priv_of(dev);
    LinkMode mode = {speed_mbps, duplex, false};
    switch (port.media) {
    case media_fibre: mode = fibre_mode(current_medium(port), speed_mbps, duplex); break;
    // 1000BASE-T cannot be forced.
    case media_copper:
        mode.autoneg = speed_mbps == speed_auto || speed_mbps == speed_1g || duplex == duplex_auto;
        break;
    default: DAX_ERR(Port, "media_type error!");
    }
    if (mode.speed_mbps == speed_10g)
        sfp_speed_revise(dev, mode.speed_mbps);
    return mode;
}

bool takes_speed_commands(const net_device& dev)
{
    return is_local_port(dev) || is_any_of(dev, IFF_KIND_CHANNEL);
}

// Both media of a combo port share one PHY, which is turned to the current one for the length of the change.
int configure(net_device& dev, SpeedCode speed, DuplexCode duplex)
{
    dev_priv_t& port = *priv_of(dev);
    call_slot(switch_drv.swd_combo_speed_assist, dev, port.media, 1);
    const int status = com_port_speed_duplex_set(dev, com_port_speed_xform(speed), com_port_duplex_xform(duplex));
    if (status == 0) {
        current_medium(port).IF_SPEED = speed;
        current_medium(port).IF_DUPLEX = duplex;
    }
    call_slot(switch_drv.swd_combo_speed_assist, dev, port.media, 0);
    return status;
}

} // namespace

int com_port_speed_duplex_set(net_device& dev, int speed_mbps, int duplex)
{
    const dev_priv_t& port = *priv_of(dev);
    const if_media_t& medium = current_medium(port);
    DAX_NOTICE(Port, "entry: port[%s] media_type[%d](0:fiber, 1:coper) speed[%dM], duplex[%d](0:hd,1:fd,3:auto)",
               dev.name, port.media, speed_mbps, duplex);
    const u32 advert = com_port_ability(port, speed_mbps, duplex);
    if (advert == 0) {
        DAX_WARN(Port, "ability is 0.");
        return kel_error_speed_duplex;
    }
    LinkMode mode = choose_mode(dev, speed_mbps, duplex);
    DAX_NOTICE(Port, "autoneg:%d, ability:0x%lx, speed:%d, duplex:%d, phy_type:%d, sfp_type:%d, cur_fea:0x%x",
               mode.autoneg, advert, mode.speed_mbps, mode.duplex, port.phy_type, medium.IF_SFP_type,
               medium.IF_CUR_FEATURE);

    if (medium.IF_SFP_type == SfpKind::CopperAuto) {
        if (has_1g_copper_module(medium))
            TRY_SDK(com_dax_sfp_speed_set(dev, mode.autoneg ? speed_auto : mode.speed_mbps), Port,
                    "call %s err code:%d.", "com_dax_sfp_speed_set(dev, sfp_speed_set)", rv);
        // Behind this PHY the module alone sets the cable's speed.
        if (port.cfg_port_type == 0 && port.phy_type == PhyType::Type13)
            mode = {speed_1g, duplex_full, true};
    }

    const int status =
        call_slot(switch_drv.swd_speed_duplex_set, dev, mode.speed_mbps, mode.duplex, mode.autoneg, advert);
    FAIL_IF(status != 0, Port, "call %s err code:%d.",
            "switch_drv.swd_speed_duplex_set(dev, speed, duplex, autoneg, ability)", status);
    if (port.portpre == 1)
        call_slot(switch_drv.swd_stport_pre_set, dev);
    return 0;
}

int com_dax_port_speed_set(net_device& dev, SpeedCode code)
{
    if (!takes_speed_commands(dev))
        return 0;
    const dev_priv_t& port = *priv_of(dev);
    const DuplexCode duplex = current_medium(port).IF_DUPLEX;
    const int speed_mbps = com_port_speed_xform(code);
    DAX_DEBUG(Port, "entry, port[%d] speed:%ld (%dM) dax_duplex:%d IF_DUPLEX(dev):%d", port.swi_port, code, speed_mbps,
              com_port_duplex_xform(duplex), duplex);
    TRY(com_port_speed_check(dev, speed_mbps));
    return configure(dev, code, duplex);
}

int com_dax_port_duplex_set(net_device& dev, DuplexCode code)
{
    DAX_NOTICE(Port, "entry, duplex:%ld ", code);
    if (!takes_speed_commands(dev))
        return 0;
    TRY(com_port_duplex_check(dev, com_port_duplex_xform(code)));
    return configure(dev, current_medium(*priv_of(dev)).IF_SPEED, code);
}

int com_port_speed_duplex_default_set(net_device& dev, int speed_mbps)
{
    dev_priv_t& port = *priv_of(dev);
    if_media_t& medium = current_medium(port);
    const auto choose = [&medium](SpeedCode speed, DuplexCode duplex) {
        medium.IF_SPEED_DEFAULT = speed;
        medium.IF_DUPLEX_DEFAULT = duplex;
    };
    const bool negotiates = (speed_mbps == speed_100m && port.media == media_copper) ||
                            (speed_mbps == speed_1g && (medium.IF_CUR_FEATURE & ability::autoneg));
    if (negotiates) {
        choose(SpeedCode::Auto, DuplexCode::Auto);
        return 0;
    }
    switch (speed_mbps) {
    case speed_none: choose(SpeedCode::None, DuplexCode::None); break;
    case speed_100m: choose(SpeedCode::M100, DuplexCode::Full); break;
    case speed_1g: choose(SpeedCode::G1, DuplexCode::Full); break;
    case speed_10g: choose(SpeedCode::G10, DuplexCode::Full); break;
    case speed_40g: choose(SpeedCode::G40, DuplexCode::Full); break;
    }
    return 0;
}

int com_dax_port_type_set(net_device& dev, u32 port_type)
{
    if (!is_local_port(dev))
        return 0;
    dev_priv_t& port = *priv_of(dev);
    const if_media_t& medium = current_medium(port);
    DAX_NOTICE(Port, "entry, port %d old type:%d, new type:%ld", port.usp_port, port.cfg_port_type, port_type);
    if (!medium.IF_IS_SFP)
        return -1;

    if (medium.IF_SFP_EXIST) {
        const int speed_mbps = identify_module(dev, port_type);
        DAX_NOTICE(Port, "%d max_speed: %d media_type: %d sfp_type: %d", port.usp_port, speed_mbps, port.media,
                   medium.IF_SFP_type);
        com_port_mau_type_set(dev, speed_mbps);
        com_port_speed_duplex_default_set(dev, speed_mbps);
        com_dax_port_speed_set(dev, medium.IF_SPEED_DEFAULT);
        com_dax_port_duplex_set(dev, medium.IF_DUPLEX_DEFAULT);
        report_medium(KEL_HW_EVENT_PORT_TYPE, dev, false);
    }
    port.cfg_port_type = port_type;
    return 0;
}

} // namespace dax
