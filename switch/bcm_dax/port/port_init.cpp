// Bringing every port into a known state at load: shut, at its default speed, and without flow control or linkscan.
#include "bcm_dax/port/internal.h"
#include "common/lock.h"
#include "kel/cage.h"
#include "sdk/port.h"
#include "sdk/port_mode.h"
#include "sdk/switch.h"

namespace dax {

namespace {

// The SDK's numbers. Nothing but start-up uses them, and what they mean is the SDK's.
constexpr int cpu_port_controls_off[] = {16, 17};
constexpr int cpu_port_switch_setting = 124;

void log_failure(int status)
{
    if (status < 0)
        DAX_ERR(Port, "port call error code: %s.", bcm_errmsg(status));
}

int set_default_speed(net_device& dev)
{
    dev_priv_t& port = *priv_of(dev);
    if_media_t& medium = current_medium(port);
    com_port_speed_duplex_default_set(dev, port.max_speed);
    medium.IF_SPEED = medium.IF_SPEED_DEFAULT;
    medium.IF_DUPLEX = medium.IF_DUPLEX_DEFAULT;
    return com_dax_port_speed_set(dev, medium.IF_SPEED);
}

int set_default_speed_of_both_media(net_device& dev)
{
    dev_priv_t& port = *priv_of(dev);
    int status = 0;
    for (const u32 media : {media_fibre, media_copper}) {
        port.link.combo_led_media = media_fibre;
        port.media = media;
        status |= set_default_speed(dev);
    }
    port.media = media_fibre;
    hal_port_combo_led_set(port.usp_slot, port.usp_port, media_fibre);
    return status;
}

void init_local_port(net_device& dev)
{
    const dev_priv_t& port = *priv_of(dev);
    int status = bcm_dax_port_shutdown(dev, 1);
    status |= port.combo ? set_default_speed_of_both_media(dev) : set_default_speed(dev);
    log_failure(status);

    status = bcm_port_pause_addr_set(port.swi_unit, port.swi_port, sys_info.system_mac.data());
    status |= bcm_dax_port_frame_max_set(dev, default_frame_size);
    status |= bcm_dax_port_fc_set(dev, kel_disabled, PauseDirection::Transmit);
    status |= bcm_dax_port_fc_set(dev, kel_disabled, PauseDirection::Receive);
    log_failure(status);

    bcm_port_linkscan_set(port.swi_unit, port.swi_port, BCM_LINKSCAN_OFF);
}

void init_devices()
{
    const DeviceListGuard list_stands_still;
    for (net_device& dev : all_devices()) {
        if (!is_local_port(dev) && !is_stacking(dev) && !is_cpu_port(dev))
            continue;
        dev_priv_t& port = *priv_of(dev);
        if (is_cpu_port(dev)) {
            for (const int control : cpu_port_controls_off)
                bcm_port_control_set(port.swi_unit, port.swi_port, control, 0);
        }
        port.bcmx_lport = bcmx_unit_port_to_lport(port.swi_unit, port.swi_port);
        if (is_local_port(dev))
            init_local_port(dev);
    }
}

// The kernel changes the address only of a device that is down.
void address_management_port()
{
    const DeviceRef dev = device_by_name(management_port_name);
    if (!dev)
        return;
    netdev_address address = {.family = dev->type};
    store_mac(address.bytes, sys_info.system_mac);

    const RtnlGuard rtnl;
    if (is_up(*dev)) {
        dev_close(dev.get());
        if (const int status = dev_set_mac_address(dev.get(), &address); status != 0)
            printk("<6>ob dev_set_mac_address 1 err:%d!\n", status);
        dev_open(dev.get());
    } else if (const int status = dev_set_mac_address(dev.get(), &address); status != 0) {
        printk("<6>ob dev_set_mac_address 2 err:%d!\n", status);
    }
}

} // namespace

int bcm_dax_port_init()
{
    init_devices();
    for (const int unit : units()) {
        const int registered = bcm_linkscan_register(unit, bcm_sw_port_link_changed);
        if (registered != BCM_E_NONE && registered != BCM_E_EXISTS)
            printk("<6>unit:%d,bcm_linkscan_enable_set error!", unit);
    }
    address_management_port();

    int status = 0;
    for (const int unit : units())
        status = bcm_switch_control_port_set(unit, bcm_port_cpu_port_get(), bcmSwitchCpuPortStartUp,
                                             cpu_port_switch_setting);
    return status;
}

} // namespace dax
