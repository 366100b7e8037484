// Combo ports: a cage and a copper jack on one PHY, of which one carries the link.
#include "bcm_dax/port/internal.h"
#include "kel/cage.h"
#include "sdk/port.h"
#include "sdk/port_mode.h"

namespace dax {

namespace {

u32 preferred_media(u32 preference)
{
    return preference == prefer_copper ? media_copper : media_fibre;
}

bcm_medium_t sdk_medium(u32 media)
{
    return media == media_copper ? BCM_MEDIUM_COPPER : BCM_MEDIUM_FIBRE;
}

bcm_medium_t media_in_use(ComboMedium mode)
{
    if (mode == ComboMedium::Auto)
        return BCM_MEDIUM_BOTH;
    return mode == ComboMedium::Fibre ? BCM_MEDIUM_FIBRE : BCM_MEDIUM_COPPER;
}

int configure_medium(const dev_priv_t& port, bcm_medium_action_t action, bcm_medium_t medium, int autoneg = 0)
{
    const bcm_medium_config_t config = {action, autoneg};
    return bcm_port_medium_config_set(port.swi_unit, port.swi_port, medium, &config);
}

u32 media_with_link(const dev_priv_t& port)
{
    if (port.combo_medium != ComboMedium::Auto)
        return port.media;
    bcm_medium_t active = BCM_MEDIUM_NONE;
    if (const int status = soc_phyctrl_medium_get(port.swi_unit, port.swi_port, &active); status < 0)
        printk("<6>ERROR:soc_phyctrl_medium_get. rc:%d\n\r", status);
    switch (active) {
    case BCM_MEDIUM_FIBRE: return media_fibre;
    case BCM_MEDIUM_COPPER: return media_copper;
    default: return port.media;
    }
}

u32 media_without_link(const dev_priv_t& port)
{
    if (port.combo_medium != ComboMedium::Auto)
        return port.combo_medium == ComboMedium::Fibre ? media_fibre : media_copper;
    const bool has_preference = port.combo_prio == prefer_fibre || port.combo_prio == prefer_copper;
    return has_preference ? preferred_media(port.combo_prio) : port.media;
}

// The cage goes unwatched while copper has the link, so in and out of automatic mode its module is found anew.
void turn_to_mode(dev_priv_t& port, ComboMedium mode)
{
    port.media = mode == ComboMedium::Copper ? media_copper : media_fibre;
    if_media_t& medium = current_medium(port);
    medium.IF_IS_SFP = port.media == media_fibre;
    if (medium.IF_IS_SFP && (mode == ComboMedium::Auto || port.combo_medium == ComboMedium::Auto))
        medium.IF_SFP_EXIST = 0;
}

} // namespace

int bcm_port_combo_media_get(net_device& dev, int phy_link, int& medium_changed)
{
    dev_priv_t& port = *priv_of(dev);
    port.media = phy_link ? media_with_link(port) : media_without_link(port);
    medium_changed = port.media != port.link.combo_led_media;
    if (medium_changed) {
        port.link.combo_led_media = port.media;
        hal_port_combo_led_set(port.usp_slot, port.usp_port, port.media);
    }
    return 0;
}

int bcm_combo_speed_assist_set(net_device& dev, u32 medium, int before)
{
    const dev_priv_t& port = *priv_of(dev);
    const bool uses_copper = port.combo_medium == ComboMedium::Auto || port.combo_medium == ComboMedium::Copper;
    if (!is_local_port(dev) || !port.combo || !uses_copper || medium > media_copper)
        return 0;

    int autoneg = 0;
    const bool saved = bcm_port_autoneg_get(port.swi_unit, port.swi_port, &autoneg) >= 0;
    if (before) {
        configure_medium(port, BCM_MEDIUM_USE, sdk_medium(medium), autoneg);
    } else {
        configure_medium(port, BCM_MEDIUM_USE, media_in_use(port.combo_medium), autoneg);
        configure_medium(port, BCM_MEDIUM_PREFER, sdk_medium(preferred_media(port.combo_prio)), autoneg);
    }
    if (saved)
        bcm_port_autoneg_set(port.swi_unit, port.swi_port, autoneg);
    DAX_NOTICE(Port, "Port[%d], medium[%d], flag[%d]", port.swi_port, medium, before);
    return 0;
}

int bcm_dax_combo_port_medium_set(net_device& dev, ComboMedium mode)
{
    // Also called from outside the dispatch, for devices that its rows have not looked at.
    if (!priv_of(dev))
        return -1;
    dev_priv_t& port = *priv_of(dev);
    DAX_NOTICE(Port, "entry. port[%d] type[%ld](1:auto,2:fiber,3:copper)", port.swi_port, mode);
    if (!is_local_port(dev) || mode == port.combo_medium) {
        port.combo_medium = mode;
        return 0;
    }
    FAIL_IF(mode < ComboMedium::Auto || mode > ComboMedium::Copper, Port, "bcm_port_medium_get error.");

    turn_to_mode(port, mode);
    TRY_SDK(configure_medium(port, BCM_MEDIUM_USE, media_in_use(mode)), Port, "bcm_port_medium_config_set error.");
    port.link.media_chg_process = 1;
    port.combo_medium = mode;
    if (mode == ComboMedium::Auto)
        bcm_dax_combo_port_prio_set(dev, port, prefer_fibre);
    return 0;
}

int bcm_dax_combo_port_prio_set(net_device& dev, dev_priv_t& port, u32 preference)
{
    DAX_NOTICE(Port, "entry, prio:%ld.", preference);
    if (!is_local_port(dev) || port.combo_medium != ComboMedium::Auto)
        return -1;
    TRY_SDK(configure_medium(port, BCM_MEDIUM_PREFER, sdk_medium(preferred_media(preference))), Port,
            "bcm_port_medium_config_set error.");
    port.combo_prio = preference;

    // The PHY chooses its medium when the link comes up.
    if (!is_shut(port))
        TRY_PORT(bcm_port_enable_set(port.swi_unit, port.swi_port, 0));
    port.media = preferred_media(preference);
    if (!is_shut(port))
        TRY_PORT(bcm_port_enable_set(port.swi_unit, port.swi_port, 1));
    return 0;
}

} // namespace dax
