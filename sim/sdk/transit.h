// A frame's way through one chip. It is handed to the stages below in their order; each reads what the earlier ones
// decided.
//
// A drop does not cut the way short, since a later stage may still want a copy for the CPU. A stage that must not act
// on a dropped frame tests for it.
#pragma once

#include "sdk/l2.h"
#include "sim/kel/board.h"
#include "sim/sdk/port.h"
#include "sim/sdk/wire.h"

#include <bitset>
#include <optional>
#include <variant>

namespace sim {

using PortSet = std::bitset<ports_per_unit>;

// A frame's colour. Meters give it; a rule's colour mark keeps it for the meters of later stages.
enum class Colour { Green, Yellow, Red };

inline constexpr std::size_t mac_bytes = 6;
inline constexpr std::size_t ether_type_offset = 12;
inline constexpr std::size_t tag_bytes = 4;
inline constexpr u64 broadcast_address = 0xffff'ffff'ffff;

struct VlanTag {
    u16 vlan = 0;
    u8 priority = 0;
    bool cfi = false;
};

u16 read16(const Frame& frame, std::size_t offset);
// The tag behind the addresses, if it has this TPID.
std::optional<VlanTag> first_tag(const Frame& frame, u16 tpid = default_tpid);
Frame with_tag(Frame frame, VlanTag tag, u16 tpid = default_tpid);
Frame without_tag(Frame frame);

struct Flood {};
struct Trunk {
    int id = 0;
};
// A set of ports is a multicast entry's; like a flood, it leaves out the ingress port. A single port may be that one.
using Destination = std::variant<Flood, ModulePort, Trunk, PortSet>;

struct Transit {
    // Where the frame entered this chip, and where it entered the stack.
    int unit = 0;
    int port = 0;
    bool over_stack_link = false;
    ModulePort source{};
    std::optional<int> source_trunk{};

    // The chip carries a frame without its outer tag; `tag` is the one that it leaves with on a tagged port.
    Frame frame{};
    std::optional<VlanTag> arrived_with{};
    VlanTag tag{};

    // What the VLAN and address stages found out, for the ingress rules to match.
    bool vlan_exists = true;
    bool stp_forwarding = true;
    u32 vlan_class = 0;
    bool source_known = false; // the source was in the address table before this frame

    // The verdict so far.
    bool check_vlan = true; // false: a rule exempts the frame from the membership and spanning-tree checks
    bool dropped = false;
    bool may_learn = true;
    std::optional<bcm_l2_addr_t> to_learn{}; // unless an ingress rule forbids it
    std::optional<Destination> destination{};
    bool switch_to_cpu = true; // ordinary delivery, when the CPU port is among the exits
    u32 reason_word = 0;       // nonzero: the CPU gets a copy, even of a dropped frame
    bcm_rx_reasons_t reasons{};
    PortSet blocked{};                  // by rules
    std::optional<ModulePort> mirror{}; // gets a copy, even of a dropped frame
    std::optional<int> cpu_queue{};     // overrides the queue of the reasons
    Colour colour = Colour::Green;      // as the rules have marked it; frames arrive green

    void copy_to_cpu(u32 reason_bit, bcm_rx_reason_t reason)
    {
        reason_word |= reason_bit;
        reasons.add(reason);
    }
    u64 destination_mac() const;
    u64 source_mac() const;
    bool is_multicast() const { return (frame[0] & 1) != 0; }
};

// One copy of a frame on its way out of a port.
struct Egress {
    const Transit& transit;
    int port = 0;
    VlanTag tag{};
    bool tagged = false;
    bool dropped = false;
};

// Ingress stages. The CPU's own frames pass only the first and the last.
void assign_vlan(Transit& transit);            // vlan.cpp
void apply_vlan_stage_rules(Transit& transit); // field.cpp
void filter_ingress(Transit& transit);         // vlan.cpp: membership and spanning-tree state
void consult_l2_cache(Transit& transit);       // l2_stages.cpp
void look_up_source(Transit& transit);         // l2_stages.cpp
void apply_ingress_rules(Transit& transit);    // field.cpp
void learn_source(Transit& transit);           // l2_stages.cpp
void look_up_destination(Transit& transit);    // l2_stages.cpp: only if there is none yet; still none means a flood

// From the destination to the ports of this chip. The CPU port is among them for ordinary delivery.
PortSet flood_ports(const Transit& transit);                               // vlan.cpp
std::optional<int> trunk_of(int unit, int port);                           // trunk.cpp
std::optional<ModulePort> trunk_member(const Transit& transit, int trunk); // trunk.cpp
std::optional<int> port_towards(const Transit& transit, int module);       // stack.cpp

// A flood keeps one member of each trunk, and none of the trunk that it came from; trunk.cpp.
void prune_trunks(const Transit& transit, PortSet& exits);
// Egress masks and flood blocks; port_mask.cpp.
void apply_port_masks(const Transit& transit, PortSet& exits);

// Egress stages, for each of those ports. A frame for the CPU passes only the rules.
void filter_egress(Egress& egress);      // vlan.cpp: membership, spanning-tree state, tagged or not
void apply_egress_rules(Egress& egress); // field.cpp

// The queue of a frame for the CPU that no rule gave one; cpu_queue.cpp.
int cpu_queue_by_reason(const Transit& transit);

// For bcm_tx. The chip forwards a frame as its header says or, without one, as it would any frame.
Fate forward_from_cpu(int unit, const Frame& frame, const std::optional<StackHeader>& header);
// The frame goes out of these ports as it is, past every stage.
Fate send_directly(int unit, const PortSet& ports, const Frame& frame, const StackHeader& header);

} // namespace sim
