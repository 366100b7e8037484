// Socket buffers, with KEL's annotation, and their queues.
#pragma once

#include "kernel/memory.h"
#include "kernel/types.h"

struct net_device;

// What travels with a packet between the network devices and the packet paths. Zero in a new buffer.
struct pkt_info_t {
    u32 flag;          // transmit kind in bits 0..5, and options
    u32 agindex;       // interface index of the aggregation group
    u32 apindex;       // interface index of the port
    u16 usVlan;        // VLAN of the frame
    u8 cos;            // its priority
    u16 ausInVlan;     // receive: inner VLAN
    u8 ausInCos;       // receive: priority of the inner tag
    u32 timestamp[2];  // receive: the chip's time stamp
    u32 local_index;   // the local port through which a remote one is reached
    u32 dst_unit;      // stack member that a frame for another CPU goes to
    u16 ausPreVlan[2]; // receive: VLANs of the outer and inner tag as they arrived
    u32 rx_reason;
};

struct sk_buff {
    sk_buff* next; // of the queue that holds the buffer
    net_device* dev;

    // head <= data <= tail <= end
    u8* head;
    u8* data;
    u8* tail;
    u8* end;
    u8* mac_header;
    u32 len;
    u32 data_len; // the part of `len` that lies in fragments

    u16 protocol; // EtherType, in host order
    u8 pkt_type;
    u8 ip_summed;
    u16 nr_frags;
    u16 gso_type;

    pkt_info_t pkt_info;
};

// Values of `pkt_type`.
inline constexpr u8 packet_host = 0;
inline constexpr u8 packet_broadcast = 1;
inline constexpr u8 packet_multicast = 2;
inline constexpr u8 packet_other_host = 3;

// First in, first out, and safe in any context. All zero is empty.
struct sk_buff_head {
    sk_buff* first;
    sk_buff* last;
    u32 qlen;
};

inline u32 skb_headlen(const sk_buff* skb)
{
    return skb->len - skb->data_len;
}

inline void skb_reset_mac_header(sk_buff* skb)
{
    skb->mac_header = skb->data;
}

extern "C" {

// An empty buffer with room for `size` bytes and a little headroom, or null. Does not sleep.
sk_buff* dev_alloc_skb(u32 size);
// A second buffer over the same bytes, or null.
sk_buff* skb_clone(sk_buff* skb, gfp_t flags);
// From any context; null is ignored.
void kfree_skb(sk_buff* skb);

// Moves the start of an empty buffer.
void skb_reserve(sk_buff* skb, u32 size);
// Add bytes at the end or the front, and return their place.
u8* skb_put(sk_buff* skb, u32 size);
u8* skb_push(sk_buff* skb, u32 size);
// Removes bytes from the front and returns the new start; null, with nothing changed, if there are fewer.
u8* skb_pull(sk_buff* skb, u32 size);
// Cuts a longer buffer to `size`.
void skb_trim(sk_buff* skb, u32 size);

void skb_queue_head_init(sk_buff_head* queue);
void skb_queue_tail(sk_buff_head* queue, sk_buff* skb);
sk_buff* skb_dequeue(sk_buff_head* queue);
}
