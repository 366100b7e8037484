// Rate limits, storm control and CAR. Other features get this through qos.h.
//
// Rates are in kbit/s and bursts in kbytes. On a port, a rate above its limit is lowered in the record too.
#pragma once

#include "common/device.h"

namespace dax {

enum class TrafficDirection : u32 { Ingress = 1, Egress = 2 };

inline constexpr u32 any_cos = 8;

struct RateLimitRequest {
    u32 ifindex;
    u32 first_vlan; // these two for a sub-interface
    u32 last_vlan;
    TrafficDirection direction;
    u32 cir;
    u32 cbs;
};
static_assert(sizeof(RateLimitRequest) == 24);

struct ShapingRequest {
    u32 ifindex;
    TrafficDirection direction;
    u32 cir;
    u32 cbs;
};
static_assert(sizeof(ShapingRequest) == 16);

int bcm_dax_rate_limit_set(RateLimitRequest& request);
int bcm_dax_rate_limit_get(RateLimitRequest& request);
int bcm_dax_rate_limit_del(const RateLimitRequest& request);
int bcm_dax_shapping_set(ShapingRequest& request);
int bcm_dax_shapping_get(ShapingRequest& request);
int bcm_dax_shapping_del(const ShapingRequest& request);

// With kel_enabled, meters count the gap and the preamble of each frame. Answers with the SDK's results.
int bcm_dax_rate_limit_mode_set(u32 mode);

enum class StormType : u16 { Broadcast = 1, Multicast = 2, Dlf = 3 };

struct StormRequest {
    union {
        u32 ulVlanId;
        u32 ifindex;
    };
    StormType usPktType;
    u16 unused;
    union {
        u32 ulStormControlPps;
        u32 ulStormControlenable; // of a filter: kel_enabled or kel_disabled
    };
    u32 ulStormControlCir;
    u32 ulStormControlCbs;
};
static_assert(sizeof(StormRequest) == 20 && offsetof(StormRequest, ulStormControlPps) == 8);

// A rate switches the port's storm control of that type on, and a rate of 0 switches it off.
int bcm_dax_stormctrl_port_rate_set(StormMode mode, const StormRequest* request);
int bcm_dax_stormctrl_pps_rate_get(StormRequest* request);
int bcm_dax_stormctrl_bps_rate_get(StormRequest* request);
// `kind` is one of the SDK's BCM_RATE_ flags, and `enable` kel_enabled or kel_disabled. The stored rate stays.
int bcm_dax_stormctrl_port_enable_set(net_device& dev, u32 kind, u32 enable);

// While a VLAN's filter drops a type of frame, its limit is only remembered.
int bcm_dax_stormctrl_vlan_fliter_set(const StormRequest* request);
int bcm_dax_stormctrl_vlan_limit_set(StormMode mode, const StormRequest* request);
int bcm_dax_stormctrl_vlan_limit_get(StormMode mode, StormRequest* request);
void bcm_storm_vlan_debug_show();

struct CarMeter {
    u32 Mode;
    u32 Cir;
    u32 Cbs;
    u32 Eir;
    u32 Ebs;
    u32 ColorMode;
    u32 Couple;
};

struct CarRequest {
    u32 ulIfIndex;
    u32 ulCos;      // or any_cos
    u32 first_vlan; // 0 on a port or group: any
    u32 last_vlan;
    TrafficDirection uldirection;
    u32 ulDaxContext; // the ACL id, which KEL keeps from set to delete
    CarMeter meter;
};
static_assert(sizeof(CarRequest) == 52);

int bcm_dax_bandwidth_car_set(CarRequest& request);
int bcm_dax_bandwidth_car_del(CarRequest& request);

// Bits of HieCarCfg::Flag. The first wins.
inline constexpr u32 hiecar_by_vlan = 0x1;
inline constexpr u32 hiecar_by_cos = 0x2;

// The only CarMeter::Mode that a child may have.
inline constexpr u32 hiecar_child_mode = 1;

struct HieCarChild {
    u32 key; // the S-VLAN or the COS
    CarMeter meter;
};
static_assert(sizeof(HieCarChild) == 32);

struct HieCarCfg {
    u32 Flag;
    u32 IfIndex;
    u32 SubHieCarNum;
    u32 SvlanStart; // these two narrow the COS children
    u32 SvlanEnd;
    CarMeter HieCarInfo; // the parent
    u32 HieVlanCarInfo;  // this and the next: where the children lie, in bytes from the start of this record
    u32 HieCosCarInfo;
    u32 context; // the parent's policer, which KEL keeps from set to delete
};
static_assert(sizeof(HieCarCfg) == 15 * sizeof(u32));

// After a failure, the children installed before it stay, and `context` names them.
int bcm_dax_bandwidth_vlan_hiecar_set(HieCarCfg& config);
int bcm_dax_bandwidth_cos_hiecar_set(HieCarCfg& config);
int bcm_dax_bandwidth_hiecar_del(HieCarCfg& config);

} // namespace dax
