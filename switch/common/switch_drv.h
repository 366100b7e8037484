// The operations through which chip-independent code reaches the chip-specific code.
//
// Every slot is optional: test it before calling it, or let call_slot() do so.
#pragma once

#include "common/dev_priv.h"

#include <utility>

namespace dax {

// Why a link is being checked.
enum class LinkCause : u32 { Poll = 1, PhyInterrupt, Linkscan, LossOfSignal };

struct SwitchDriver {
    const char* swd_name;

    int (*swd_hwapi_set)(u32 command, u32 ifindex, void* record);
    int (*swd_hwapi_get)(u32 command, u32 ifindex, void* record);
    int (*swd_hwapi_del)(u32 command, u32 ifindex, void* record);

    int (*swd_link_status_get)(net_device& dev, LinkCause cause, int& link);
    int (*swd_speed_duplex_set)(net_device& dev, int speed_mbps, int duplex, int autoneg, u32 ability);
    int (*swd_speed_duplex_get)(net_device& dev, SpeedCode& speed, DuplexCode& duplex);
    int (*swd_led_set)(net_device& dev, int link);
    int (*swd_traffic_update)(net_device& dev, int seconds);
    int (*swd_qsfp_link_up)(net_device& dev);
    int (*swd_combo_media_get)(net_device& dev, int phy_link, int& medium_changed);
    int (*swd_cpu_port_get)();
    int (*swd_logic_port_invalid)(int port);
    int (*swd_ifm_mode_set)(net_device& dev, u32 mode);
    int (*swd_ifm_mac_set)(net_device& dev, const MacAddress& mac);
    int (*swd_mac_clear_by_port)(net_device& dev);
    int (*swd_fortygige_config_init)();
    int (*swd_port_is_fortygige_changed)(u32 slot, u32 port); // 0 if the port is split
    int (*swd_local_port_init)(net_device& dev);
    int (*swd_port_shutdown)(net_device& dev, u32 shut);
    int (*swd_stats_get)(net_device& dev);
    int (*swd_nat_channel_support)();
    int (*swd_channel_port_get)();
    int (*swd_port_if_get)(net_device& dev);
    int (*swd_subcard_port_add)(net_device& dev);
    int (*swd_subcard_register)(u32 slot);
    int (*swd_subcard_port_remove)(u32 slot, u32 port);
    int (*swd_linkscan_update)(net_device& dev);
    int (*swd_combo_speed_assist)(net_device& dev, u32 medium, int before);
    int (*swd_sfp_changed)(net_device& dev, int inserted);
    int (*swd_combo_link_check)(net_device& dev);
    int (*swd_cable_diag)(net_device& dev, CableDiagResult& result, int forced);
    int (*swd_port_enable)(net_device& dev, int enable);
    int (*swd_dac_preemphasis_set)(net_device& dev);
    int (*swd_port_medium_init)(net_device& dev);
    int (*swd_port_get_by_pbmp_index)(u32 index, int& unit, int& port);
    int (*swd_sfp_detect_guard)(net_device& dev, int before);
    int (*swd_stport_pre_set)(net_device& dev);
    int (*swd_link_notify)(net_device& dev, int down);
    int (*swd_quick_linkscan)(net_device& dev, u32 enable);
    int (*swd_link_change_notify)(net_device& dev, int down);
};
static_assert(sizeof(SwitchDriver) == 41 * sizeof(void*));

extern const SwitchDriver switch_drv;

// The operation's result, or 0 if its slot is empty: call_slot(switch_drv.swd_led_set, dev, 1).
template<typename... Parameters, typename... Arguments>
int call_slot(int (*slot)(Parameters...), Arguments&&... arguments)
{
    return slot ? slot(std::forward<Arguments>(arguments)...) : 0;
}

} // namespace dax
