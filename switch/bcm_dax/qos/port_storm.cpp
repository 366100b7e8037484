// Storm control of a port, by the chip's own limiters.
#include "bcm_dax/qos/internal.h"
#include "sdk/rate.h"

#define TRY_STORM(call) TRY_SDK(call, Storm, "rc=%d", rv)

namespace dax {
namespace {

constexpr u32 default_storm_pps = 1024;

struct StormKind {
    u32 flag;
    int (*set_pps)(bcm_gport_t lport, u32 pps, u32 flags);
    int (*get_pps)(bcm_gport_t lport, u32* pps, u32* flags);
};

// In the order of StormType.
constexpr StormKind storm_kinds[storm_types] = {
    {BCM_RATE_BCAST, bcmx_rate_bcast_set, bcmx_rate_bcast_get},
    {BCM_RATE_MCAST, bcmx_rate_mcast_set, bcmx_rate_mcast_get},
    {BCM_RATE_DLF, bcmx_rate_dlfbc_set, bcmx_rate_dlfbc_get},
};

int bcm_stormctrl_port_flag_pps_set(bcm_gport_t lport, u32 pps, const StormKind& kind, bool enable)
{
    TRY_STORM(kind.set_pps(lport, pps, enable ? kind.flag : 0));
    return 0;
}

int bcm_stormctrl_port_flag_bps_set(bcm_gport_t lport, u32 kbps, const StormKind& kind, bool enable)
{
    TRY_STORM(bcmx_rate_bandwidth_set(lport, kind.flag, enable ? kbps : 0, 0));
    return 0;
}

int switch_type(dev_priv_t& port, u32 index, u32 enable)
{
    PortStorm& storm = port.qos.qos_storm[index];
    const auto set = storm.mode == StormMode::Kbits ? bcm_stormctrl_port_flag_bps_set : bcm_stormctrl_port_flag_pps_set;
    TRY(set(port.bcmx_lport, storm.rate, storm_kinds[index], enable == kel_enabled));
    storm.enable = enable;
    return 0;
}

bool is_enabled(const dev_priv_t& port, StormType type)
{
    return port.qos.qos_storm[index_of(type)].enable == kel_enabled;
}

// The chip counts all types of a port in the same unit.
void remember_rate(dev_priv_t& port, const StormRequest& request, StormMode mode)
{
    PortStorm& storm = port.qos.qos_storm[index_of(request.usPktType)];
    storm.type = static_cast<u32>(request.usPktType);
    storm.rate = rate_of(request, mode);
    for (PortStorm& each : port.qos.qos_storm)
        each.mode = mode;
}

int bcm_dax_stormctrl_pps_mode_set(dev_priv_t& port, const StormRequest& request)
{
    const StormKind& kind = storm_kinds[index_of(request.usPktType)];
    if (is_enabled(port, request.usPktType))
        TRY(bcm_stormctrl_port_flag_pps_set(port.bcmx_lport, request.ulStormControlPps, kind, true));
    remember_rate(port, request, StormMode::Packets);
    return 0;
}

int bcm_dax_stormctrl_bps_mode_set(dev_priv_t& port, const StormRequest& request)
{
    const u32 flag = storm_kinds[index_of(request.usPktType)].flag;
    const u32 kbps = request.ulStormControlCir;
    if (kbps == 0)
        TRY_STORM(bcmx_rate_bandwidth_set(port.bcmx_lport, flag, 0, 0));
    else if (is_enabled(port, request.usPktType))
        TRY_STORM(bcmx_rate_bandwidth_set(port.bcmx_lport, flag, kbps, request.ulStormControlCbs * kbit_per_kbyte));
    remember_rate(port, request, StormMode::Kbits);
    DAX_NOTICE(Storm, "Value in effect: %d.", kbps);
    return 0;
}

// Runs the step if the request names a local port and a type.
template<typename Step>
int on_storm_port(const StormRequest* request, Step step, const char* handler = __builtin_FUNCTION())
{
    FAIL_IF(!request, Storm, "param null");
    const DeviceRef dev = device_by_index(request->ifindex, handler);
    FAIL_IF(!dev, Storm, "%s, net dev is NULL", handler);
    if (!is_local_port(*dev))
        return 0;
    FAIL_IF(!is_known(request->usPktType), Storm, "ulType error");
    return step(*priv_of(*dev), index_of(request->usPktType));
}

} // namespace

// Only the record: the chip limits nothing until KEL sends a rate.
void init_port_storm(dev_priv_t& port)
{
    for (const StormType type : {StormType::Broadcast, StormType::Multicast, StormType::Dlf}) {
        const u32 enable = type == StormType::Broadcast ? kel_enabled : kel_disabled;
        port.qos.qos_storm[index_of(type)] = {static_cast<u32>(type), enable, StormMode::Packets, default_storm_pps};
    }
}

int bcm_dax_stormctrl_port_enable_set(net_device& dev, u32 kind, u32 enable)
{
    if (!is_local_port(dev))
        return 0;
    for (const u32 index : Range(0U, storm_types)) {
        if (storm_kinds[index].flag == kind)
            return switch_type(*priv_of(dev), index, enable);
    }
    DAX_ERR(Storm, "ulType error");
    return -1;
}

int bcm_dax_stormctrl_port_rate_set(StormMode mode, const StormRequest* request)
{
    return on_storm_port(request, [&](dev_priv_t& port, u32 index) {
        const bool wanted = rate_of(*request, mode) != 0;
        const bool enabled = is_enabled(port, request->usPktType);
        if (wanted && !enabled)
            TRY(switch_type(port, index, kel_enabled));
        TRY(mode == StormMode::Packets ? bcm_dax_stormctrl_pps_mode_set(port, *request)
                                       : bcm_dax_stormctrl_bps_mode_set(port, *request));
        return !wanted && enabled ? switch_type(port, index, kel_disabled) : 0;
    });
}

int bcm_dax_stormctrl_pps_rate_get(StormRequest* request)
{
    return on_storm_port(request, [&](const dev_priv_t& port, u32 index) {
        u32 flags = 0;
        TRY_STORM(storm_kinds[index].get_pps(port.bcmx_lport, &request->ulStormControlPps, &flags));
        DAX_NOTICE(Storm, "Actual pps rate =%d", request->ulStormControlPps);
        return 0;
    });
}

int bcm_dax_stormctrl_bps_rate_get(StormRequest* request)
{
    return on_storm_port(request, [&](const dev_priv_t& port, u32 index) {
        u32 burst_kbit = 0;
        TRY_STORM(bcmx_rate_bandwidth_get(port.bcmx_lport, storm_kinds[index].flag, &request->ulStormControlCir,
                                          &burst_kbit));
        request->ulStormControlCbs = burst_kbit / kbit_per_kbyte;
        return 0;
    });
}

} // namespace dax
