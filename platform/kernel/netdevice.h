// Network devices, with KEL's extensions, and NAPI.
#pragma once

#include "kernel/errors.h"
#include "kernel/skbuff.h"
#include "kernel/types.h"

inline constexpr size_t netdev_name_size = 16;
inline constexpr size_t ether_address_size = 6;
inline constexpr u32 ether_header_size = 14;
inline constexpr u16 netdev_type_ether = 1;

// Bits of `net_device::flags`.
inline constexpr u32 netdev_flag_up = 0x1;
inline constexpr u32 netdev_flag_broadcast = 0x2;
inline constexpr u32 netdev_flag_loopback = 0x8;
inline constexpr u32 netdev_flag_master = 0x400;
inline constexpr u32 netdev_flag_multicast = 0x1000;

// Bits of `net_device::ifflags`: what kind of interface KEL takes the device for.
inline constexpr u32 IFF_KIND_AP = 0x0001;       // switch port, local or remote
inline constexpr u32 IFF_KIND_AG = 0x0002;       // aggregation group
inline constexpr u32 IFF_KIND_VLANIF = 0x0004;   // layer-3 VLAN interface
inline constexpr u32 IFF_KIND_SWPORT = 0x0008;   // has a chip port
inline constexpr u32 IFF_KIND_STACK = 0x0010;    // stacking port or stack trunk
inline constexpr u32 IFF_KIND_CPU = 0x0020;      // a chip's CPU port
inline constexpr u32 IFF_KIND_PANEL = 0x0040;    // front-panel port
inline constexpr u32 IFF_KIND_ROUTED = 0x0080;   // port or group in layer-3 mode
inline constexpr u32 IFF_KIND_SUBIF = 0x0100;    // layer-3 sub-interface
inline constexpr u32 IFF_KIND_REMOTE = 0x0200;   // port of another stack member
inline constexpr u32 IFF_KIND_LOCAL = 0x0400;    // port of this stack member
inline constexpr u32 IFF_KIND_SUBIF_L2 = 0x0800; // layer-2 sub-interface
inline constexpr u32 IFF_KIND_CHANNEL = 0x1000;  // channel port

struct net_device_traffic {
    u64 rx_packets;
    u64 tx_packets;
    u64 rx_bytes;
    u64 tx_bytes;
};

// KEL's statistics block.
struct net_device_stats {
    // Counted by the CPU's packet paths.
    u64 rx_packets;
    u64 tx_packets;
    u64 rx_bytes;
    u64 tx_bytes;
    u64 tx_errors;
    u64 rx_dropped;
    u64 tx_dropped;
    u64 rx_multicast;
    u64 rx_broadcast;
    u64 tx_multicast;

    u64 chip_counters[49]; // read from the chip

    net_device_traffic saved; // the counters at the last rate update
    net_device_traffic rate;  // per second
};
static_assert(sizeof(net_device_stats) == 536);
static_assert(__builtin_offsetof(net_device_stats, chip_counters) == 80);
static_assert(__builtin_offsetof(net_device_stats, saved) == 472);

struct netdev_address {
    u16 family; // the device's `type`
    u8 bytes[ether_address_size];
};

struct netdev_request;

// Any operation may be absent.
struct net_device_ops {
    int (*ndo_open)(net_device* dev) = nullptr;
    int (*ndo_stop)(net_device* dev) = nullptr;
    // 0 when the device has taken the buffer; otherwise it is still the caller's.
    int (*ndo_start_xmit)(sk_buff* skb, net_device* dev) = nullptr;
    int (*ndo_set_mac_address)(net_device* dev, const netdev_address* address) = nullptr;
    int (*ndo_validate_addr)(net_device* dev) = nullptr;
    int (*ndo_do_ioctl)(net_device* dev, netdev_request* request, int command) = nullptr;
    int (*ndo_change_mtu)(net_device* dev, int mtu) = nullptr;
    net_device_stats* (*ndo_get_stats)(net_device* dev) = nullptr;
    // KEL's: administrative shut (1) and unshut (0).
    int (*ndo_shutdown)(net_device* dev, int shut) = nullptr;
};

// A mode of a sub-interface under which its VLANs are those of its parent's table.
inline constexpr u32 subif_mode_by_table = 2;

// The VLAN tags that a sub-interface takes, and what it translates them to. 0 is none.
struct net_device_subif_tags {
    u32 svlan;
    u32 cvlan;
    u32 translated_svlan;
    u32 translated_cvlan;
    u32 first_mode;
    u32 second_mode;
};

struct net_device {
    char name[netdev_name_size];
    u32 flags;
    u32 priv_flags;
    u32 mtu;
    u32 base_addr;
    u32 irq;
    u16 type;
    u8 dev_addr[ether_address_size];
    const net_device_ops* netdev_ops;
    void* priv; // see `netdev_priv`

    // KEL's extension.
    u32 ifindex; // 0 at registration asks for a new one
    u32 ifflags;
    net_device_stats stats;
    // Of a port or group: the interface index of the sub-interface that uses VLAN v, or 0, at index v - 1.
    u32* subif_table;
    u32 subif_table_used; // non-zero when there is such a table
    u32 mac_in_hardware;  // 1 while the chips' address tables have `dev_addr`
    // Of a sub-interface: the ends of its range of VLANs.
    u32 subif_last_vlan;
    u32 subif_first_vlan;
    // Of a sub-interface: the ACLs that count its frames, or 0.
    u32 rx_stat_acl_id;
    u32 tx_stat_acl_id;
    net_device_subif_tags subif_tags;
    // The numbers of the device's layer-3 interfaces, by VLAN. A routed port's or group's own is at index 4095.
    u32* l3_table;
    u32 l3_table_made; // non-zero when there is such a table
};

struct napi_struct {
    int (*poll)(napi_struct* napi, int budget);
    net_device* dev;
    int weight;
    bool scheduled; // the kernel's; also set while the context is disabled
};

// A network namespace. The switch has only the initial one.
struct net;

// The zeroed private area that was allocated with the device.
inline void* netdev_priv(const net_device* dev)
{
    return dev->priv;
}

extern "C" {

extern net init_net;

// Null on failure. A new device has its carrier on, is not up, and has one transmit queue.
net_device* alloc_netdev(size_t priv_size, const char* name, void (*setup)(net_device* dev));
net_device* alloc_etherdev(size_t priv_size);
// Waits until the last reference is gone.
void free_netdev(net_device* dev);

// Guards registration and the up flag. Not recursive.
void rtnl_lock();
void rtnl_unlock();

// Takes the rtnl lock itself.
int register_netdev(net_device* dev);

// These need the rtnl lock.
int register_netdevice(net_device* dev);
void unregister_netdevice(net_device* dev);
int dev_open(net_device* dev);
int dev_close(net_device* dev);
int dev_set_mac_address(net_device* dev, const netdev_address* address);

// The bare reference count, for a table that keeps a device for as long as it exists. Passing users go through KEL.
void dev_hold(net_device* dev);
void dev_put(net_device* dev);

// The registered devices, oldest first; null after the last. The list stands still under the rtnl lock, under its read
// lock (which nests and may be held over a sleep) and with preemption off.
net_device* first_net_device();
net_device* next_net_device(const net_device* dev);
void dev_base_read_lock();
void dev_base_read_unlock();

bool netif_carrier_ok(const net_device* dev);
void netif_carrier_on(net_device* dev);
void netif_carrier_off(net_device* dev);

bool netif_queue_stopped(const net_device* dev);
void netif_start_queue(net_device* dev);
void netif_stop_queue(net_device* dev);
// Starts the queue, and reschedules it if it was stopped.
void netif_wake_queue(net_device* dev);

// Hands a received frame to the stack, which frees it.
int netif_receive_skb(sk_buff* skb);

// Ethernet defaults.
void ether_setup(net_device* dev);
int eth_mac_addr(net_device* dev, const netdev_address* address);
int eth_validate_addr(net_device* dev);
int eth_change_mtu(net_device* dev, int mtu);
// Sets the buffer's device, MAC header and packet type, pulls the Ethernet header and returns the protocol.
u16 eth_type_trans(sk_buff* skb, net_device* dev);

// A new context is disabled. `poll` runs in a software interrupt, again and again while it uses up its budget.
void netif_napi_add(net_device* dev, napi_struct* napi, int (*poll)(napi_struct* napi, int budget), int weight);
void napi_enable(napi_struct* napi);
// Does nothing for a context that is disabled or already scheduled.
void napi_schedule(napi_struct* napi);
void napi_complete(napi_struct* napi);
}
