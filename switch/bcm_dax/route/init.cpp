// Switching layer-3 forwarding on, and the functions that KEL's routing code is given.
#include "bcm_dax/mac/mac.h"
#include "bcm_dax/route/internal.h"
#include "common/config.h"
#include "kel/route.h"
#include "sdk/switch.h"

// A failure of start-up reaches the console whatever the log switches say.
#define START_OR_FAIL(call, ...)                                                                                       \
    do {                                                                                                               \
        if (const int rv = (call); rv < 0) {                                                                           \
            DAX_BANNER(__VA_ARGS__);                                                                                   \
            return -1;                                                                                                 \
        }                                                                                                              \
    } while (false)

namespace dax {
namespace {

constexpr char lpm_size_key[] = "lpm_num_ipv6_128b";

// What routing adds to the CPU port's control. Their meaning is the SDK's.
constexpr int cpu_port_route_bits = 0x3;
constexpr int cpu_chip_port = 0;

template<typename Record>
int call_with(int (*handler)(Record&), void* record)
{
    return handler(*static_cast<Record*>(record));
}

template<typename Record>
int call_with(int (*handler)(Record*), void* record)
{
    return handler(static_cast<Record*>(record));
}

template<auto Handler>
int slot(void* record)
{
    return call_with(Handler, record);
}

constexpr RouteHwFuncTable route_functions = {
    .intf_set = slot<bcm_dax_route_intf_set>,
    .intf_get = slot<bcm_dax_route_intf_get>,
    .intf_del = slot<bcm_dax_route_intf_del>,
    .dest_set = slot<bcm_dax_route_dest_set>,
    .unused = nullptr,
    .dest_del = slot<bcm_dax_route_dest_del>,
    .dest_replace = slot<bcm_dax_route_dest_set>,
    .nhp_set = slot<bcm_dax_route_nhp_set>,
    .table_nhp_set = slot<bcm_dax_route_table_nhp_set>,
    .nhp_del = slot<bcm_dax_route_nhp_del>,
    .hit_get = slot<bcm_dax_route_hit_get>,
    .mac_add = slot<bcm_dax_mac_add>,
    .mac_get = slot<bcm_dax_mac_get>,
};

// On some chips the limit is fixed.
int limit_ecmp_paths()
{
    const int status = bcmx_l3_route_max_ecmp_set(max_ecmp_paths);
    return status == BCM_E_UNAVAIL ? BCM_E_NONE : status;
}

} // namespace

int bcm_dax_route_init()
{
    START_OR_FAIL(bcmx_l3_enable_set(1), "bcm_l3_enable_set failed!");
    START_OR_FAIL(bcmx_switch_control_set(bcmSwitchL3IngressMode, 1), "L3IngressMode set failed!");
    START_OR_FAIL(bcmx_switch_control_set(bcmSwitchL3EgressMode, 1), "L3EgressMode set failed!");
    START_OR_FAIL(limit_ecmp_paths(), "bcm_l3_route_max_ecmp_set! rv=%d", rv);
    START_OR_FAIL(bcmx_switch_control_set(bcmSwitchL3UcastTtl1ToCpu, 1), "L3UcastTtl1ToCpu set failed!");
    START_OR_FAIL(bcmx_switch_control_set(bcmSwitchNonIpL3ErrToCpu, 1), "NonIpL3ErrToCpu set err! rv=%d", rv);
    for (const int unit : units()) {
        int bits = 0;
        START_OR_FAIL(bcm_switch_control_port_get(unit, cpu_chip_port, bcmSwitchCpuPortStartUp, &bits),
                      "Error, bcm_switch_control_port_get() failed!");
        START_OR_FAIL(
            bcm_switch_control_port_set(unit, cpu_chip_port, bcmSwitchCpuPortStartUp, bits | cpu_port_route_bits),
            "Error, bcm_switch_control_port_set() failed!");
    }

    KEL_hwRouteSetFuncReg(&route_functions);
    FAIL_IF(dax_avl_create(&route_avl, nullptr, sizeof(RouteInfo), route_capacity) != 0, Route,
            "Create route avl failed!");
    return 0;
}

int bcm_dax_route_enable(u32 value)
{
    const int on = value == kel_enabled;
    TRY_L3(bcmx_l3_enable_set(on));
    TRY_L3(bcmx_switch_control_set(bcmSwitchNonIpL3ErrToCpu, on));
    TRY_L3(bcmx_switch_control_set(bcmSwitchL3UcastTtl1ToCpu, on));
    return 0;
}

int bcm_dax_route_soft_forward(u32 value)
{
    DAX_NOTICE(Route, "soft forward: %lu", value);
    return 0;
}

int bcm_dax_route_stat_get(RouteTableCounts& counts)
{
    bcm_l3_info_t info{};
    TRY_L3(bcm_l3_info(0, &info));
    counts = {info.max_interfaces,  info.max_hosts,  info.max_routes, info.max_ecmp,
              info.used_interfaces, info.used_hosts, info.used_routes};
    return 0;
}

void bcm_route_debug_ipv6_prefix_flag_set(u32 value)
{
    ip6_mask_flag = value;
}

int bcm_route_lpm_config_set(int, u32 value)
{
    return dax_config_set_ulong(dax_config_file, lpm_size_key, value);
}

int bcm_route_lpm_config_del()
{
    return dax_config_del(dax_config_file, lpm_size_key);
}

} // namespace dax
