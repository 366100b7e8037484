// swi_up0, through which every switch device sends: its queue, its thread and its pool of transmit records.
#include "bcm_dax/net/cpu_device.h"

#include "bcm_dax/core/core.h"
#include "common/debug.h"
#include "common/lock.h"
#include "common/log.h"
#include "kernel/sched.h"
#include "sdk/soc.h"

namespace dax {

net_device* swi_up;

namespace {

constexpr u32 cpu_device_mtu = 9600;

constexpr char tx_thread_name[] = "bnetTX";
constexpr int tx_thread_stack_bytes = 4096;
constexpr int tx_thread_sdk_priority = 50;
// Real time, so that ordinary work does not delay protocol frames.
constexpr int tx_thread_realtime_priority = 94;

// So many frames can be in flight; a further one is dropped rather than holding up the thread.
constexpr int tx_buffers = 32;

// Changed only with interrupts off: the SDK may report a completion from its interrupt.
List<bnet_txbuf_t> _free_list;

void fill_pool()
{
    for (int i = 0; i < tx_buffers; ++i) {
        auto record = kernel_allocate<bnet_txbuf_t>();
        if (!record)
            return;
        _free_list.push_front(*record.release());
    }
}

void bnet_tx_thread(void* device)
{
    bnet_priv_t& bnet = bnet_priv_of(*static_cast<net_device*>(device));
    sched_set_policy(current_task(), sched_round_robin, tx_thread_realtime_priority);
    while (bnet.running) {
        if (sk_buff* skb = skb_dequeue(&bnet.tx_queue))
            transmit_packet(OwnedSkb(skb));
        else
            sal_sem_take(bnet.tx_wakeup, sal_wait_forever);
    }
}

void start_tx_thread(bnet_priv_t& bnet)
{
    bnet.tx_wakeup = sal_sem_create(tx_thread_name, sal_sem_binary, 0);
    if (!bnet.tx_wakeup) {
        soc_console_write("Error creating thread semaphore.\n");
        return;
    }
    bnet.running = 1;
    skb_queue_head_init(&bnet.tx_queue);
    bnet.tx_thread =
        sal_thread_create(tx_thread_name, tx_thread_stack_bytes, tx_thread_sdk_priority, bnet_tx_thread, bnet.self);
    if (!bnet.tx_thread)
        sal_sem_destroy(std::exchange(bnet.tx_wakeup, nullptr));
}

int bnet_open(net_device* dev)
{
    netif_start_queue(dev);
    return 0;
}

int bnet_stop(net_device* dev)
{
    netif_stop_queue(dev);
    return 0;
}

int bnet_tx(sk_buff* skb, net_device* dev)
{
    bnet_priv_t& bnet = bnet_priv_of(*dev);
    if (!bnet.tx_thread) {
        kfree_skb(skb);
        return 0;
    }
    skb_queue_tail(&bnet.tx_queue, skb);
    sal_sem_give(bnet.tx_wakeup);
    return 0;
}

constexpr net_device_ops bkn_netdev_ops = {
    .ndo_open = bnet_open,
    .ndo_stop = bnet_stop,
    .ndo_start_xmit = bnet_tx,
    .ndo_validate_addr = eth_validate_addr,
};

net_device* create_cpu_device()
{
    Owned<net_device, free_netdev> dev(alloc_etherdev(sizeof(bnet_priv_t)));
    if (!dev) {
        printk("<6>Error initializing ethernet device.\n");
        return nullptr;
    }
    bnet_priv_of(*dev).self = dev.get();
    format_to(dev->name, "swi_up0");
    store_mac(dev->dev_addr, sys_info.system_mac);
    dev->netdev_ops = &bkn_netdev_ops;
    dev->mtu = cpu_device_mtu;
    if (register_netdev(dev.get()) != 0) {
        printk("<6>Error registering ethernet device.\n");
        return nullptr;
    }
    return dev.release();
}

} // namespace

int bcm_net_init()
{
    fill_pool();
    swi_up = create_cpu_device();
    if (!swi_up)
        return -1;
    start_tx_thread(bnet_priv_of(*swi_up));

    const RtnlGuard rtnl;
    dev_open(swi_up);
    return 0;
}

void bnet_tx_destroy()
{
    if (!swi_up)
        return;
    bnet_priv_t& bnet = bnet_priv_of(*swi_up);
    // Forgotten first, so that bnet_tx stops using the semaphore.
    sal_thread_t thread = std::exchange(bnet.tx_thread, nullptr);
    if (!thread)
        return;
    bnet.running = 0;
    sal_sem_give(bnet.tx_wakeup);
    sal_thread_destroy(thread);
    sal_sem_destroy(std::exchange(bnet.tx_wakeup, nullptr));
}

u32 tx_buf_num()
{
    return _free_list.size();
}

bnet_txbuf_t* bnet_alloc_packet()
{
    if (eth_dbg.debug & dump_send)
        printk("<6>%s:pkt_info_count:%d\n", __func__, tx_buf_num());

    const InterruptsOff interrupts_off;
    bnet_txbuf_t* record = _free_list.pop_front();
    if (record)
        ++record->use_count;
    return record;
}

void bnet_tx_done(int /*unit*/, bcm_pkt_t* descriptor, void* /*cookie*/)
{
    release_tx_record(static_cast<bnet_txbuf_t*>(descriptor->cookie));
}

void release_tx_record(bnet_txbuf_t* record)
{
    {
        const InterruptsOff interrupts_off;
        _free_list.push_front(*record);
    }
    DAX_DEBUG(RxTx, "bnet_tx_done:OK, tx buf num:%d", tx_buf_num());
}

} // namespace dax
