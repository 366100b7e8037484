// What makes a port's link be looked at: the port timer's poll, and the interrupts of PHYs, chips and cages.
//
// A source only queues a work item. The checks run in the kernel's shared work queue, and so one at a time.
#include "bcm_dax/port/internal.h"
#include "common/lock.h"
#include "common/memory.h"
#include "kel/cage.h"
#include "kernel/time.h"
#include "kernel/workqueue.h"

#include <atomic>

namespace dax {

namespace {

constexpr u32 max_queued_polls = 3;
constexpr u32 hardware_link_budget = 3;
constexpr u32 ticks_per_rate_update = 128;
constexpr u32 last_los_index = 64;

struct port_update_work_t {
    delayed_work work;
    net_device* dev; // with a reference; null for a poll
    LinkCause intr_type;
};
static_assert(offsetof(port_update_work_t, work) == 0);

timer_list dax_timer;
u32 tick_count;
u32 last_rate_update; // in jiffies

// Polls that are queued or running.
constinit std::atomic<u32> timer_count;

// By unit: the links at the last link-status interrupt.
constinit std::array<PortBitmap, max_units> link_pbmp_pre;

// How much of its budget of hardware link works the port has spent. Each poll gives one back, so a flapping link
// cannot flood the work queue.
std::atomic_ref<u32> link_work_pending(net_device& dev)
{
    return std::atomic_ref(priv_of(dev)->link.link_work_pending);
}

void poll_port(net_device& dev)
{
    // Until KEL is up only the stack has to be found.
    const dev_priv_t& port = *priv_of(dev);
    if (!(kel_init_end || is_stacking(dev)) || !(port.update_mode & update_by_poll))
        return;

    call_slot(switch_drv.swd_linkscan_update, dev);
    if (switch_drv.swd_combo_link_check && port.combo_medium == ComboMedium::Auto)
        switch_drv.swd_combo_link_check(dev);
    else
        eth_check_link(dev, LinkCause::Poll);
    if (link_work_pending(dev) != 0)
        --link_work_pending(dev);
}

void poll_all_ports()
{
    for (const int unit : units()) {
        for (int port = 0; port < max_chip_ports; ++port) {
            if (const DeviceRef dev = device_by_unit_port(unit, port))
                poll_port(*dev);
        }
    }
}

void com_dax_port_update(work_struct* work)
{
    const Owned<port_update_work_t> item(reinterpret_cast<port_update_work_t*>(work));
    const DeviceRef dev(item->dev, __func__);
    DAX_DEBUG(Port, "entry ,intr_type:%d ", item->intr_type);

    if (item->intr_type == LinkCause::Poll) {
        poll_all_ports();
        --timer_count;
    } else if (is_local_port(*dev) && (priv_of(*dev)->update_mode & update_by_interrupt)) {
        call_slot(switch_drv.swd_linkscan_update, *dev);
        eth_check_link(*dev, item->intr_type);
    }
}

// The work item takes the reference. Without memory the change is left for the next poll to find.
bool queue_update(Tag tag, LinkCause cause, DeviceRef dev = {})
{
    Owned<port_update_work_t> item = allocate<port_update_work_t>(tag);
    if (!item)
        return false;
    init_delayed_work(&item->work, com_dax_port_update);
    item->dev = dev.release();
    item->intr_type = cause;
    schedule_delayed_work(&item.release()->work, 0);
    return true;
}

void count_link_delays_down()
{
    const PreemptionOff list_stands_still;
    for (net_device& dev : all_devices()) {
        if (!is_local_port(dev))
            continue;
        LinkDelayWords& delay = priv_of(dev)->link_delay;
        if (delay.LINK_DELAY_TIME != 0 && delay.LINK_DELAY_RUN)
            --delay.LINK_DELAY_TIME;
    }
}

void update_traffic_rates()
{
    const u32 now = jiffies();
    const int seconds = static_cast<int>((now - std::exchange(last_rate_update, now)) / jiffies_per_second);
    const PreemptionOff list_stands_still;
    for (net_device& dev : all_devices())
        call_slot(switch_drv.swd_traffic_update, dev, seconds);
}

void dax_timer_cb(unsigned long)
{
    count_link_delays_down();
    if (tick_count++ % ticks_per_rate_update == 0)
        update_traffic_rates();
    if (timer_count < max_queued_polls && queue_update(Tag::Port, LinkCause::Poll))
        ++timer_count;
    mod_timer(&dax_timer, jiffies() + jiffies_per_second);
}

// A port that loses its light stops sending, so that the far end notices at once; the next poll lets it send again.
// Unidirectional transmit exists to keep sending.
bool stops_sending_without_signal(const dev_priv_t& port)
{
    return has_fibre_module(current_medium(port)) &&
           (port.unidir.unidir_state != kel_enabled || port.unidir.unidir_los_down == kel_enabled);
}

void handle_phy_interrupt(const ExternalPhy& phy, int port_index)
{
    phy_interrupt_clear(phy, port_index);
    const ChipPort at = phy.ports[port_index];
    if (DeviceRef dev = device_by_unit_port(at.unit, at.port)) {
        DAX_NOTICE(Port, "External phy: %s link status changed", dev->name);
        queue_update(Tag::LinkWork, LinkCause::PhyInterrupt, std::move(dev));
    }
}

// KEL hears of the loss before the link is checked: protection switching cannot wait for the work queue.
void handle_loss_of_signal(u32 index)
{
    const DeviceRef dev = dev_get_by_pbmp_index(index);
    if (!dev || priv_of(*dev)->media != media_fibre)
        return;
    const dev_priv_t& port = *priv_of(*dev);
    if (stops_sending_without_signal(port))
        dev_fiber_down_set(*dev, false);
    report_link_state(*dev, false);
    DAX_NOTICE(Port, "SFP los: %s link status changed", dev->name);

    if (queue_update(Tag::Port, LinkCause::LossOfSignal, hold_device(*dev))) {
        hal_los_irq_clear(index);
        hal_los_irq_clear_by_slotport(port.usp_slot, port.usp_port);
    }
}

} // namespace

void dax_timer_init()
{
    last_rate_update = jiffies();
    dax_timer = {};
    init_timer(&dax_timer);
    dax_timer.function = dax_timer_cb;
    dax_timer.expires = jiffies() + jiffies_per_second;
    add_timer(&dax_timer);
}

void dax_timer_destroy()
{
    del_timer(&dax_timer);
}

int phy_inter_handler()
{
    for (const ExternalPhy& phy : external_phys()) {
        u32 status = 0;
        phy_interrupt_status_get(phy, status);
        DAX_NOTICE(Port, "External phy: phy_type[%d] unit[%d] base_port[%d] port_nums[%d] intr_status[0x%x]",
                   phy.phy_type, phy.ports[0].unit, phy.ports[0].port, phy.port_count, status);
        for (int port_index = 0; port_index < phy.port_count; ++port_index) {
            if (status >> port_index & 1)
                handle_phy_interrupt(phy, port_index);
        }
    }
    return 0;
}

// Only links that went down are urgent; those that came up are left to the poll.
void bcm_hw_link_changed(int unit)
{
    hal_irq_overabundance_alarm(__func__, 0);
    PortBitmap links;
    if (soc_linkscan_hw_link_get(unit, &links) < 0)
        return;
    const PortBitmap before = std::exchange(link_pbmp_pre[unit], links);
    DAX_NOTICE(Port, "Internal phy: unit[%d] link_pbmp_pre[0x%x, 0x%x] link_pbmp[0x%x, 0x%x]", unit, before.pbits[0],
               before.pbits[1], links.pbits[0], links.pbits[1]);
    if (links == before)
        DAX_NOTICE(Port, "link_pbmp_tmp is null");

    for (const int port : before - links) {
        const DeviceRef dev = device_by_unit_port(unit, port);
        if (!dev)
            continue;
        DAX_NOTICE(Port, "Internal phy: %s link status changed", dev->name);
        if (link_work_pending(*dev) < hardware_link_budget &&
            queue_update(Tag::LinkWork, LinkCause::Linkscan, hold_device(*dev)))
            ++link_work_pending(*dev);
    }
}

void bcm_sw_port_link_changed(int unit, int port, const bcm_port_info_t* info)
{
    DeviceRef dev = info ? device_by_unit_port(unit, port) : DeviceRef();
    if (!dev)
        return;
    DAX_NOTICE(Port, "Internal phy: %s link status changed", dev->name);

    SfpSignal signal = SfpSignal::Received;
    if (stops_sending_without_signal(*priv_of(*dev)))
        com_dax_sfp_los_get(*dev, signal);
    if (signal == SfpSignal::Lost)
        dev_fiber_down_set(*dev, false);
    queue_update(Tag::LinkWork, LinkCause::Linkscan, std::move(dev));
}

int com_los_inter_handler(int, const hal_los_info* lost)
{
    if (!lost || lost->pcnt == 0 || (lost->pbmp[0] | lost->pbmp[1]) == 0)
        return 0;
    DAX_NOTICE(Port, "SFP los info: pbase=%u, pcnt=%u, pbmp[0]=%#x, pbmp[1]=%#x", lost->pbase, lost->pcnt,
               lost->pbmp[0], lost->pbmp[1]);

    for (const u32 bit : BitSet<last_los_index>{{lost->pbmp[0], lost->pbmp[1]}}) {
        const u32 index = bit + 1;
        if (index >= lost->pbase && index - lost->pbase < lost->pcnt)
            handle_loss_of_signal(index);
    }
    return 0;
}

} // namespace dax
