// The tag settings of the simulated ports, and the protocol, MAC and subnet VLAN tables. Frames obey the PVID, the
// outer TPID, the ingress filter and, where the port looks them up, the MAC and subnet VLANs; the rest is kept for
// reading back.
#pragma once

#include "sdk/vlan_classify.h"
#include "sim/sdk/port.h"

#include <optional>

namespace sim {

struct ForcedVlan {
    u32 vlan;
    u32 flags;

    bool operator==(const ForcedVlan&) const = default;
};

struct PortTags {
    int dtag_mode = BCM_PORT_DTAG_OFF;
    u16 inner_tpid = default_tpid;
    std::optional<ForcedVlan> forced{};
    std::optional<bcm_vlan_action_set_t> default_action{};

    bool operator==(const PortTags&) const = default;
};

struct ClassifyState {
    Settings<int, PortTags> ports{"port tags"};
    Table<std::pair<int, u16>, bcm_vlan_action_set_t> protocols{"protocol VLAN", 512}; // by port and EtherType
    Table<bcm_mac_t, std::pair<u32, int>> macs{"MAC VLAN", 1024};                      // VLAN and priority
    Table<std::pair<u32, u32>, bcm_vlan_ip_t> subnets{"subnet VLAN", 256};             // by address and mask
};
inline PerUnit<ClassifyState> classify_state;

inline const PortTags& port_tags(ChipPort at)
{
    return classify_state.at(at.unit).ports.get(at.port);
}

} // namespace sim
