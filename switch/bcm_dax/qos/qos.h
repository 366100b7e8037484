// QoS, rate limits, storm control, CPU protection, mirroring and per-VLAN statistics.
//
// The handlers take no lock unless they say so, and answer 0 or -1 unless they say so. One that takes its record by
// pointer refuses a null one.
#pragma once

#include "bcm_dax/qos/cpu_protection.h"
#include "bcm_dax/qos/mirror.h"
#include "bcm_dax/qos/policing.h"
#include "bcm_dax/qos/queueing.h"

namespace dax {

int bcm_dax_qos_init();

inline constexpr u32 kbit_per_kbyte = 8;

// The highest rate that can be configured on a port.
constexpr u32 port_bandwidth_limit_kbps(const dev_priv_t& port)
{
    const auto speed_mbps = static_cast<u32>(port.max_speed);
    return port.max_speed == speed_100m ? speed_mbps * 1024 : speed_mbps * 1024 / 1000 * 1024;
}

// Record of the per-VLAN statistics. KEL keeps the ACL ids in it between set, get and delete.
struct PerfVlanStat {
    u32 port;
    u32 ulVlan;
    u32 ulCos; // or any_cos
    u32 ulInAclId;
    u32 ulOutAclId; // only chip families 1 and 2 count on egress
    AclCounter InBytes;
    AclCounter InPkt;
    AclCounter OutBytes;
    AclCounter OutPkt;
    AclCounter InDroppedPkt;
};
static_assert(sizeof(PerfVlanStat) == 15 * sizeof(u32));

int bcm_lom_performance_vlan_set(PerfVlanStat* request);
int bcm_lom_performance_vlan_delete(PerfVlanStat* request);
// Reading clears the counters.
int bcm_lom_performance_vlan_statistics_get(PerfVlanStat* request);

} // namespace dax
