// KEL's interfaces: their kinds and indexes, and counted references to their network devices.
#pragma once

#include "kernel/netdevice.h"
#include "kernel/types.h"

// The stack member, counted from 1, that an interface index belongs to.
inline constexpr u32 KEL_IFINDEX_MEMBER_SHIFT = 16;
constexpr u32 kel_ifindex_member(u32 ifindex)
{
    return ((ifindex >> KEL_IFINDEX_MEMBER_SHIFT) & 0xf) + 1;
}

// Where a port sits: unit (stack member), slot and port.
struct kel_usp {
    u32 usp_unit;
    u32 slot;
    u32 port;
    u32 unused;
    u32 ulSplitNum; // 1..4 for a lane of a split 40G port, else 0
};

extern "C" {

// Both give the device with a reference, or null. KEL books each reference under `holder`.
net_device* net_dev_get_by_index(net* name_space, u32 ifindex, const char* holder);
net_device* net_dev_get_by_name(net* name_space, const char* name, const char* holder);
void _kel_dev_hold(net_device* dev, const char* holder);
void _kel_dev_put(net_device* dev, const char* holder);

// The interface index of the port with this name ("eth1101", "ten11491"); 0 for any other name.
u32 KEL_dev_new_index(const char* name);
// All zero for an index that is no port's.
void KEL_USPStructGetByIfindex(u32 ifindex, kel_usp* usp);

// The device under a sub-interface or VLAN interface. No reference is taken.
net_device* ifm_vlan_realdev_get(const net_device* dev);
int ifm_vlan_vid_get(const net_device* vlan_interface);
int kel_subif_vid_get(const net_device* subinterface);

// Powers the PHY of the out-of-band management port down (1) or up (0).
int genphy_shut(net_device* dev, int shut);
}
