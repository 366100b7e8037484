// swi_up0's own record and the transmit pool, shared by the two directions of the packet path.
#pragma once

#include "bcm_dax/net/net.h"
#include "common/list.h"
#include "common/memory.h"
#include "kernel/netdevice.h"
#include "sdk/packet.h"
#include "sdk/sal.h"

#include <array>

namespace dax {

struct bnet_priv_t {
    net_device* self;
    std::array<napi_struct, max_units> napi;
    sal_sem_t tx_wakeup;
    sal_thread_t tx_thread; // null while nothing serves the queue
    u32 running;
    sk_buff_head tx_queue;
};

inline bnet_priv_t& bnet_priv_of(const net_device& cpu_dev)
{
    return *static_cast<bnet_priv_t*>(netdev_priv(&cpu_dev));
}

// A transmit record: it keeps a descriptor alive while the SDK has it.
struct bnet_txbuf_t {
    ListLink<bnet_txbuf_t> link;
    bcm_pkt_t descriptor;
    u32 use_count;
};

// Null when all are in flight.
bnet_txbuf_t* bnet_alloc_packet();
// The SDK's transmit-done callback: takes back the record that the descriptor's cookie names.
void bnet_tx_done(int unit, bcm_pkt_t* descriptor, void* cookie);
void release_tx_record(bnet_txbuf_t* record);

using OwnedTxRecord = Owned<bnet_txbuf_t, release_tx_record>;
using OwnedSkb = Owned<sk_buff, kfree_skb>;

// The transmit thread's work for one packet.
void transmit_packet(OwnedSkb skb);

} // namespace dax
