// The egress queues of a port: scheduling, bandwidth, early discard and counters.
#include "bcm_dax/qos/internal.h"
#include "sdk/cosq.h"
#include "sdk/port.h"

namespace dax {
namespace {

constexpr Range<int> queues{0, BCM_COS_COUNT};
constexpr int cpu_queue_groups = whole_cpu_port / BCM_COS_COUNT;

// The SDK's port controls around a change of a tree's scheduling. The first is off while it lasts.
constexpr int port_control_off_while_scheduling = 286;
constexpr int port_control_on_for_scheduling = 285;

// By ScheduleMode.
constexpr bcm_cosq_mode_t sdk_modes[] = {BCM_COSQ_NONE, BCM_COSQ_STRICT, BCM_COSQ_WRR, BCM_COSQ_DRR};
constexpr u32 drr_weight_factor = 2;

struct DiscardLine {
    u32 start;
    u32 slope;
};
constexpr DiscardLine no_wred = {100, 90};
constexpr DiscardLine no_sred = {100, 7};
constexpr int discard_average_time = 4;

struct QueueStatistic {
    bcm_cosq_stat_t stat;
    AclCounter AclCounters::*counter;
};
constexpr QueueStatistic queue_statistics[] = {
    {BCM_COSQ_STAT_DROPPED_PACKETS, &AclCounters::dropped_packets},
    {BCM_COSQ_STAT_DROPPED_BYTES, &AclCounters::dropped_bytes},
    {BCM_COSQ_STAT_OUT_PACKETS, &AclCounters::passed_packets},
    {BCM_COSQ_STAT_OUT_BYTES, &AclCounters::passed_bytes},
};

// KEL's queue 0 becomes the SDK's "all queues".
constexpr int sdk_queue(u32 queue)
{
    return static_cast<int>(queue - 1);
}

struct NodeShape {
    u32 kind;
    int inputs;
};
constexpr NodeShape unicast_queue = {BCM_COSQ_GPORT_UCAST_QUEUE, 1};
constexpr NodeShape multicast_queue = {BCM_COSQ_GPORT_MCAST_QUEUE, 1};

constexpr NodeShape scheduler(int inputs)
{
    return {BCM_COSQ_GPORT_SCHEDULER, inputs};
}

int add_node(const dev_priv_t& port, NodeShape shape, bcm_gport_t parent, int input, bcm_gport_t& node)
{
    TRY_QOS(bcm_cosq_gport_add(port.swi_unit, port.swi_port, shape.inputs, shape.kind, &node));
    TRY_QOS(bcm_cosq_gport_attach(port.swi_unit, node, parent, input));
    return 0;
}

int add_top_node(const dev_priv_t& port, int inputs, bcm_gport_t& node)
{
    return add_node(port, scheduler(inputs), gport_of(port), 0, node);
}

int add_strict_node(const dev_priv_t& port, NodeShape shape, bcm_gport_t parent, int input, bcm_gport_t& node)
{
    TRY(add_node(port, shape, parent, input, node));
    TRY_QOS(bcm_cosq_gport_sched_set(port.swi_unit, parent, input, BCM_COSQ_STRICT, 0));
    return 0;
}

// Nothing changes this tree afterwards, so its nodes are not kept.
int build_cpu_tree(dev_priv_t& cpu)
{
    cpu.qos.tree = {};
    bcm_gport_t top = 0;
    TRY(add_top_node(cpu, cpu_queue_groups, top));
    for (const int group_input : Range(0, cpu_queue_groups)) {
        bcm_gport_t group = 0;
        TRY(add_strict_node(cpu, scheduler(BCM_COS_COUNT), top, group_input, group));
        for (const int input : queues) {
            bcm_gport_t queue = 0;
            TRY(add_strict_node(cpu, multicast_queue, group, input, queue));
        }
    }
    return 0;
}

int schedule_tree(const dev_priv_t& port, bcm_cosq_mode_t mode, const ScheduleRequest& request)
{
    const bcm_gport_t top = port.qos.tree.qos_l0_gport;
    TRY_QOS(bcm_port_control_set(port.swi_unit, port.swi_port, port_control_off_while_scheduling, 0));
    TRY_QOS(bcm_port_control_set(port.swi_unit, port.swi_port, port_control_on_for_scheduling, 1));
    for (const int queue : queues) {
        DAX_NOTICE(Qos, "l0_node=0x%x, cosq=%d, mode=0x%x, Weight=%ld", top, queue, mode, request.weights[queue]);
        TRY_QOS(bcm_cosq_gport_sched_set(port.swi_unit, top, queue, mode, request.weights[queue]));
    }
    TRY_QOS(bcm_port_control_set(port.swi_unit, port.swi_port, port_control_off_while_scheduling, 1));
    return 0;
}

int schedule_queues(const dev_priv_t& port, bcm_cosq_mode_t mode, const ScheduleRequest& request)
{
    int weights[BCM_COS_COUNT];
    for (const int queue : queues)
        weights[queue] = static_cast<int>(request.weights[queue] * (mode == BCM_COSQ_DRR ? drr_weight_factor : 1));
    TRY_QOS(bcm_cosq_port_sched_set(port.swi_unit, PortBitmap::of(port.swi_port), mode, weights, 0));
    return 0;
}

struct ColorDiscard {
    u32 colors;
    DiscardLine line;
};

int set_discards(const net_device& dev, u32 queue, std::initializer_list<ColorDiscard> discards)
{
    const dev_priv_t* const port = local_port_of(dev);
    if (!port)
        return 0;
    for (const auto& [colors, line] : discards) {
        TRY_QOS(bcmx_cosq_discard_port_set(port->bcmx_lport, sdk_queue(queue), colors, line.start, line.slope,
                                           discard_average_time));
    }
    return 0;
}

constexpr DiscardLine wred_line(const DiscardCurve& curve)
{
    return {curve.minimum,
            curve.maximum > curve.minimum ? curve.probability / (curve.maximum - curve.minimum) : no_wred.slope};
}

constexpr int unless_unavailable(int status)
{
    return status == BCM_E_UNAVAIL ? 0 : status;
}

} // namespace

int bcm_dax_qos_sched_node_init(net_device& dev)
{
    dev_priv_t* const port = priv_of(dev);
    if (!port)
        return -1;
    SchedulerTree& tree = port->qos.tree = {};
    if (!is_port(dev) && !is_stacking(dev))
        return -1;
    TRY(add_top_node(*port, BCM_COS_COUNT, tree.qos_l0_gport));
    for (const int queue : queues) {
        bcm_gport_t& node = tree.qos_l1_gport[queue];
        TRY(add_node(*port, scheduler(2), tree.qos_l0_gport, queue, node));
        TRY(add_node(*port, unicast_queue, node, 0, tree.qos_ucast_queue_gport[queue]));
        TRY(add_node(*port, multicast_queue, node, 1, tree.qos_mcast_queue_gport[queue]));
    }
    return 0;
}

int bcm_dax_qos_sched_cpu_node_init()
{
    for (const net_device& dev : all_devices()) {
        if (is_cpu_port(dev))
            TRY(build_cpu_tree(*priv_of(dev)));
    }
    return 0;
}

int bcm_dax_qos_sched_set(const net_device& dev, const ScheduleRequest& request)
{
    const dev_priv_t* const port = local_port_of(dev);
    if (!port)
        return 0;
    FAIL_IF(request.mode > ScheduleMode::Drr, Qos, "unknown scheduling mode %lu.", request.mode);
    const bcm_cosq_mode_t mode = sdk_modes[static_cast<u32>(request.mode)];
    return has_scheduler_trees() ? schedule_tree(*port, mode, request) : schedule_queues(*port, mode, request);
}

int bcm_dax_cosq_bandwidth_set(const net_device& dev, QueueBandwidthRequest& request)
{
    const dev_priv_t* const port = local_port_of(dev);
    if (!port)
        return 0;
    DAX_NOTICE(Qos, "cosq=%ld, cir=%ld, cbs=%ld, pir=%ld, pbs=%ld", request.queue, request.cir, request.cbs,
               request.pir, request.pbs);
    lower_to_port_limit(*port, request.cir);
    lower_to_port_limit(*port, request.pir);

    const int queue = sdk_queue(request.queue);
    if (has_scheduler_trees()) {
        TRY_QOS(bcm_cosq_gport_bandwidth_set(port->swi_unit, port->qos.tree.qos_l0_gport, queue, request.cir,
                                             request.pir, 0));
        return 0;
    }
    TRY_QOS(bcmx_cosq_port_bandwidth_set(port->bcmx_lport, queue, 0, request.cir, 0));
    TRY_QOS(bcmx_cosq_control_set(port->bcmx_lport, queue, BCM_COSQ_CONTROL_BURST_KBIT, request.cbs * kbit_per_kbyte));
    return 0;
}

int bcm_dax_cosq_bandwidth_get(const net_device& dev, QueueBandwidthRequest& request)
{
    const dev_priv_t* const port = local_port_of(dev);
    if (!port)
        return 0;
    const int queue = sdk_queue(request.queue);
    u32 flags = 0;
    if (has_scheduler_trees()) {
        TRY_QOS(bcm_cosq_gport_bandwidth_get(port->swi_unit, port->qos.tree.qos_l0_gport, queue, &request.cir,
                                             &request.pir, &flags));
        return 0;
    }
    u32 minimum = 0;
    int burst_kbit = 0;
    TRY_QOS(bcmx_cosq_port_bandwidth_get(port->bcmx_lport, queue, &minimum, &request.cir, &flags));
    TRY_QOS(bcmx_cosq_control_get(port->bcmx_lport, queue, BCM_COSQ_CONTROL_BURST_KBIT, &burst_kbit));
    request.cbs = static_cast<u32>(burst_kbit) / kbit_per_kbyte;
    return 0;
}

int bcm_dax_port_cosq_wred_set(const net_device& dev, const DiscardRequest& request)
{
    return set_discards(dev, request.queue,
                        {{BCM_COSQ_DISCARD_GREEN, wred_line(request.green)},
                         {BCM_COSQ_DISCARD_RED, wred_line(request.red)},
                         {BCM_COSQ_DISCARD_YELLOW, wred_line(request.yellow)}});
}

int bcm_dax_port_cosq_wred_del(const net_device& dev, const DiscardRequest& request)
{
    return set_discards(dev, request.queue, {{BCM_COSQ_DISCARD_ALL, no_wred}});
}

// Simple RED has no green thresholds of its own: green frames get the red ones.
int bcm_dax_port_cosq_sred_set(const net_device& dev, const DiscardRequest& request, bool enable)
{
    const auto line = [&](const DiscardCurve& curve) {
        return enable ? DiscardLine{curve.minimum, curve.probability} : no_sred;
    };
    return set_discards(dev, request.queue,
                        {{BCM_COSQ_DISCARD_YELLOW, line(request.yellow)},
                         {BCM_COSQ_DISCARD_RED, line(request.red)},
                         {BCM_COSQ_DISCARD_GREEN, line(request.red)}});
}

int bcm_dax_bcm_stat_get(const net_device& dev, QueueCountersRequest& request)
{
    const dev_priv_t* const port = local_port_of(dev);
    if (!port)
        return 0;
    AclCounters counters{};
    for (const auto& [stat, counter] : queue_statistics) {
        u64 value = 0;
        const int status = bcmx_cosq_stat_get(port->bcmx_lport, sdk_queue(request.queue), stat, &value);
        TRY_QOS(unless_unavailable(status));
        if (status != BCM_E_UNAVAIL)
            (counters.*counter).add(value);
    }
    request.counters = counters;
    return 0;
}

int bcm_dax_bcm_stat_set(const net_device& dev, const QueueCountersRequest& request)
{
    const dev_priv_t* const port = local_port_of(dev);
    if (!port)
        return 0;
    for (const QueueStatistic& each : queue_statistics)
        TRY_QOS(unless_unavailable(bcmx_cosq_stat_set(port->bcmx_lport, sdk_queue(request.queue), each.stat, 0)));
    return 0;
}

} // namespace dax
