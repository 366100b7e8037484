// The VLAN translation tables of the simulated chips. No frame runs through them.
#pragma once

#include "sdk/vlan_translate.h"
#include "sim/sdk/port.h"

#include <optional>

namespace sim {

struct TranslateKey {
    int port; // a gport at ingress, a port class or virtual port at egress
    int type; // at ingress
    u16 outer_vlan;
    u16 inner_vlan;

    auto operator<=>(const TranslateKey&) const = default;
};

struct TranslateState {
    Table<TranslateKey, bcm_vlan_action_set_t> ingress{"ingress translation", 8192};
    Table<TranslateKey, bcm_vlan_action_set_t> egress{"egress translation", 8192};
    Settings<PortControl, int> port_config{"port configuration"};
    Settings<int, std::optional<int>> egress_classes{"egress class"}; // by port; none: its own number
};
inline PerUnit<TranslateState> translate_state;

} // namespace sim
