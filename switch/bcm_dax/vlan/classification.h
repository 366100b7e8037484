// Which VLAN a frame without an outer tag is put in, and which frames a port takes. Other features get this through
// vlan.h.
#pragma once

#include "common/device.h"

namespace dax {

// The entries live in the chips only. Their deletes read just the key.

struct ProtocolVlanRequest {
    u32 vlan;
    u32 ether_type;
    u32 ifindex;
};
static_assert(sizeof(ProtocolVlanRequest) == 12);

struct MacVlanRequest {
    u32 vlan;
    s32 priority;
    MacAddress source;
};
static_assert(offsetof(MacVlanRequest, source) == 8);

struct SubnetVlanRequest {
    static constexpr u32 ipv4 = 1;

    u32 vlan;
    s32 priority;
    u32 address_type;
    u32 address;
    std::array<u32, 4> unused{};
    u32 mask;
};
static_assert(offsetof(SubnetVlanRequest, address) == 12 && offsetof(SubnetVlanRequest, mask) == 32);

int bcm_dax_vlan_protocol_set(const ProtocolVlanRequest* request);
int bcm_dax_vlan_protocol_del(const ProtocolVlanRequest* request);
int bcm_dax_vlan_mac_set(const MacVlanRequest* request);
int bcm_dax_vlan_mac_del(const MacVlanRequest* request);
int bcm_dax_vlan_ip_set(const SubnetVlanRequest* request);
int bcm_dax_vlan_ip_del(const SubnetVlanRequest* request);

enum class AcceptedFrames : u32 { All = 1, Untagged = 2, Tagged = 3 };

int bcm_dax_port_reject_frame_set(const net_device& dev, AcceptedFrames accepted);

// These keep their value in the device record, which they need, and do nothing for a value that is there already.
// A `state` is kel_enabled or, for off, anything else.
int bcm_dax_vlan_mac_enable(net_device& dev, dev_priv_t& port, u32 state);
int bcm_dax_vlan_ip_enable(net_device& dev, dev_priv_t& port, u32 state);
int bcm_dax_vlan_precedence_set(net_device& dev, dev_priv_t& port, u32 state);
int bcm_dax_port_infilter_set(net_device& dev, dev_priv_t& port, u32 state);
int bcm_dax_port_tpid_set(net_device& dev, dev_priv_t& port, u32 tpid);
int bcm_dax_port_inner_tpid_set(net_device& dev, dev_priv_t& port, u32 tpid);

} // namespace dax
