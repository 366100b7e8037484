// How a port classifies, marks and queues its frames. Other features get this through qos.h.
//
// But for the colour-aware switch, these commands leave anything but a local port alone and answer 0.
#pragma once

#include "bcm_dax/acl/acl.h"
#include "common/device.h"
#include "common/wire.h"
#include "sdk/cosq.h"

namespace dax {

inline constexpr u32 dscp_count = 64;
inline constexpr u32 qos_profile_count = 8;

// In place of a local priority: such frames are dropped.
inline constexpr u8 priority_drop = 8;

// Any other value is green too.
enum class QosColor : u8 { Green = 1, Yellow = 2, Red = 3 };

template<u32 Size>
struct ClassMap {
    std::array<u8, Size> priority;
    std::array<QosColor, Size> color;
};
using DscpRewriteMap = std::array<u8, dscp_count>;
using CosRemarkMap = std::array<u8, tag_priority_count>; // by local priority

// Record of the four profile commands.
template<typename Map>
struct ProfileRequest {
    u32 profile;
    Map map;
};
using CosProfileRequest = ProfileRequest<ClassMap<tag_priority_count>>;
using DscpProfileRequest = ProfileRequest<ClassMap<dscp_count>>;
using DscpRewriteRequest = ProfileRequest<DscpRewriteMap>;
using CosRemarkRequest = ProfileRequest<CosRemarkMap>;
static_assert(sizeof(CosProfileRequest) == 20 && sizeof(DscpProfileRequest) == 132);
static_assert(sizeof(DscpRewriteRequest) == 68 && sizeof(CosRemarkRequest) == 12);

// A profile's change does not reach the ports that it has been applied to.
int bcm_dax_qos_cos2lpricolor_profile_set(const CosProfileRequest* request, bool enable);
int bcm_dax_qos_dscp2lpricolor_profile_set(const DscpProfileRequest* request, bool enable);
int bcm_dax_qos_dscp2dscp_profile_set(const DscpRewriteRequest* request, bool enable);
int bcm_dax_qos_cosremark_profile_set(const CosRemarkRequest* request, bool enable);

// Each command reads only its own words. The switches are on with kel_enabled.
struct QosPortCfg {
    u32 ifindex = 0;
    QosTrust trust = QosTrust::Unset;
    u32 cos_profile = 0;
    u32 dscp_profile = 0;
    u32 dscp_rewrite_profile = 0;
    u32 cos_remark_profile = 0;
    u32 cos_remark = 0;
    u32 default_priority = 0;
    u32 overwrite = 0;
    u32 dei_remark = 0;
    u32 dei_color = 0;
};
static_assert(sizeof(QosPortCfg) == 11 * sizeof(u32));

// BCM_E_PARAM for an unknown mode.
int bcm_dax_qos_port_trust_set(net_device& dev, const QosPortCfg& config);
int bcm_dax_qos_port_prio_set(net_device& dev, const QosPortCfg& config);
int bcm_dax_qos_port_cos2lpricolor_set(const QosPortCfg* config);
int bcm_dax_qos_port_dscp2lpricolor_set(const QosPortCfg* config);
int bcm_dax_qos_port_dscp2dscp_set(const QosPortCfg* config);
int bcm_dax_qos_port_cosremark_set(const QosPortCfg* config);
int bcm_dax_qos_port_cosremark_enable(const QosPortCfg* config);

struct ColorAwareRequest {
    u32 ulIfIndex;
    u32 ulColorAwareStatus; // kel_enabled or kel_disabled
};
static_assert(sizeof(ColorAwareRequest) == 8);

int bcm_lom_qos_port_cm_enable(const ColorAwareRequest& request);

// In the records below, queues count from 1.

enum class ScheduleMode : u32 { None, Strict, Wrr, Drr };

struct ScheduleRequest {
    u32 ifindex;
    ScheduleMode mode;
    std::array<u32, BCM_COS_COUNT> weights;
};
static_assert(sizeof(ScheduleRequest) == 40);

// With a scheduler tree cir is the queue's minimum and pir its maximum; without, cir is the maximum and cbs its burst.
struct QueueBandwidthRequest {
    u32 ifindex;
    u32 queue;
    u32 cir;
    u32 cbs;
    u32 pir;
    u32 pbs;
};
static_assert(sizeof(QueueBandwidthRequest) == 24);

struct DiscardCurve {
    u32 minimum;
    u32 maximum;
    u32 probability;
};

struct DiscardRequest {
    u32 ifindex;
    u32 queue;
    u32 unused;
    DiscardCurve red;
    DiscardCurve yellow;
    DiscardCurve green;
};
static_assert(sizeof(DiscardRequest) == 48);

struct QueueCountersRequest {
    u32 ifindex;
    u32 queue;
    AclCounters counters;
};
static_assert(sizeof(QueueCountersRequest) == 40);

int bcm_dax_qos_sched_set(const net_device& dev, const ScheduleRequest& request);
// Rates above the port's limit are lowered in the record too.
int bcm_dax_cosq_bandwidth_set(const net_device& dev, QueueBandwidthRequest& request);
int bcm_dax_cosq_bandwidth_get(const net_device& dev, QueueBandwidthRequest& request);
int bcm_dax_port_cosq_wred_set(const net_device& dev, const DiscardRequest& request);
int bcm_dax_port_cosq_wred_del(const net_device& dev, const DiscardRequest& request);
int bcm_dax_port_cosq_sred_set(const net_device& dev, const DiscardRequest& request, bool enable);
int bcm_dax_bcm_stat_get(const net_device& dev, QueueCountersRequest& request);
int bcm_dax_bcm_stat_set(const net_device& dev, const QueueCountersRequest& request);

} // namespace dax
