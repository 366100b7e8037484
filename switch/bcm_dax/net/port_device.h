// What the constructors of port, HiGig and CPU devices share.
#pragma once

#include "bcm_dax/core/core.h"
#include "common/device.h"
#include "common/memory.h"

namespace dax {

extern const net_device_ops eth_netdev_ops;
extern const net_device_ops eth_remote_netdev_ops;

// A device that is freed again unless it gets registered and released.
using NewDevice = Owned<net_device, free_netdev>;

// An Ethernet device of the given kind, with a record that is empty but for its header.
NewDevice allocate_device(u32 ifflags, const net_device_ops& operations, const MacAddress& address);

// A row of a slot's port table, as a port of some stack member.
struct PortPlace {
    u32 member;
    u32 slot;
    u32 row;
    const PortDesc& desc;
};

// The Linux name of the port, which KEL turns into its interface index.
void format_short_name(std::span<char> name, const PortPlace& place);

bool is_channel_port(const PortDesc& desc);

// The last SNMP port number handed out. Ports that a board leaves out use their numbers up too.
extern u32 snmp_port_counter;

} // namespace dax
