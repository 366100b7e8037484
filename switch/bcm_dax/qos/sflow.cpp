// sFlow: how often a port samples, and on which queue the samples reach the CPU.
#include "bcm_dax/qos/internal.h"
#include "sdk/mirror.h"
#include "sdk/packet.h"
#include "sdk/switch.h"

namespace dax {
namespace {

// The SDK's switch controls that go with the sampling of each direction. They are given the rate, but never 0.
constexpr int switch_control_ingress_sampling = 31;
constexpr int switch_control_egress_sampling = 32;

// In front of the entries that start-up makes for samples, so this one decides.
constexpr u32 sample_queue_map_index = 8;

} // namespace

int bcm_lom_sflow_rate_set(const SflowRateCfg& request)
{
    DAX_NOTICE(Mirror, "IfIndex:%lu  Direction:%lu  SflowRate:%lu ", request.IfIndex, request.Direction,
               request.SflowRate);
    const DeviceRef dev = device_by_index(request.IfIndex);
    FAIL_IF(!dev, Mirror, "NULL dev.");
    const dev_priv_t* const port = priv_of(*dev);
    if (!port)
        return -1;

    int ingress_rate = 0;
    int egress_rate = 0;
    TRY(bcm_port_sample_rate_get(port->swi_unit, port->swi_port, &ingress_rate, &egress_rate));
    DAX_NOTICE(Mirror, "ingress_rate:%d  egress_rate:%d  ", ingress_rate, egress_rate);
    const bool ingress = request.Direction == TrafficDirection::Ingress;
    if (!ingress && request.Direction != TrafficDirection::Egress)
        return 0;

    const int rate = (ingress ? ingress_rate : egress_rate) = static_cast<int>(request.SflowRate);
    const int control = ingress ? switch_control_ingress_sampling : switch_control_egress_sampling;
    const int status = bcm_port_sample_rate_set(port->swi_unit, port->swi_port, ingress_rate, egress_rate);
    return status | bcm_switch_control_set(port->swi_unit, control, rate != 0 ? rate : 1);
}

int bcm_lom_sflow_priority_set(u32 cpu_queue)
{
    DAX_NOTICE(Mirror, "priority:%lu", cpu_queue);
    return bcm_rate_cpu_cos_map(sample_queue_map_index, BCM_RX_REASON_SAMPLE_SOURCE, 0, 0, cpu_queue);
}

} // namespace dax
