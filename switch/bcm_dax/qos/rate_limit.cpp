// Rate limits and shaping. A port has limiters of its own; any other interface gets a rule with a meter.
#include "bcm_dax/qos/internal.h"
#include "sdk/rate.h"
#include "sdk/soc.h"
#include "sdk/switch.h"

namespace dax {
namespace {

// The SDK's switch controls for the bytes that meters add to each frame. Families 3 and 4 need both.
constexpr int switch_control_meter_gap = 130;
constexpr int switch_control_second_meter_gap = 264;
constexpr int gap_and_preamble_bytes = 20;

struct LimitKey {
    u32 ifindex;
    TrafficDirection direction;

    bool operator==(const LimitKey&) const = default;
};

struct VlanRlCfg {
    IndexLink<VlanRlCfg> index_link;
    LimitKey key;
    u32 acl_id;
    u32 cir;
    u32 cbs;
};

constinit Index<VlanRlCfg, &VlanRlCfg::key, 512> vlanrl_cfg_list;

VlanRlCfg* _bcm_dax_rl_interface_get(const RateLimitRequest& request)
{
    return vlanrl_cfg_list.find({request.ifindex, request.direction});
}

void _bcm_dax_rl_interface_del(VlanRlCfg& limit)
{
    vlanrl_cfg_list.remove(limit);
    destroy(limit);
}

constexpr bool is_known(TrafficDirection direction)
{
    return direction == TrafficDirection::Ingress || direction == TrafficDirection::Egress;
}

bool is_limited_by_rule(const net_device& dev)
{
    return is_group(dev) || is_vlan_interface(dev) || is_subinterface(dev);
}

// These two leave anything but a local port alone.
int set_port_rate(const net_device& dev, TrafficDirection direction, u32& cir, u32 cbs)
{
    const dev_priv_t* const port = local_port_of(dev);
    if (!port)
        return 0;
    lower_to_port_limit(*port, cir);
    if (!is_known(direction))
        return -1;
    const auto set = direction == TrafficDirection::Ingress ? bcm_port_rate_ingress_set : bcm_port_rate_egress_set;
    TRY_SDK(set(port->swi_unit, port->swi_port, cir, cbs * kbit_per_kbyte), Rate,
            "unit:%d,Error:bcm_rate_limit_direct_set fail!rv=%d", port->swi_unit, rv);
    return 0;
}

int get_port_rate(const net_device& dev, TrafficDirection direction, u32& cir, u32& cbs)
{
    const dev_priv_t* const port = local_port_of(dev);
    if (!port)
        return 0;
    if (!is_known(direction))
        return -1;
    const auto get = direction == TrafficDirection::Ingress ? bcm_port_rate_ingress_get : bcm_port_rate_egress_get;
    u32 burst_kbit = 0;
    TRY_SDK(get(port->swi_unit, port->swi_port, &cir, &burst_kbit), Rate,
            "unit:%d,Error:bcm_rate_limit_direct_get fail!rv=%d", port->swi_unit, rv);
    cbs = burst_kbit / kbit_per_kbyte;
    return 0;
}

int lift_port_rate(const net_device& dev, TrafficDirection direction)
{
    u32 unlimited = 0;
    return set_port_rate(dev, direction, unlimited, 0);
}

int match_parent_port(fp_rule_param_t& rule, const net_device& subinterface)
{
    const dev_priv_t* const parent = rule_port_of(ifm_vlan_realdev_get(&subinterface));
    if (!parent)
        return -1;
    match_port(rule, *parent);
    return 0;
}

int match_interface(fp_rule_param_t& rule, const net_device& dev, const RateLimitRequest& request)
{
    if (is_vlan_interface(dev))
        rule.match_outer_vlan(ifm_vlan_vid_get(&dev));
    else if (is_group(dev))
        rule.match_src_trunk(priv_of(dev)->trunk_id);
    else
        return match_parent_port(rule.match_outer_vlans(request.first_vlan, request.last_vlan), dev);
    return 0;
}

// A meter cannot be changed, so an earlier limit goes first, and stays away if the new one fails.
int bcm_dax_interface_rate_limit_set(const net_device& dev, const RateLimitRequest& request)
{
    if (!is_known(request.direction))
        return -1;
    if (VlanRlCfg* const old = _bcm_dax_rl_interface_get(request)) {
        TRY_SDK(delete_rule(old->acl_id), Rate, "ifidex:0x%x,Error:bcm_dax_acl_rule_delete fail!rv=%d", dev.ifindex,
                rv);
        _bcm_dax_rl_interface_del(*old);
    }

    const auto rule = new_fp_rule(Tag::Qos, stage_of(request.direction), RuleType::RateLimit);
    Owned<VlanRlCfg> limit = allocate<VlanRlCfg>(Tag::Qos);
    FAIL_IF(!rule || !limit, Rate, "dax_malloc err");
    TRY(match_interface(*rule, dev, request));
    rule->meter(committed_rate(request.cir, request.cbs)).drop_red();
    TRY_CALL(bcm_dax_acl_rule_set(*rule), Rate);

    *limit = {{}, {request.ifindex, request.direction}, rule->acl_id, request.cir, request.cbs};
    vlanrl_cfg_list.insert(*limit.release());
    return 0;
}

int delete_interface_limit(fp_rule_param_t& rule, const net_device& dev, const RateLimitRequest& request)
{
    VlanRlCfg* const limit = _bcm_dax_rl_interface_get(request);
    FAIL_IF(!limit, Rate, "ifindex:0x%x,Error:_bcm_dax_rl_vlan_del fail!rv=%d", dev.ifindex, -1);
    if (is_subinterface(dev))
        TRY(match_parent_port(rule, dev));
    else
        rule.match_in_ports(0, soc_pbmp_all(0));
    TRY_SDK(bcm_dax_acl_rule_delete(rule.with_acl_id(limit->acl_id)), Rate,
            "unit:%d,Error:bcm_dax_acl_rule_delete fail!rv=%d", 0, rv);
    _bcm_dax_rl_interface_del(*limit);
    return 0;
}

DeviceRef limited_device(u32 ifindex, const char* caller = __builtin_FUNCTION())
{
    DeviceRef dev = device_by_index(ifindex, caller);
    if (!dev)
        DAX_ERR(Rate, "ifindex %lu dev NULL", ifindex);
    return dev;
}

} // namespace

int bcm_dax_rate_limit_set(RateLimitRequest& request)
{
    const DeviceRef dev = limited_device(request.ifindex);
    if (!dev)
        return -1;
    return is_limited_by_rule(*dev) ? bcm_dax_interface_rate_limit_set(*dev, request)
                                    : set_port_rate(*dev, request.direction, request.cir, request.cbs);
}

int bcm_dax_rate_limit_get(RateLimitRequest& request)
{
    const DeviceRef dev = limited_device(request.ifindex);
    if (!dev)
        return -1;
    if (!is_limited_by_rule(*dev))
        return get_port_rate(*dev, request.direction, request.cir, request.cbs);
    const VlanRlCfg* const limit = _bcm_dax_rl_interface_get(request);
    FAIL_IF(!limit, Rate, "ifindex:0x%x,Error:_bcm_dax_rl_vlan_get fail!rv=%d", request.ifindex, -1);
    request.cir = limit->cir;
    request.cbs = limit->cbs;
    return 0;
}

// The record comes first, also for a port, which does not need it.
int bcm_dax_rate_limit_del(const RateLimitRequest& request)
{
    const auto rule = new_fp_rule(Tag::Qos, stage_of(request.direction), RuleType::RateLimit);
    FAIL_IF(!rule, Rate, "acl_del is NULL dax_malloc failed.");
    const DeviceRef dev = limited_device(request.ifindex);
    if (!dev || !is_known(request.direction))
        return -1;
    return is_limited_by_rule(*dev) ? delete_interface_limit(*rule, *dev, request)
                                    : lift_port_rate(*dev, request.direction);
}

int bcm_dax_shapping_set(ShapingRequest& request)
{
    const DeviceRef dev = limited_device(request.ifindex);
    return dev ? set_port_rate(*dev, request.direction, request.cir, request.cbs) : -1;
}

int bcm_dax_shapping_get(ShapingRequest& request)
{
    const DeviceRef dev = limited_device(request.ifindex);
    return dev ? get_port_rate(*dev, request.direction, request.cir, request.cbs) : -1;
}

int bcm_dax_shapping_del(const ShapingRequest& request)
{
    const DeviceRef dev = limited_device(request.ifindex);
    return dev ? lift_port_rate(*dev, request.direction) : -1;
}

int bcm_dax_rate_limit_mode_set(u32 mode)
{
    const int gap = mode == kel_enabled ? gap_and_preamble_bytes : 0;
    int status = bcmx_switch_control_set(switch_control_meter_gap, gap);
    if (!has_eight_cpu_queues())
        return status;
    status |= bcmx_switch_control_set(switch_control_second_meter_gap, gap);
    for (const int unit : units()) {
        sh_process_command(unit,
                           gap ? "m EFP_METER_CONTROL PACKET_IFG_BYTES=20" : "m EFP_METER_CONTROL PACKET_IFG_BYTES=0");
    }
    return status;
}

} // namespace dax
