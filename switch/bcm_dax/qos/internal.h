// What the files of this folder share.
#pragma once

#include "bcm_dax/core/core.h"
#include "bcm_dax/qos/qos.h"
#include "common/status.h"

#define TRY_QOS(call) TRY_SDK(call, Qos, "qos call error code: %s.", ::bcm_errmsg(rv))
#define TRY_CPUPRO(call) TRY_SDK(call, CpuPro, "cpupro call error code: %s.", ::bcm_errmsg(rv))

namespace dax {

// The chip family, from bcm_dax_qos_init on.
extern ChipFamily g_swcmp;

inline bool has_scheduler_trees()
{
    return g_swcmp == ChipFamily::Bcm56860;
}

// Families 3 and 4. This one may be asked at any time.
inline bool has_eight_cpu_queues()
{
    return cpu_queue_count() == few_cpu_queues;
}

// The SDK's port controls.
inline constexpr int port_control_keep_tag_priority = 20;
inline constexpr int port_control_no_cos_remark = 43;

// Null for any other device.
inline dev_priv_t* local_port_of(const net_device& dev)
{
    return is_local_port(dev) ? priv_of(dev) : nullptr;
}

// The record whose unit and port a rule may name; null if the device has none.
inline const dev_priv_t* rule_port_of(const net_device* dev)
{
    const dev_priv_t* const port = dev ? priv_of(*dev) : nullptr;
    return port && port->swi_unit >= 0 ? port : nullptr;
}

// The two stages name ports in different ways.
inline void match_port(fp_rule_param_t& rule, const dev_priv_t& port)
{
    if (rule.stage == FpStage::Ingress)
        rule.match_in_ports(port);
    else
        rule.match_out_port(port);
}

constexpr FpStage stage_of(TrafficDirection direction)
{
    return direction == TrafficDirection::Ingress ? FpStage::Ingress : FpStage::Egress;
}

// Deletes a whole rule and forgets its id, which the engine hands out again at once.
inline int delete_rule(u32& acl_id)
{
    TRY(bcm_dax_acl_rule_delete(acl_id));
    acl_id = 0;
    return 0;
}

inline void lower_to_port_limit(const dev_priv_t& port, u32& rate_kbps)
{
    rate_kbps = std::min(rate_kbps, port_bandwidth_limit_kbps(port));
}

int bcm_dax_qos_sched_node_init(net_device& dev);
int bcm_dax_qos_sched_cpu_node_init();
void init_port_storm(dev_priv_t& port);
int init_hiecar_map();

// Storm control has a block for each type.
inline constexpr u32 storm_types = 3;

constexpr u32 index_of(StormType type)
{
    return static_cast<u32>(type) - static_cast<u32>(StormType::Broadcast);
}

constexpr bool is_known(StormType type)
{
    return index_of(type) < storm_types;
}

constexpr u32 rate_of(const StormRequest& request, StormMode mode)
{
    return mode == StormMode::Packets ? request.ulStormControlPps : request.ulStormControlCir;
}

} // namespace dax
