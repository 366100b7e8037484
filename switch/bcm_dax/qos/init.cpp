// The QoS defaults at start-up.
#include "bcm_dax/qos/internal.h"
#include "sdk/cosq.h"
#include "sdk/port.h"
#include "sdk/rate.h"

namespace dax {

ChipFamily g_swcmp;

namespace {

constexpr u32 default_port_burst_kbit = 1024;

int lift_queue_limits(const net_device& dev)
{
    int status = 0;
    for (const u32 queue : Range<u32>(1, BCM_COS_COUNT + 1)) {
        QueueBandwidthRequest unlimited = {.ifindex = dev.ifindex, .queue = queue};
        status |= bcm_dax_cosq_bandwidth_set(dev, unlimited);
    }
    return status;
}

int set_port_defaults(net_device& dev)
{
    dev_priv_t& port = *priv_of(dev);
    int status = has_scheduler_trees() ? bcm_dax_qos_sched_node_init(dev) : 0;

    const QosPortCfg defaults = {.ifindex = dev.ifindex, .trust = QosTrust::Cos, .overwrite = kel_disabled};
    port.qos.qos_trust = defaults.trust;
    port.qos.qos_prio_overwrite = defaults.overwrite;
    port.qos.qos_dscp_drop_acl = {};
    status |= bcm_dax_qos_port_prio_set(dev, defaults);
    status |= bcm_dax_qos_port_trust_set(dev, defaults);

    if (has_scheduler_trees())
        status |= lift_queue_limits(dev);
    status |= bcm_dax_qos_sched_set(dev, {dev.ifindex, ScheduleMode::Strict, {}});
    status |= bcmx_port_rate_ingress_set(port.bcmx_lport, port_bandwidth_limit_kbps(port), default_port_burst_kbit);
    status |= bcmx_port_rate_egress_set(port.bcmx_lport, port_bandwidth_limit_kbps(port), default_port_burst_kbit);
    init_port_storm(port);
    return status;
}

int init_ports()
{
    int status = 0;
    for (const net_device& dev : all_devices()) {
        if (is_local_port(dev))
            status |= bcmx_port_control_set(priv_of(dev)->bcmx_lport, port_control_no_cos_remark, 1);
    }
    for (net_device& dev : all_devices()) {
        if (!has_scheduler_trees() && (is_local_port(dev) || is_stacking(dev))) {
            for (const int control : {port_control_no_cos_remark, port_control_keep_tag_priority})
                status |= bcmx_port_control_set(priv_of(dev)->bcmx_lport, control, 1);
        }
        if (is_local_port(dev))
            status |= set_port_defaults(dev);
    }
    return status;
}

} // namespace

int bcm_dax_qos_init()
{
    TRY(init_hiecar_map());
    g_swcmp = bcm_dax_switch_name_cmp();

    int status = bcm_rate_cpu_init();
    if (g_swcmp == ChipFamily::Bcm56334 || g_swcmp == ChipFamily::Bcm56860)
        status |= bcmx_cosq_discard_set(1);
    if (status != 0)
        DAX_ERR(Qos, "Error:rv=%d", status);

    status |= init_ports();
    TRY_SDK_AS(rv, status, Qos, "Error:rv=%d", rv);

    for (const int priority : Range(0, BCM_COS_COUNT))
        TRY(bcm_cosq_mapping_set(0, priority, priority));
    return bcm_dax_rate_limit_mode_set(kel_disabled);
}

} // namespace dax
