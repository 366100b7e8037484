// The kernel's side of network devices and socket buffers: what the simulated KEL builds on and what tests look at.
#pragma once

#include "kernel/netdevice.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// A registered device or null. No reference is taken.
net_device* find_device(u32 ifindex);
net_device* find_device(std::string_view name);

// Chooses the index of a device that is registered with none. The default counts up from 1.
void set_ifindex_allocator(std::function<u32(const net_device&)> allocator);

// References with a named holder; the name must be a constant text. A reference may be handed on and dropped under
// another name. Dropping one that nobody holds stops the simulation.
void hold_device(net_device* dev, const char* holder);
void release_device(net_device* dev, const char* holder);
// All references, those of `dev_hold` included.
size_t device_references(const net_device* dev);
// The named references that are held now, each as "DEVICE held by HOLDER".
std::vector<std::string> leaked_device_references();
// Devices that are allocated, registered or not.
size_t live_devices();

// A buffer that holds `frame`, with room for `tailroom` more bytes. Exempt from injected faults.
sk_buff* make_skb(std::span<const u8> frame, size_t tailroom = 4);
size_t live_skbs();

// Sends as the stack does and always consumes the buffer: `error_network_down` for a device that is not up,
// `error_busy` when its queue is stopped, else the result of its transmit operation.
int transmit(net_device* dev, sk_buff* skb);

struct ReceivedFrame {
    std::string device;
    std::vector<u8> bytes; // from the MAC header on
    u16 protocol;
    u8 pkt_type;
    pkt_info_t pkt_info;
};

// What `netif_receive_skb` was given, oldest first. The caller may clear it.
std::vector<ReceivedFrame>& received_frames();
// While there is a hook, it sees the frames and they are not recorded.
void set_receive_hook(std::function<void(const sk_buff&)> hook);

} // namespace sim
