// The simulated field processor as tests see it.
//
//     EXPECT_EQ(sim::installed_rules(0).size(), before + 1);
//     const auto arp = sim::rules_matching(0, sim::Field::EtherType, 0x0806);
//     EXPECT_TRUE(arp.at(0).has(sim::Action::CopyToCpu));
//
// In a ChipSnapshot its tables are "field group", "field entry", "field range", "user field", "field counter" and
// "policer".
#pragma once

#include "sdk/field.h"
#include "sdk/policer.h"

#include <array>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace sim {

using Action = bcm_field_action_t;

enum class Stage { Vlan, Ingress, Egress };

// A MAC address is a 48-bit number, an IPv6 address two halves, InPorts a bit for each port, and SrcPort and DstPort
// are module-port gports. IpProtocol is also the IPv6 next header, and DSCP the whole TOS or traffic-class byte.
// clang-format off
#define SIM_FIELDS(X) \
    X(InPorts) X(InPort) X(OutPort) X(SrcTrunk) X(SrcPort) X(DstPort) X(SrcModPortGport) X(SrcModuleGport) X(HiGig) \
    X(DstMac) X(SrcMac) X(OuterVlanId) X(OuterVlanPri) X(InnerVlanId) X(InnerVlanPri) X(VlanFormat) X(EtherType) \
    X(IngressStpState) X(L2SrcHit) X(PacketRes) X(ForwardingVlanValid) X(Drop) \
    X(InterfaceClassL2) X(InterfaceClassPort) X(DstClassField) X(VxlanNetworkId) \
    X(DSCP) X(Ttl) X(IpProtocol) X(SrcIp) X(DstIp) X(IpFrag) X(Ip6FlowLabel) X(ExtensionHeaderType) \
    X(SrcIp6High) X(SrcIp6Low) X(DstIp6High) X(DstIp6Low) X(L4SrcPort) X(L4DstPort) X(TcpControl)
// clang-format on

enum class Field {
#define SIM_FIELD(name) name,
    SIM_FIELDS(SIM_FIELD)
#undef SIM_FIELD
        Count
};

struct FieldMatch {
    u64 data = 0;
    u64 mask = 0;
    bool operator==(const FieldMatch&) const = default;
};

struct UserMatch {
    std::vector<u8> data;
    std::vector<u8> mask;
    bool operator==(const UserMatch&) const = default;
};

// A port bitmap or a MAC address is the first, written as in a Field.
struct ActionParameters {
    u64 first = 0;
    u64 second = 0;
    bool operator==(const ActionParameters&) const = default;
};

struct RangeCheck {
    u32 flags = 0;
    u32 lower = 0;
    u32 upper = 0;
    bool operator==(const RangeCheck&) const = default;
};

// What an entry matches and does.
struct RuleBody {
    int priority = 0;
    std::map<Field, FieldMatch> matches;
    std::map<int, bool> ranges;         // by range id: inverted or not
    std::map<int, UserMatch> user_data; // by user field id
    std::map<Action, ActionParameters> actions;
    int counter = 0;
    std::array<int, 2> policers{}; // by level

    bool has(Field field) const { return matches.contains(field); }
    bool has(Action action) const { return actions.contains(action); }
    std::optional<u64> value(Field field) const;
    std::optional<u64> parameter(Action action) const; // the first
    std::set<int> in_ports() const;
    bool operator==(const RuleBody&) const = default;
};

struct Rule : RuleBody {
    int entry = 0;
    int group = 0;
    int group_priority = 0;
    Stage stage = Stage::Ingress;
    bool enabled = true;
};

// The entries that are in the chip, oldest first.
std::vector<Rule> installed_rules(int unit);
std::vector<Rule> rules_matching(int unit, Field field, u64 data);
std::vector<Rule> rules_with(int unit, Action action);

// These stop the simulator for an id that names nothing.
bcm_policer_config_t policer_config(int unit, int policer);
RangeCheck range_check(int unit, int range);
bcm_field_data_qualifier_t user_field(int unit, int id);

// What a test may change about the chips. It holds for every group.
struct FieldHardware {
    int entries_per_group = 2048;
    int slices_per_entry = 1;
    bool has_vlan_stage = true;
};
inline FieldHardware field_hardware;

} // namespace sim
