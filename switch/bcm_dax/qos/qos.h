// QoS, rate limits, CPU protection and mirroring.
#pragma once

#include "common/dev_priv.h"
#include "kernel/netdevice.h"

namespace dax {

int bcm_dax_qos_init();
int bcm_lom_mirror_init();

// Gives a port that has joined a monitor group the group's RSPAN VLAN, or takes it from one that has left.
int bcm_dax_mirror_rspan_vlan_ag_memb_chg_set(u32 group_ifindex, u32 member_ifindex, bool added);

// The port or group that monitors this device, without a reference; null if there is none.
net_device* bcm_lom_mtp_get_by_src_port(const net_device& source);

// The monitor port of a mirror group, without a reference; null if there is none.
net_device* bcm_lom_mirror_monitor_port_get(u32 group);

// The highest rate that can be configured on a port.
constexpr u32 port_bandwidth_limit_kbps(const dev_priv_t& port)
{
    const auto speed_mbps = static_cast<u32>(port.max_speed);
    return port.max_speed == speed_100m ? speed_mbps * 1024 : speed_mbps * 1024 / 1000 * 1024;
}

int bcm_lom_cpupro_init();

} // namespace dax
