// What the kernel and KEL do with a port's device: send, shut, and count.
#include "bcm_dax/net/net.h"
#include "bcm_dax/net/port_device.h"
#include "common/log.h"
#include "common/switch_drv.h"
#include "kel/event.h"
#include "kernel/time.h"

namespace dax {

namespace {

constexpr int mii_phy_query = 0x8947;
constexpr int mii_register_query = 0x8948;

int eth_open(net_device*)
{
    return 0;
}

int eth_close(net_device*)
{
    return 0;
}

int eth_start_xmit(sk_buff* skb, net_device* dev)
{
    if (!priv_of(*dev)->cpu_dev) {
        printk("file:%s,line:%d\r\n", __FILE__, __LINE__);
        mdelay(no_cpu_device_pause_ms);
        return -1;
    }
    skb->pkt_info.apindex = dev->ifindex;
    hand_to_cpu_device(*skb, *dev);
    return 0;
}

int eth_ioctl(net_device* dev, netdev_request*, int command)
{
    if (command == mii_phy_query || command == mii_register_query)
        return 0;
    DAX_ERR(Port, "unknown cmd 0x%04X, %s!", command, dev->name);
    return error_not_supported;
}

net_device_stats* eth_get_stats(net_device* dev)
{
    return &dev->stats;
}

int eth_shutdown(net_device* dev, int shut)
{
    return call_slot(switch_drv.swd_port_shutdown, *dev, shut);
}

bool is_shut_value(u32 shut)
{
    if (shut > 1)
        printk("dev_shut para error:shut=%d\n", shut);
    return shut <= 1;
}

// Where in the CPLD the management port's PHY has its reset line, which is active low.
struct ResetLine {
    u32 cpld_register;
    u32 bit;
};

const ResetLine* management_phy_reset_line()
{
    static constexpr ResetLine on_larch = {9, 0};
    static constexpr ResetLine on_fixed_boards = {10, 5};
    switch (hal_bsp_type_get(0) & BSP_FAMILY_MASK) {
    case BSP_FAMILY_LARCH: return &on_larch;
    case BSP_FAMILY_MAPLE:
    case BSP_FAMILY_EBONY: return &on_fixed_boards;
    default: return nullptr;
    }
}

// A counter that has been cleared since keeps its last rate.
void update_rate(u64 counter, u64& saved, u64& rate, int seconds)
{
    if (counter >= saved)
        rate = (counter - saved) / seconds;
    saved = counter;
}

} // namespace

const net_device_ops eth_netdev_ops = {
    .ndo_open = eth_open,
    .ndo_stop = eth_close,
    .ndo_start_xmit = eth_start_xmit,
    .ndo_set_mac_address = eth_mac_addr,
    .ndo_do_ioctl = eth_ioctl,
    .ndo_change_mtu = eth_change_mtu,
    .ndo_get_stats = eth_get_stats,
    .ndo_shutdown = eth_shutdown,
};

// Another member's port is counted and shut by its own box.
const net_device_ops eth_remote_netdev_ops = {
    .ndo_open = eth_open,
    .ndo_stop = eth_close,
    .ndo_start_xmit = eth_start_xmit,
    .ndo_set_mac_address = eth_mac_addr,
    .ndo_do_ioctl = eth_ioctl,
    .ndo_change_mtu = eth_change_mtu,
};

int eth_stats_get(net_device& dev)
{
    return call_slot(switch_drv.swd_stats_get, dev);
}

void hand_to_cpu_device(sk_buff& skb, const net_device& sender)
{
    if ((skb.pkt_info.flag & tx_kind_mask) == 0)
        skb.pkt_info.flag |= static_cast<u32>(TxKind::DestIf);
    skb.pkt_info.agindex = sender.ifindex;
    skb.dev = priv_of(sender)->cpu_dev;
    skb.dev->netdev_ops->ndo_start_xmit(&skb, skb.dev);
}

void carrier_up(net_device& dev)
{
    netif_carrier_on(&dev);
    netif_wake_queue(&dev);
}

void carrier_down(net_device& dev)
{
    netif_carrier_off(&dev);
    netif_stop_queue(&dev);
}

void report_link_state(const net_device& dev, bool up)
{
    const LinkStateEvent event = {.ifindex = dev.ifindex, .down = !up};
    KEL_hwEventInvoke(KEL_HW_EVENT_LINK_STATE, &event, sizeof(event));
}

int dev_shut(net_device& dev, u32 shut)
{
    DAX_NOTICE(Port, "name:%s", dev.name);
    if (!is_shut_value(shut))
        return -1;

    const auto shutdown = dev.netdev_ops ? dev.netdev_ops->ndo_shutdown : nullptr;
    if (is_port(dev) || is_cpu_port(dev)) {
        dev_priv_t& port = *priv_of(dev);
        DAX_NOTICE(Port, "port:%d shut=%d admstat=%d ndo_shutdown=%p", port.swi_port, shut, port.admstat, shutdown);
        port.admstat = shut;
    }
    return call_slot(shutdown, &dev, shut);
}

int remote_netdev_shutdown(net_device& dev, u32 shut)
{
    const bool carrier = netif_carrier_ok(&dev);
    DAX_NOTICE(Port, "carrier:%d-%s, shut:%d-%s ", carrier, carrier ? "UP" : "DOWN", shut, shut ? "DOWN" : "UP");
    if (shut == 1 && carrier) {
        carrier_down(dev);
        report_link_state(dev, false);
    } else if (shut == 0 && !carrier) {
        carrier_up(dev);
        report_link_state(dev, true);
    }
    return 0;
}

void reset_out_band_phy(bool reset)
{
    const ResetLine* const line = management_phy_reset_line();
    u8 value = 0;
    // The register holds other lines too, so it must not be written without having been read.
    if (!line || hal_cpld_read(line->cpld_register, &value) < 0)
        return;
    const u8 mask = 1U << line->bit;
    value = reset ? value & ~mask : value | mask;
    hal_cpld_write(line->cpld_register, value);
    DAX_NOTICE(Port, "PHY Reset date[%#x] cpld_addr[%#x],offset[%#x]. ", value, line->cpld_register, line->bit);
}

int dev_shut_obs(net_device& dev, u32 shut)
{
    DAX_NOTICE(Port, "obs shutop ");
    if (!is_shut_value(shut))
        return -1;
    reset_out_band_phy(shut == 1);
    genphy_shut(&dev, shut == 1);
    return 0;
}

void bcm_ob_reset()
{
    if (const DeviceRef dev = device_by_name(management_port_name)) {
        dev_shut_obs(*dev, 1);
        dev_shut_obs(*dev, 0);
    }
}

int dev_traffic_update(net_device& dev, int seconds)
{
    if (seconds <= 0)
        return 0;
    net_device_stats& stats = dev.stats;
    update_rate(stats.rx_packets, stats.saved.rx_packets, stats.rate.rx_packets, seconds);
    update_rate(stats.tx_packets, stats.saved.tx_packets, stats.rate.tx_packets, seconds);
    update_rate(stats.rx_bytes, stats.saved.rx_bytes, stats.rate.rx_bytes, seconds);
    update_rate(stats.tx_bytes, stats.saved.tx_bytes, stats.rate.tx_bytes, seconds);
    return 0;
}

} // namespace dax
