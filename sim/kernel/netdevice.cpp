#include "kernel/netdevice.h"

#include "kernel/time.h"
#include "sim/base/faults.h"
#include "sim/base/heap.h"
#include "sim/base/stop.h"
#include "sim/kernel/cpu.h"
#include "sim/kernel/network.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_map>

namespace cpu = sim::cpu;

struct net {};
net init_net;

namespace {

constexpr u32 ether_default_mtu = 1500;
constexpr int ether_least_mtu = 68;
constexpr u16 least_ether_type = 0x600;
constexpr u16 protocol_802_2 = 4;
// How long the holders of a device's last references get to finish.
constexpr auto reference_patience = std::chrono::seconds(10);
constexpr const char* device_list_lock = "the device list's read lock";

struct Device : net_device {
    bool registered = false;
    bool carrier = true;
    bool queue_stopped = false;
    Device* next = nullptr;
    size_t bare_references = 0;
    std::vector<const char*> holders; // oldest first
};

constinit mutex rtnl{.name = "rtnl"};

struct Registry {
    std::set<const net_device*> allocated;
    Device* first = nullptr;
    std::unordered_map<u32, Device*> by_index;
    std::unordered_map<std::string_view, Device*> by_name;
    std::function<u32(const net_device&)> allocate_index;
};

// Never destroyed: devices live for as long as the box, and must not look leaked at exit.
Registry& registry = *new Registry;

Device& device_of(net_device* dev)
{
    return *static_cast<Device*>(dev);
}

const Device& device_of(const net_device* dev)
{
    return *static_cast<const Device*>(dev);
}

std::string_view name_of(const net_device& dev)
{
    return {dev.name, strnlen(dev.name, netdev_name_size)};
}

[[noreturn]] void stop_for(const net_device* dev, const std::string& fault)
{
    sim::stop("device " + std::string(name_of(*dev)) + " " + fault);
}

void check_rtnl(const char* function)
{
    if (rtnl.owner != current_task())
        sim::stop(std::string(function) + " is called without the rtnl lock");
}

Device*& link_to(const Device* device)
{
    Device** link = &registry.first;
    while (*link != device)
        link = &(*link)->next;
    return *link;
}

u32 new_index(const net_device& dev)
{
    if (registry.allocate_index)
        return registry.allocate_index(dev);
    u32 index = 1;
    while (registry.by_index.contains(index))
        ++index;
    return index;
}

template<auto Operation, typename... Arguments>
int call_if_present(int otherwise, net_device* dev, Arguments... arguments)
{
    const auto operation = dev->netdev_ops ? dev->netdev_ops->*Operation : nullptr;
    return operation ? operation(dev, arguments...) : otherwise;
}

bool is_multicast(const u8* address)
{
    return (address[0] & 1) != 0;
}

bool is_filled_with(const u8* address, u8 byte)
{
    return std::all_of(address, address + ether_address_size, [byte](u8 each) { return each == byte; });
}

bool is_station_address(const u8* address)
{
    return !is_multicast(address) && !is_filled_with(address, 0);
}

void run_poll(napi_struct* napi)
{
    sim::defer_interrupt([napi] {
        if (napi->poll(napi, napi->weight) >= napi->weight)
            run_poll(napi);
    });
}

} // namespace

namespace sim {

net_device* find_device(u32 ifindex)
{
    const auto entry = registry.by_index.find(ifindex);
    return entry == registry.by_index.end() ? nullptr : entry->second;
}

net_device* find_device(std::string_view name)
{
    const auto entry = registry.by_name.find(name);
    return entry == registry.by_name.end() ? nullptr : entry->second;
}

void set_ifindex_allocator(std::function<u32(const net_device&)> allocator)
{
    registry.allocate_index = std::move(allocator);
}

void hold_device(net_device* dev, const char* holder)
{
    device_of(dev).holders.push_back(holder);
}

void release_device(net_device* dev, const char* holder)
{
    auto& holders = device_of(dev).holders;
    if (holders.empty())
        stop_for(dev, std::string("is released by ") + holder + ", but nobody holds it");
    const auto own = std::find_if(holders.rbegin(), holders.rend(), [holder](const char* each) {
        return each == holder || std::strcmp(each, holder) == 0;
    });
    // One that was booked under another name, as the registries' lookups are, is most likely the newest.
    holders.erase(std::next(own == holders.rend() ? holders.rbegin() : own).base());
}

size_t device_references(const net_device* dev)
{
    return device_of(dev).bare_references + device_of(dev).holders.size();
}

std::vector<std::string> leaked_device_references()
{
    std::vector<std::string> leaks;
    for (const net_device* dev : registry.allocated) {
        for (const char* holder : device_of(dev).holders)
            leaks.push_back(std::string(name_of(*dev)) + " held by " + holder);
    }
    std::sort(leaks.begin(), leaks.end());
    return leaks;
}

size_t live_devices()
{
    return registry.allocated.size();
}

int transmit(net_device* dev, sk_buff* skb)
{
    int result = error_network_down;
    if ((dev->flags & netdev_flag_up) != 0 && dev->netdev_ops && dev->netdev_ops->ndo_start_xmit) {
        skb->dev = dev;
        preempt_disable();
        result = netif_queue_stopped(dev) ? error_busy : dev->netdev_ops->ndo_start_xmit(skb, dev);
        preempt_enable();
    }
    if (result != 0)
        kfree_skb(skb);
    return result;
}

} // namespace sim

net_device* alloc_netdev(size_t priv_size, const char* name, void (*setup)(net_device*))
{
    void* priv = sim::heap_allocate("alloc_netdev", priv_size);
    if (!priv)
        return nullptr;
    auto* dev = new Device();
    dev->priv = std::memset(priv, 0, priv_size);
    std::string_view(name).copy(dev->name, netdev_name_size - 1);
    registry.allocated.insert(dev);
    setup(dev);
    return dev;
}

net_device* alloc_etherdev(size_t priv_size)
{
    return alloc_netdev(priv_size, "", ether_setup);
}

void free_netdev(net_device* dev)
{
    if (!registry.allocated.contains(dev))
        sim::stop("a device is freed twice");
    Device& device = device_of(dev);
    if (device.registered)
        stop_for(dev, "is freed while it is registered");
    const sim::Duration deadline = sim::now() + reference_patience;
    while (sim::device_references(dev) > 0) {
        if (sim::now() >= deadline)
            stop_for(dev, std::string("is freed while held by ") +
                              (device.holders.empty() ? "dev_hold" : device.holders.front()));
        msleep(1);
    }
    registry.allocated.erase(dev);
    sim::heap_free("alloc_netdev", dev->priv);
    delete &device;
}

void rtnl_lock()
{
    mutex_lock(&rtnl);
}

void rtnl_unlock()
{
    mutex_unlock(&rtnl);
}

int register_netdev(net_device* dev)
{
    rtnl_lock();
    const int result = register_netdevice(dev);
    rtnl_unlock();
    return result;
}

int register_netdevice(net_device* dev)
{
    check_rtnl("register_netdevice");
    Device& device = device_of(dev);
    if (device.registered)
        stop_for(dev, "is registered twice");
    const std::string_view name = name_of(*dev);
    if (name.empty() || name.size() == netdev_name_size || name.find_first_of("/ ") != std::string_view::npos)
        return error_invalid;
    if (registry.by_name.contains(name) || registry.by_index.contains(dev->ifindex))
        return error_exists;
    if (sim::allocation_fails("register_netdevice"))
        return error_no_memory;

    if (dev->ifindex == 0)
        dev->ifindex = new_index(*dev);
    registry.by_index[dev->ifindex] = &device;
    registry.by_name[name] = &device;
    device.next = nullptr;
    link_to(nullptr) = &device;
    device.registered = true;
    return 0;
}

void unregister_netdevice(net_device* dev)
{
    check_rtnl("unregister_netdevice");
    Device& device = device_of(dev);
    if (!device.registered)
        stop_for(dev, "is unregistered, but is not registered");
    dev_close(dev);
    if (registry.by_index.erase(dev->ifindex) + registry.by_name.erase(name_of(*dev)) != 2)
        stop_for(dev, "changed its name or index while it was registered");
    link_to(&device) = device.next;
    device.registered = false;
}

int dev_open(net_device* dev)
{
    check_rtnl("dev_open");
    if (!device_of(dev).registered)
        return error_no_device;
    if ((dev->flags & netdev_flag_up) != 0)
        return 0;
    if (const int error = call_if_present<&net_device_ops::ndo_validate_addr>(0, dev))
        return error;
    if (const int error = call_if_present<&net_device_ops::ndo_open>(0, dev))
        return error;
    dev->flags |= netdev_flag_up;
    return 0;
}

int dev_close(net_device* dev)
{
    check_rtnl("dev_close");
    if ((dev->flags & netdev_flag_up) != 0)
        call_if_present<&net_device_ops::ndo_stop>(0, dev);
    dev->flags &= ~netdev_flag_up;
    return 0;
}

int dev_set_mac_address(net_device* dev, const netdev_address* address)
{
    check_rtnl("dev_set_mac_address");
    if (address->family != dev->type)
        return error_invalid;
    return call_if_present<&net_device_ops::ndo_set_mac_address>(error_not_supported, dev, address);
}

void dev_hold(net_device* dev)
{
    ++device_of(dev).bare_references;
}

void dev_put(net_device* dev)
{
    if (device_of(dev).bare_references-- == 0)
        stop_for(dev, "is released by dev_put without a dev_hold");
}

net_device* first_net_device()
{
    return registry.first;
}

net_device* next_net_device(const net_device* dev)
{
    return device_of(dev).next;
}

void dev_base_read_lock()
{
    cpu::note_locked(&registry, device_list_lock);
}

void dev_base_read_unlock()
{
    cpu::note_unlocked(&registry, device_list_lock);
}

bool netif_carrier_ok(const net_device* dev)
{
    return device_of(dev).carrier;
}

void netif_carrier_on(net_device* dev)
{
    device_of(dev).carrier = true;
}

void netif_carrier_off(net_device* dev)
{
    device_of(dev).carrier = false;
}

bool netif_queue_stopped(const net_device* dev)
{
    return device_of(dev).queue_stopped;
}

void netif_start_queue(net_device* dev)
{
    device_of(dev).queue_stopped = false;
}

void netif_stop_queue(net_device* dev)
{
    device_of(dev).queue_stopped = true;
}

// The simulated stack keeps no backlog that would need rescheduling.
void netif_wake_queue(net_device* dev)
{
    netif_start_queue(dev);
}

void ether_setup(net_device* dev)
{
    dev->type = netdev_type_ether;
    dev->mtu = ether_default_mtu;
    dev->flags = netdev_flag_broadcast | netdev_flag_multicast;
}

int eth_mac_addr(net_device* dev, const netdev_address* address)
{
    if ((dev->flags & netdev_flag_up) != 0)
        return error_busy;
    if (!is_station_address(address->bytes))
        return error_bad_address;
    std::memcpy(dev->dev_addr, address->bytes, ether_address_size);
    return 0;
}

int eth_validate_addr(net_device* dev)
{
    return is_station_address(dev->dev_addr) ? 0 : error_bad_address;
}

int eth_change_mtu(net_device* dev, int mtu)
{
    if (mtu < ether_least_mtu || static_cast<u32>(mtu) > ether_default_mtu)
        return error_invalid;
    dev->mtu = static_cast<u32>(mtu);
    return 0;
}

u16 eth_type_trans(sk_buff* skb, net_device* dev)
{
    const u8* header = skb->data;
    skb->dev = dev;
    skb_reset_mac_header(skb);
    skb_pull(skb, ether_header_size);
    if (is_multicast(header))
        skb->pkt_type = is_filled_with(header, 0xff) ? packet_broadcast : packet_multicast;
    else if (std::memcmp(header, dev->dev_addr, ether_address_size) != 0)
        skb->pkt_type = packet_other_host;

    const u8* type = header + 2 * ether_address_size;
    const auto type_or_length = static_cast<u16>(type[0] << 8 | type[1]);
    return type_or_length >= least_ether_type ? type_or_length : protocol_802_2;
}

void netif_napi_add(net_device* dev, napi_struct* napi, int (*poll)(napi_struct*, int), int weight)
{
    *napi = {.poll = poll, .dev = dev, .weight = weight, .scheduled = true};
}

void napi_enable(napi_struct* napi)
{
    napi->scheduled = false;
}

void napi_schedule(napi_struct* napi)
{
    if (!napi->poll)
        sim::stop("a NAPI context is scheduled before it was added");
    if (napi->scheduled)
        return;
    napi->scheduled = true;
    run_poll(napi);
}

void napi_complete(napi_struct* napi)
{
    if (!napi->scheduled)
        sim::stop("a NAPI poll is completed twice");
    napi->scheduled = false;
}
