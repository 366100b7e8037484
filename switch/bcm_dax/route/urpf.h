// Unicast reverse-path forwarding: the chips drop routed packets whose source they could not route back to. Other
// features get this through route.h.
#pragma once

#include "kernel/netdevice.h"

namespace dax {

struct UrpfModeRequest {
    u32 ifindex;
    u32 EnableStatus; // the chip's own mode; 0: off
    u32 DefaultRoute; // 1: a default route will do as the way back
};
static_assert(sizeof(UrpfModeRequest) == 12);

// For a routed port, a sub-interface or a VLAN interface. Also passes on the SDK's result of reading a VLAN's members.
int bcm_dax_port_urpf_mode_set(const net_device& dev, const UrpfModeRequest& request);

// Gives a port that has joined a VLAN the uRPF settings of that VLAN, or takes them from one that has left.
int bcm_dax_urpf_vlan_memeber_change_notify(int unit, u32 vlan, int port, bool added);

} // namespace dax
