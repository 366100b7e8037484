// IEEE 1588 on the chip ports. The rules that bring PTP packets to the CPU are the protocol code's.
#include "bcm_dax/port/internal.h"
#include "sdk/port.h"
#include "sdk/switch.h"
#include "sdk/time.h"

namespace dax {

namespace {

// The SDK's numbers. Beyond their use here their meaning is not known.
constexpr u32 time_interface_flags = 0x1;
constexpr u32 timesync_flags = 0x1d;
constexpr int switch_control_cleared_for_ptp = 904;
constexpr int port_control_tx_timestamp = 76;
constexpr int port_control_link_delay = 302;

} // namespace

int bcm_dax_timestmap_init()
{
    const bcm_time_interface_t interface = {.flags = time_interface_flags, .id = 0};
    bcm_time_interface_add(0, &interface);
    return 0;
}

int bcm_dax_port_ptp_enable(const net_device& dev, const dev_priv_t& port, u32 enable)
{
    if (is_remote_port(dev))
        return 0;
    const bcm_port_timesync_config_t config = {.flags = timesync_flags};
    int status = bcm_port_timesync_config_set(port.swi_unit, port.swi_port, enable ? 1 : 0, enable ? &config : nullptr);
    status |= bcm_switch_control_port_set(port.swi_unit, port.swi_port, switch_control_cleared_for_ptp, 0);
    FAIL_IF(status != 0, Port, "set enable  u=%d p=%d %s", port.swi_unit, port.swi_port, bcm_errmsg(status));
    return 0;
}

int bcm_dax_port_timestmap_get(const net_device& dev, const dev_priv_t& port, TimestampReply* reply)
{
    if (!reply || is_remote_port(dev))
        return -1;
    int stamp = 0;
    TRY_SDK(bcm_port_control_get(port.swi_unit, port.swi_port, port_control_tx_timestamp, &stamp), Port,
            "get tx timestmap error  u=%d p=%d %s", port.swi_unit, port.swi_port, bcm_errmsg(rv));
    reply->high = 0;
    reply->low = static_cast<u32>(stamp);
    DAX_NOTICE(Port, "exit tx timestamp %lx", reply->low);
    return 0;
}

int bcm_dax_port_linkdelay_set(const net_device& dev, const dev_priv_t& port, u32 delay)
{
    if (is_remote_port(dev))
        return 0;
    TRY_SDK(bcm_port_control_set(port.swi_unit, port.swi_port, port_control_link_delay, static_cast<int>(delay)), Port,
            "set linkdelay  u=%d p=%d %s", port.swi_unit, port.swi_port, bcm_errmsg(rv));
    return 0;
}

int bcm_dax_ptp_mode_set(u32 mode)
{
    DAX_NOTICE(Port, "entry, mode %ld\r\n", mode);
    ptp_tc.clock_mode = mode;
    return 0;
}

int bcm_dax_ptp_step_set(u32 step)
{
    DAX_NOTICE(Port, "entry, step %ld\r\n", step);
    ptp_tc.step_mode = step;
    return 0;
}

} // namespace dax
