// Port mirroring, RSPAN and sFlow. Other features get this through qos.h.
//
// A mirror group has at most one monitor, a port or an aggregation group, and any number of sources. Membership is in
// the devices' mirror words; sources are attached in the chips only while their group has a monitor.
#pragma once

#include "bcm_dax/qos/policing.h"

namespace dax {

inline constexpr u32 mirror_group_count = 4; // they count from 1

enum class MirrorRule : u16 { Egress = 1, Ingress = 2, Both = 3 };

struct MirrorSrcCfg {
    u16 usGroupId;
    MirrorRule usRuleFlag;
    u32 bAddPort;
};
static_assert(sizeof(MirrorSrcCfg) == 8);

// Any other mode marks the device as the monitor without telling the chips.
enum class MonitorMode : u32 { Clear = 0, Set = 1 };

struct MirrorMtpCfg {
    u16 group;
    u32 ifindex;
    MonitorMode mode;
};
static_assert(sizeof(MirrorMtpCfg) == 12);

struct RspanVlanCfg {
    u16 group;
    u32 vlan; // 0: none
};
static_assert(sizeof(RspanVlanCfg) == 8);

struct RspanReflectorCfg {
    u16 GroupId;
    u32 Ifindex;
    u32 RemoteVlan;
    u32 Add;
};
static_assert(sizeof(RspanReflectorCfg) == 16);

struct SflowRateCfg {
    u32 IfIndex;
    TrafficDirection Direction;
    u32 SflowRate; // 0: off
};
static_assert(sizeof(SflowRateCfg) == 12);

int bcm_lom_mirror_init();

// A group needs no making.
constexpr int bcm_lom_mirror_group_set()
{
    return 0;
}

// These also answer BCM_E_RESOURCE.
int bcm_lom_mirror_source_port_set(net_device& dev, const MirrorSrcCfg& request);
int bcm_lom_mirror_source_cpu_set(const MirrorSrcCfg& request);

// Passes the SDK's failures on. A monitor cannot be cleared while its group has an RSPAN VLAN.
int bcm_lom_mirror_monitor_port_set(net_device* dev, const MirrorMtpCfg* request);

// The monitor of a mirror group, and that of a source's lowest group. Without a reference; null if there is none.
net_device* bcm_lom_mirror_monitor_port_get(u32 group);
net_device* bcm_lom_mtp_get_by_src_port(const net_device& source);

int bcm_lom_mirror_rspan_vlan_set(const RspanVlanCfg* request);
int bcm_lom_mirror_rspan_vlan_port_set(const net_device* dev, u32 vlan);
int bcm_lom_mirror_rspan_reflector_set(net_device* dev, const RspanReflectorCfg* request);

// Keeps the RSPAN tag on the members of an aggregation group that is a monitor.
int bcm_dax_mirror_rspan_vlan_ag_memb_chg_set(u32 agindex, u32 apindex, bool added);

// Answers with the SDK's results.
int bcm_lom_sflow_rate_set(const SflowRateCfg& request);
int bcm_lom_sflow_priority_set(u32 cpu_queue);

} // namespace dax
