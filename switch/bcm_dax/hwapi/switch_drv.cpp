// The operations of this family of switch chips. The slots not named here are empty.
#include "common/switch_drv.h"

#include "bcm_dax/hwapi/hwapi.h"
#include "bcm_dax/net/net.h"
#include "bcm_dax/port/port.h"
#include "bcm_dax/vlan/vlan.h"

namespace dax {

const SwitchDriver switch_drv = {
    .swd_name = "BCM Switch Driver",
    .swd_hwapi_set = bcm_dax_hwapi_set,
    .swd_hwapi_get = bcm_dax_hwapi_get,
    .swd_hwapi_del = bcm_dax_hwapi_del,
    .swd_link_status_get = bcm_port_link_stauts_get,
    .swd_speed_duplex_set = bcm_port_speed_duplex_set,
    .swd_speed_duplex_get = bcm_port_speed_duplex_get,
    .swd_led_set = bcm_port_led_set,
    .swd_traffic_update = dev_traffic_update,
    .swd_combo_media_get = bcm_port_combo_media_get,
    .swd_cpu_port_get = bcm_port_cpu_port_get,
    .swd_logic_port_invalid = bcm_port_logic_port_invalid,
    .swd_ifm_mode_set = bcm_dax_ifm_mode_set,
    .swd_ifm_mac_set = bcm_dax_ifm_mac_set,
    .swd_mac_clear_by_port = bcm_dax_mac_clr_by_per_port,
    .swd_fortygige_config_init = bcm_fortygige_config_init,
    .swd_port_is_fortygige_changed = bcm_dax_port_is_fortygige_changed,
    .swd_port_shutdown = bcm_dax_port_shutdown,
    .swd_nat_channel_support = bcm_port_nat_channel_support,
    .swd_port_if_get = bcm_port_if_get,
    .swd_linkscan_update = bcm_port_linkscan_update,
    .swd_combo_speed_assist = bcm_combo_speed_assist_set,
    .swd_cable_diag = bcm_dax_cable_diag_check,
    .swd_port_enable = bcm_dax_port_enable_set,
    .swd_dac_preemphasis_set = bcm_dax_port_dac_preemphasis_set,
    .swd_port_get_by_pbmp_index = bcm_swi_port_get_by_pbmp_index,
    .swd_stport_pre_set = bcm_dax_stport_pre_set,
    .swd_quick_linkscan = bcm_quick_linkscan_en,
};

} // namespace dax
