/*
 * Makes and destroys the devices that belong to KEL itself, and packs member, slot, port and lane
 * into interface indexes. create_interface does the common work: it registers the device and notes
 * its parent and VLAN in `interfaces`, where the VLAN getters look them up. Subinterfaces also
 * fill a table that the parent device points to. The first valid port name given to
 * KEL_dev_new_index settles the local member, and with it the indexes of devices numbered later.
 */
#include "sim/kel/interface.h"

#include "sim/base/faults.h"
#include "sim/base/stop.h"
#include "sim/kernel/network.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace sim {

namespace {

// An interface index: the type in the top byte, the stack member less one in bits 16..19, and a number below. A port's
// number is its lane, slot and panel port.
constexpr u32 type_mask = 0xff000000;
constexpr u32 type_port = 0x01000000;
constexpr u32 type_other = 0x02000000;
constexpr u32 max_members = 16;
constexpr u32 lane_shift = 12;
constexpr u32 slot_shift = 8;
constexpr u32 vlan_count = 4095;

// A stack member's first devices are its own ports, so the first index asked for tells KEL which member it runs on.
u32 local_member = 0;

// Member 2 gives 1 in the member bits. Member 0 would wrap round and set the bits above the field
// too.
u32 member_bits(u32 member)
{
    return (member - 1) << KEL_IFINDEX_MEMBER_SHIFT;
}

u32 next_ifindex(const net_device&)
{
    static u32 number = 0;
    // Until a port has been named, devices count as member 1's. One counter serves all callers, so
    // the first device of a run on member 2 gets 0x02010001.
    return type_other | member_bits(std::max(local_member, 1U)) | ++number;
}

struct Interface {
    net_device* parent = nullptr;
    u32 vlan = 0;
};

std::map<const net_device*, Interface> interfaces;
std::map<u32, std::vector<u32>> subinterface_tables; // by the parent's index
bool management_phy_shut = false;

const net_device_ops no_operations = {};

net_device& create_interface(const std::string& name, u32 ifflags, Interface interface = {})
{
    net_device* const dev = alloc_netdev(0, name.c_str(), ether_setup);
    if (!dev)
        stop("no memory for " + name);
    dev->ifflags = ifflags;
    dev->netdev_ops = &no_operations;
    dev->ifindex = next_ifindex(*dev);
    if (register_netdev(dev) != 0)
        stop("cannot register " + name);
    interfaces[dev] = interface;
    return *dev;
}

Interface interface_of(const net_device* dev)
{
    const auto found = interfaces.find(dev);
    return found != interfaces.end() ? found->second : Interface{};
}

} // namespace

u32 port_ifindex(u32 member, u32 slot, u32 port, u32 lane)
{
    // Member 2, slot 1, port 49 and lane 3 give 0x01013131. Nothing is masked here, so the
    // arguments must fit their fields.
    return type_port | member_bits(member) | lane << lane_shift | slot << slot_shift | port;
}

net_device& create_vlan_interface(u32 vlan, net_device* real_device)
{
    return create_interface("vlan" + std::to_string(vlan), IFF_KIND_VLANIF, {real_device, vlan});
}

net_device& create_subinterface(net_device& parent, u32 first_vlan, u32 last_vlan, u32 kind)
{
    net_device& dev = create_interface(parent.name + ("." + std::to_string(first_vlan)), kind, {&parent, first_vlan});
    dev.subif_first_vlan = first_vlan;
    dev.subif_last_vlan = last_vlan;
    std::vector<u32>& table = subinterface_tables[parent.ifindex];
    table.resize(vlan_count);
    // VLAN 1 is entry 0, so VLAN 100 goes to entry 99. Where ranges overlap, the later
    // subinterface takes the entry over. VLAN 0 would wrap and make at() throw.
    for (u32 vlan = first_vlan; vlan <= last_vlan; ++vlan)
        table.at(vlan - 1) = dev.ifindex;
    // The device keeps a bare pointer into the vector. It stays valid because the table keeps its
    // size after the first call and map entries do not move.
    parent.subif_table = table.data();
    parent.subif_table_used = 1;
    return dev;
}

net_device& create_management_port()
{
    static const net_device_ops operations = {.ndo_set_mac_address = eth_mac_addr};
    net_device& dev = create_interface("ob0", 0);
    dev.netdev_ops = &operations;
    return dev;
}

bool management_phy_is_shut()
{
    return management_phy_shut;
}

void destroy_interface(net_device& dev)
{
    // Clears the index first, so that no parent's table still leads to a device that is gone. An
    // entry taken over from another subinterface becomes 0 and does not go back to it.
    for (auto& [parent, table] : subinterface_tables)
        std::replace(table.begin(), table.end(), dev.ifindex, 0U);
    interfaces.erase(&dev);
    rtnl_lock();
    unregister_netdevice(&dev);
    rtnl_unlock();
    free_netdev(&dev);
}

} // namespace sim

net_device* net_dev_get_by_index(net*, u32 ifindex, const char* holder)
{
    net_device* const dev = sim::find_device(ifindex);
    if (dev)
        sim::hold_device(dev, holder);
    return dev;
}

net_device* net_dev_get_by_name(net*, const char* name, const char* holder)
{
    net_device* const dev = sim::find_device(name);
    if (dev)
        sim::hold_device(dev, holder);
    return dev;
}

void _kel_dev_hold(net_device* dev, const char* holder)
{
    sim::hold_device(dev, holder);
}

void _kel_dev_put(net_device* dev, const char* holder)
{
    sim::release_device(dev, holder);
}

u32 KEL_dev_new_index(const char* name)
{
    u32 number = 0;
    u32 lane = 0;
    // "ten11493" is 1149 with lane 3, and "eth1101" is member 1, slot 1, port 1. At most nine
    // digits are read, so the number fits.
    if (std::sscanf(name, "ten%9u", &number) == 1) {
        lane = number % 10;
        number /= 10;
    } else if (std::sscanf(name, "eth%9u", &number) != 1) {
        return 0;
    }
    const u32 member = number / 1000;
    if (member < 1 || member > sim::max_members)
        return 0;
    // The first valid name decides. Later names of other members get indexes of their own but do
    // not change this.
    if (sim::local_member == 0) {
        sim::local_member = member;
        sim::set_ifindex_allocator(sim::next_ifindex);
    }
    return sim::port_ifindex(member, number / 100 % 10, number % 100, lane);
}

void KEL_USPStructGetByIfindex(u32 ifindex, kel_usp* usp)
{
    *usp = {};
    // Undoes port_ifindex: 0x01013131 gives slot 1, port 49 and lane 3. For an index of another
    // type the record stays zero.
    if ((ifindex & sim::type_mask) == sim::type_port) {
        usp->usp_unit = kel_ifindex_member(ifindex);
        usp->slot = ifindex >> sim::slot_shift & 0xf;
        usp->port = ifindex & 0xff;
        usp->ulSplitNum = ifindex >> sim::lane_shift & 0xf;
    }
}

net_device* ifm_vlan_realdev_get(const net_device* dev)
{
    return sim::interface_of(dev).parent;
}

int ifm_vlan_vid_get(const net_device* vlan_interface)
{
    return static_cast<int>(sim::interface_of(vlan_interface).vlan);
}

int kel_subif_vid_get(const net_device* subinterface)
{
    return static_cast<int>(sim::interface_of(subinterface).vlan);
}

int genphy_shut(net_device* dev, int shut)
{
    if (const int refusal = sim::enter_call(__func__, sim::any_unit, {dev->ifindex, shut}))
        return refusal;
    sim::management_phy_shut = shut != 0;
    return 0;
}
