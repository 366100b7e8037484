// Reading a link from the SDK, and setting up the scans and interrupts that report its changes.
#include "bcm_dax/port/internal.h"
#include "common/lock.h"
#include "sdk/phy.h"
#include "sdk/soc.h"

namespace dax {

namespace {

constexpr int quick_scan_interval_us = 10000;

// How an external PHY's link interrupts are worked.
struct PhyInterrupts {
    PhyType type;
    int (*enable)(int unit, int port, int on);
    int (*read_all)(int unit, int first_port, u32* status);
    int (*read_and_clear)(int unit, int port, u32* status);
};

// A PHY type without a row is passed over: interrupts_of gives null, and enabling, reading and
// clearing then do nothing and answer 0.
constexpr PhyInterrupts phy_interrupts[] = {
    {PhyType::Bcm54680, _phy_54680_updown_intr_en, _phy_54680_get_all_link_status, _phy_54680_get_port_link_status},
    {PhyType::Bcm54640, _phy_54640_updown_intr_en, _phy_54640_all_intr_stat_get, _phy_54640_port_intr_stat_get},
    {PhyType::Bcm8727, phy_8727_updown_intr_en, phy_8727_port_intr_stat_get, phy_8727_port_intr_stat_get},
};

const PhyInterrupts* interrupts_of(const ExternalPhy& phy)
{
    for (const PhyInterrupts& row : phy_interrupts) {
        if (row.type == phy.phy_type)
            return &row;
    }
    return nullptr;
}

int bcm_hw_linkscan_en(const net_device& dev, bool on)
{
    const int unit = priv_of(dev)->swi_unit;
    const int port = priv_of(dev)->swi_port;
    // The handler belongs to the unit but this runs per port, so once it is registered
    // BCM_E_EXISTS is the expected answer. Any other failure is logged, and the port's scan mode
    // is still set.
    const int registered = soc_linkscan_register(unit, bcm_hw_link_changed);
    if (registered != BCM_E_NONE && registered != BCM_E_EXISTS)
        printk("<6>unit:%d,port:%d soc_linkscan_register error!", unit, port);

    const int status = bcm_port_linkscan_set(unit, port, on ? BCM_LINKSCAN_HARDWARE : BCM_LINKSCAN_OFF);
    if (status < 0)
        printk("<6>unit:%d,port:%d bcm_port_linkscan_set error!", unit, port);
    return status;
}

} // namespace

int bcm_port_link_stauts_get(net_device& dev, LinkCause cause, int& link)
{
    const dev_priv_t& port = *priv_of(dev);
    // Any cause but Poll counts as an interrupt here, so a Linkscan or LossOfSignal check also
    // asks an 8727 through its interrupt call. Polls and other PHYs use the SDK's link status.
    if (cause != LinkCause::Poll && port.phy_type == PhyType::Bcm8727)
        TRY_PORT(phy_8727_intr_link_get(port.swi_unit, port.swi_port, &link));
    else
        TRY_PORT(bcm_port_link_status_get(port.swi_unit, port.swi_port, &link));
    return 0;
}

int bcm_port_linkscan_update(net_device& dev)
{
    const dev_priv_t& port = *priv_of(dev);
    return bcm_linkscan_update(port.swi_unit, PortBitmap::of(port.swi_port));
}

int bcm_port_interrupt_enable(net_device& dev, bool on)
{
    // These three types report link changes through the hardware linkscan. Other types are left
    // alone here and 0 is returned; those in phy_interrupts are set up by phy_interrupt_enable.
    const PhyType phy = priv_of(dev)->phy_type;
    if (phy == PhyType::Serdes65lp || phy == PhyType::Type11 || phy == PhyType::Tsce)
        TRY_PORT(bcm_hw_linkscan_en(dev, on));
    return 0;
}

int bcm_linkstatus_intr_enable(bool on)
{
    for (const int unit : units())
        (on ? soc_intr_enable : soc_intr_disable)(unit, SOC_INTERRUPT_LINK);
    return 0;
}

int phy_interrupt_enable(const ExternalPhy& phy, bool on)
{
    const PhyInterrupts* const interrupts = interrupts_of(phy);
    for (int i = 0; interrupts && i < phy.port_count; ++i) {
        const auto [unit, port] = phy.ports[i];
        const int status = interrupts->enable(unit, port, on);
        if (status < 0 && phy.phy_type == PhyType::Bcm54680)
            printk("<6>Error: per port interrupt unit[%d] port[%d] enable[%d] return[%d]\n", unit, port, on, status);
    }
    return 0;
}

int phy_interrupt_status_get(const ExternalPhy& phy, u32& status)
{
    // Stays 0 for a PHY without a row, so phy_inter_handler finds no bit set and handles none of
    // its ports. The read starts at ports[0], which lets bit i match ports[i].
    status = 0;
    if (const PhyInterrupts* const interrupts = interrupts_of(phy))
        interrupts->read_all(phy.ports[0].unit, phy.ports[0].port, &status);
    return 0;
}

int phy_interrupt_clear(const ExternalPhy& phy, int port_index)
{
    // Thrown away: the call is made to clear the interrupt. phy_inter_handler does this before it
    // queues the link check, so a change after the clear can raise a new interrupt.
    u32 status = 0;
    if (const PhyInterrupts* const interrupts = interrupts_of(phy))
        interrupts->read_and_clear(phy.ports[port_index].unit, phy.ports[port_index].port, &status);
    return 0;
}

int bcm_dev_quickscan_num_check(int unit)
{
    const DeviceListGuard list_stands_still;
    int count = 0;
    for (const net_device& dev : all_devices())
        count += is_local_port(dev) && priv_of(dev)->swi_unit == unit && priv_of(dev)->link.quick_linkscan;
    return count;
}

// The unit's linkscan thread runs for as long as any of its ports is scanned quickly.
int bcm_quick_linkscan_en(net_device& dev, u32 enable)
{
    if (!is_local_port(dev))
        return 0;
    dev_priv_t& port = *priv_of(dev);
    // Counted before the port's own flag changes. With two ports scanned quickly, turning one off
    // finds 2 and the thread runs on; turning the other off finds 1 and stops it. The test of
    // quick_linkscan keeps a port that was not scanned from stopping the thread for the one that
    // is.
    const int scanned_ports = bcm_dev_quickscan_num_check(port.swi_unit);
    DAX_NOTICE(Port, "port: %s, enable: %d, quickscan_num: %d", dev.name, enable, scanned_ports);

    if (enable && scanned_ports == 0)
        TRY_PORT(bcm_linkscan_enable_set(port.swi_unit, quick_scan_interval_us));
    else if (!enable && scanned_ports == 1 && port.link.quick_linkscan)
        TRY_PORT(bcm_linkscan_enable_set(port.swi_unit, 0));
    TRY_PORT(bcm_port_linkscan_set(port.swi_unit, port.swi_port, enable ? BCM_LINKSCAN_QUICK : BCM_LINKSCAN_OFF));
    port.link.quick_linkscan = enable;
    return 0;
}

// The SDK's linkscan, which would keep this up to date, is off. So every port forwards, whatever its link.
void bcm_dax_pbm_link_init()
{
    for (const int unit : units()) {
        const PortBitmap all_ports = soc_pbmp_all(unit);
        for (const int port : PortBitmap(soc_pbmp_ports(unit))) {
            if (const int status = bcm_port_update(unit, port, 1); status < 0)
                printk("<6>ERROR: bcm_port_update.rc:%d\r\n", status);
            // Written for the whole unit after each port, even one whose update failed, so a
            // failure does not keep that port from forwarding.
            soc_link_fwd_set(unit, all_ports);
        }
    }
}

} // namespace dax
