// What the tests of QinQ and VLAN translation share.
#pragma once

#include "sim/sdk/vlan.h"
#include "sim/sdk/vlan_classify.h"
#include "sim/sdk/vlan_translate.h"
#include "tests/support/groups.h"
#include "tests/support/macs.h"
#include "tests/support/rules.h"
#include "tests/support/stacked_switch.h"

namespace dax::test {

using Actions = bcm_vlan_action_set_t;
using testing::Pair;

inline constexpr auto add = bcmVlanActionAdd;
inline constexpr auto replace = bcmVlanActionReplace;
inline constexpr auto strip = bcmVlanActionDelete;

// A request's key types stay after its delete.
inline const Leftovers key_types_stay = {{"port configuration"}};

inline VlanList with_extra_bit(VlanList vlans = {})
{
    KEL_BitLSet(vlans.bits, VlanList::last_vlan);
    return vlans;
}

inline std::pair<int, int> key_types(std::string_view port)
{
    const auto& config = sim::translate_state[chip_port(port).unit].port_config;
    return {config.get({chip_port(port).port, 10}), config.get({chip_port(port).port, 12})};
}

inline int vlan_control(std::string_view port, int control)
{
    return sim::vlan_state[chip_port(port).unit].port_controls.get({chip_port(port).port, control});
}

inline std::optional<Actions> egress_entry(std::string_view name, u16 svlan, u16 cvlan)
{
    const dev_priv_t& owner = record_of(name);
    const int port_class = is_group(device(name)) ? static_cast<int>(owner.group.tgid) + 30 : owner.swi_port;
    const Actions* const found = sim::translate_state[owner.swi_unit].egress.find({port_class, 0, svlan, cvlan});
    return found ? std::optional(*found) : std::nullopt;
}

} // namespace dax::test
