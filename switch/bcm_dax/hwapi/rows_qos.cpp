// The kernel commands of QoS, rate limits, storm control, CPU protection, mirroring and VLAN statistics.
#include "bcm_dax/hwapi/rows.h"
#include "bcm_dax/qos/qos.h"
#include "common/status.h"

namespace dax {

namespace {

int hierarchical_car_set(HieCarCfg& config)
{
    if (config.Flag & hiecar_by_vlan)
        return bcm_dax_bandwidth_vlan_hiecar_set(config);
    return config.Flag & hiecar_by_cos ? bcm_dax_bandwidth_cos_hiecar_set(config) : 0;
}

int reflector_set(const Request& request, bool set)
{
    if (request.device)
        return bcm_lom_mirror_rspan_reflector_set(request.device.get(), request.optional_record());
    FAIL_IF(set, Hwapi, "ifindex is 0.line=%d", __LINE__);
    printk("<6>ifindex is 0.line=%d\n", __LINE__);
    return 0;
}

// What the set and the delete entry hand to the same handler. Where that is not told which it was, the record says.
Answer two_way_rows(const Request& request, bool set)
{
    const OptionalRecord record = request.optional_record();
    switch (request.command) {
    case Command::CosProfile: return bcm_dax_qos_cos2lpricolor_profile_set(record, set);
    case Command::DscpProfile: return bcm_dax_qos_dscp2lpricolor_profile_set(record, set);
    case Command::DscpRewriteProfile: return bcm_dax_qos_dscp2dscp_profile_set(record, set);
    case Command::CosRemarkProfile: return bcm_dax_qos_cosremark_profile_set(record, set);
    case Command::QueueBandwidth: return request.on_device(bcm_dax_cosq_bandwidth_set, request.record());
    case Command::QueueSred: return request.on_device(bcm_dax_port_cosq_sred_set, request.record(), set);

    case Command::RspanReflector: return reflector_set(request, set);
    case Command::RspanVlan: return bcm_lom_mirror_rspan_vlan_set(record);
    case Command::MirrorGroup: return bcm_lom_mirror_group_set();
    case Command::MirrorMonitorPort: return bcm_lom_mirror_monitor_port_set(request.device.get(), record);
    case Command::MirrorSourcePort: return request.on_device(bcm_lom_mirror_source_port_set, request.record());
    case Command::MirrorSourceCpu: return bcm_lom_mirror_source_cpu_set(request.record());
    case Command::SflowRate: return bcm_lom_sflow_rate_set(request.record());
    case Command::SflowPriority: return bcm_lom_sflow_priority_set(request.value());
    default: return not_mine;
    }
}

Answer set_rows(const Request& request)
{
    net_device* const dev = request.device.get();
    const OptionalRecord record = request.optional_record();
    switch (request.command) {
    case Command::QosTrust: return request.on_device(bcm_dax_qos_port_trust_set, request.record());
    case Command::PortCosProfile: return bcm_dax_qos_port_cos2lpricolor_set(record);
    case Command::PortDscpProfile: return bcm_dax_qos_port_dscp2lpricolor_set(record);
    case Command::PortDscpRewrite: return bcm_dax_qos_port_dscp2dscp_set(record);
    case Command::PortCosRemark: return bcm_dax_qos_port_cosremark_set(record);
    case Command::PortCosRemarkEnable: return bcm_dax_qos_port_cosremark_enable(record);
    case Command::PortPriority: return request.on_device(bcm_dax_qos_port_prio_set, request.record());
    case Command::PortColorAware: return bcm_lom_qos_port_cm_enable(request.record());
    case Command::QueueSchedule: return request.on_device(bcm_dax_qos_sched_set, request.record());
    case Command::QueueWred: return request.on_device(bcm_dax_port_cosq_wred_set, request.record());
    case Command::QueueStatisticsClear: return request.on_device(bcm_dax_bcm_stat_set, request.record());

    case Command::RateLimit: return bcm_dax_rate_limit_set(request.record());
    case Command::Shaping: return bcm_dax_shapping_set(request.record());
    case Command::RateLimitMode: return bcm_dax_rate_limit_mode_set(request.value());
    case Command::Car: return bcm_dax_bandwidth_car_set(request.record());
    case Command::HierarchicalCar: return hierarchical_car_set(request.record());

    case Command::StormVlanFilter: return bcm_dax_stormctrl_vlan_fliter_set(record);
    case Command::StormVlanPacketRate: return bcm_dax_stormctrl_vlan_limit_set(StormMode::Packets, record);
    case Command::StormVlanBitRate: return bcm_dax_stormctrl_vlan_limit_set(StormMode::Kbits, record);
    case Command::StormPacketRate: return bcm_dax_stormctrl_port_rate_set(StormMode::Packets, record);
    case Command::StormBitRate: return bcm_dax_stormctrl_port_rate_set(StormMode::Kbits, record);

    case Command::CpuCar:
        return dev ? bcm_lom_cpu_protect_car_port_enable(dev, record) : bcm_lom_cpu_protect_car_global_enable(record);
    case Command::CpuQueueMapping:
        return dev ? bcm_lom_cpu_protect_car_port2cpuq_mapping_set(request.ifindex, record) : -1;
    case Command::UpgradeCpuCar: return bcm_dax_upgrade_cpucar_set(request.value());

    case Command::VlanCounting: return bcm_lom_performance_vlan_set(record);
    default: return two_way_rows(request, true);
    }
}

Answer get_rows(const Request& request)
{
    const net_device* const dev = request.device.get();
    const OptionalRecord record = request.optional_record();
    switch (request.command) {
    case Command::QueueBandwidth: return request.on_device(bcm_dax_cosq_bandwidth_get, request.record());
    case Command::QueueStatistics: return request.on_device(bcm_dax_bcm_stat_get, request.record());
    case Command::RateLimit: return bcm_dax_rate_limit_get(request.record());
    case Command::Shaping: return bcm_dax_shapping_get(request.record());

    case Command::StormVlanPacketRate: return bcm_dax_stormctrl_vlan_limit_get(StormMode::Packets, record);
    case Command::StormVlanBitRate: return bcm_dax_stormctrl_vlan_limit_get(StormMode::Kbits, record);
    case Command::StormPacketRate: return bcm_dax_stormctrl_pps_rate_get(record);
    case Command::StormBitRate: return bcm_dax_stormctrl_bps_rate_get(record);

    case Command::CpuCar: return dev ? -1 : bcm_lom_cpu_protect_car_cos_rate_get(record);
    case Command::CpuCarStatistics:
        return dev ? bcm_lom_cpu_protect_car_stats_port_get(dev, record)
                   : bcm_lom_cpu_protect_car_stats_global_get(record);
    case Command::CpuQueueRate: return dev ? -1 : bcm_lom_cpu_cosq_current_rate_get(record);
    case Command::CpuQueueMapping:
        return dev ? bcm_lom_cpu_protect_car_port2cpuq_mapping_get(dev, record)
                   : bcm_lom_cpu_protect_type_to_queue(record);

    case Command::VlanStatistics: return bcm_lom_performance_vlan_statistics_get(record);
    default: return not_mine;
    }
}

Answer del_rows(const Request& request)
{
    net_device* const dev = request.device.get();
    const OptionalRecord record = request.optional_record();
    switch (request.command) {
    case Command::QueueWred: return request.on_device(bcm_dax_port_cosq_wred_del, request.record());
    case Command::RateLimit: return bcm_dax_rate_limit_del(request.record());
    case Command::Shaping: return bcm_dax_shapping_del(request.record());
    case Command::Car: return bcm_dax_bandwidth_car_del(request.record());
    case Command::HierarchicalCar: return bcm_dax_bandwidth_hiecar_del(request.record());

    case Command::CpuCar: return dev ? bcm_lom_cpu_protect_car_port_disable(dev, record) : -1;
    case Command::CpuCarStatisticsReset:
        return dev ? bcm_lom_cpu_protect_car_stats_port_reset(dev, record)
                   : bcm_lom_cpu_protect_car_stats_golbal_reset(record);

    case Command::VlanCounting: return bcm_lom_performance_vlan_delete(record);
    default: return two_way_rows(request, false);
    }
}

} // namespace

const FeatureRows qos_rows = {set_rows, get_rows, del_rows};

} // namespace dax
