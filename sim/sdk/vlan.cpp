// The VLAN table, and VLANs in a frame's way.
#include "sim/sdk/vlan.h"

#include "sim/sdk/vlan_classify.h"
#include "sim/sdk/vxlan.h"

#include <utility>

namespace sim {
namespace {

bool checks_membership(int unit, int port, u32 direction)
{
    return (vlan_state[unit].member_checks.get(port) & direction) != 0;
}

// A stack link carries a frame that is addressed to one port whatever its VLAN: only the ends of its way check it.
bool is_addressed(const Transit& transit)
{
    return transit.destination && std::holds_alternative<ModulePort>(*transit.destination);
}

// None if the bitmap names a port that the unit lacks.
std::optional<PortSet> port_set_of(int unit, const bcm_pbmp_t& bitmap)
{
    PortSet ports;
    for (int port = 0; port < BCM_PBMP_PORTS; port++) {
        if (!in_bitmap(bitmap, port))
            continue;
        if (!port_exists(unit, port))
            return std::nullopt;
        ports.set(port);
    }
    return ports;
}

bcm_pbmp_t bitmap_of(const PortSet& ports)
{
    static_assert(ports_per_unit <= 32);
    return {{static_cast<u32>(ports.to_ulong())}};
}

template<typename Use>
int with_vlan(int unit, u32 vlan, Use use)
{
    if (!is_vlan_id(vlan))
        return BCM_E_PARAM;
    VlanEntry* const entry = find_vlan(unit, vlan);
    if (!entry)
        return BCM_E_NOT_FOUND;
    use(*entry);
    return BCM_E_NONE;
}

template<typename Change>
int change_ports(int unit, u32 vlan, const bcm_pbmp_t& bitmap, Change change)
{
    const std::optional<PortSet> ports = port_set_of(unit, bitmap);
    return ports ? with_vlan(unit, vlan, [&](VlanEntry& entry) { change(entry, *ports); }) : BCM_E_PARAM;
}

bool looks_up(int unit, int port, int control)
{
    return vlan_state[unit].port_controls.get({port, control}) != 0;
}

// A frame without a VLAN takes one by its source MAC or IPv4 subnet where the port looks them up. Which of the two
// wins when both match is a guess: the precedence control is kept, not obeyed.
std::optional<VlanTag> classified_tag(const Transit& transit)
{
    constexpr std::size_t ip_source_offset = ether_type_offset + 2 + 12;
    constexpr u16 ether_type_ipv4 = 0x0800;
    const ClassifyState& tables = classify_state[transit.unit];
    const Frame& frame = transit.frame;
    const auto tag = [&](u32 vlan, int priority) {
        return VlanTag{static_cast<u16>(vlan), priority < 0 ? transit.tag.priority : static_cast<u8>(priority)};
    };
    if (looks_up(transit.unit, transit.port, BCM_VLAN_PORT_LOOKUP_MAC)) {
        for (const auto& [mac, vlan_priority] : tables.macs) {
            if (std::equal(mac.begin(), mac.end(), frame.begin() + mac_bytes))
                return tag(vlan_priority.first, vlan_priority.second);
        }
    }
    if (!looks_up(transit.unit, transit.port, BCM_VLAN_PORT_LOOKUP_SUBNET) || frame.size() < ip_source_offset + 4 ||
        read16(frame, ether_type_offset) != ether_type_ipv4)
        return std::nullopt;
    const u32 source = u32{read16(frame, ip_source_offset)} << 16 | read16(frame, ip_source_offset + 2);
    const bcm_vlan_ip_t* longest = nullptr;
    for (const auto& [key, subnet] : tables.subnets) {
        if ((source & subnet.mask) == (subnet.ip4 & subnet.mask) && (!longest || subnet.mask > longest->mask))
            longest = &subnet;
    }
    if (!longest)
        return std::nullopt;
    return tag(longest->vid, longest->prio);
}

} // namespace

void create_default_vlan(int unit)
{
    const PortSet all = *port_set_of(unit, soc_pbmp_all(unit));
    const PortSet untagged = *port_set_of(unit, soc_pbmp_ports(unit));
    vlan_state[unit].vlans.add(default_vlan, {.members = all, .untagged = untagged, .egress_members = all});
    // A guess, and the driver's reason to switch them off on every port that it starts: the lookups come up on.
    for (int port = 0; port < ports_per_unit; ++port) {
        if (!all.test(static_cast<std::size_t>(port)))
            continue;
        for (const int lookup : {BCM_VLAN_PORT_LOOKUP_MAC, BCM_VLAN_PORT_LOOKUP_SUBNET})
            vlan_state[unit].port_controls.set({port, lookup}, 1);
    }
}

void assign_vlan(Transit& transit)
{
    const PortSetup& port = port_setup(transit.unit, transit.port);
    transit.arrived_with = first_tag(transit.frame, port.tpid);
    if (transit.arrived_with) {
        transit.tag = *transit.arrived_with;
        transit.frame = without_tag(std::move(transit.frame));
    } else {
        transit.tag.priority = port.default_priority;
    }
    if (transit.tag.vlan != 0)
        return;
    if (const std::optional<VlanTag> classified = classified_tag(transit))
        transit.tag = *classified;
    else
        transit.tag.vlan = port.pvid;
}

void filter_ingress(Transit& transit)
{
    const VlanEntry* const vlan = find_vlan(transit.unit, transit.tag.vlan);
    const bcm_vlan_control_vlan_t control = vlan ? vlan->control : bcm_vlan_control_vlan_t{};
    const bcm_stp_state_t state = stp_state_of(transit.unit, transit.tag.vlan, transit.port);
    transit.vlan_exists = vlan != nullptr;
    transit.stp_forwarding = state == BCM_STP_FORWARD;
    transit.vlan_class = control.if_class;
    if (!vlan || (control.flags & BCM_VLAN_LEARN_DISABLE))
        transit.may_learn = false;
    if (!transit.check_vlan || (transit.over_stack_link && is_addressed(transit)))
        return;

    const bool admitted = vlan && (vlan->members[transit.port] ||
                                   !checks_membership(transit.unit, transit.port, BCM_PORT_VLAN_MEMBER_INGRESS));
    if (admitted && state == BCM_STP_FORWARD)
        return;
    transit.dropped = true;
    if (!admitted || state != BCM_STP_LEARN)
        transit.may_learn = false;
}

PortSet flood_ports(const Transit& transit)
{
    const VlanEntry* const vlan = find_vlan(transit.unit, transit.tag.vlan);
    if (!vlan)
        return {};
    const bool is_unknown_multicast = transit.is_multicast() && transit.destination_mac() != broadcast_address;
    return is_unknown_multicast ? vlan->members & ~PortSet(vlan->block.unknown_multicast.pbits[0]) : vlan->members;
}

void filter_egress(Egress& egress)
{
    const int unit = egress.transit.unit;
    if (is_stacking_port(unit, egress.port) && is_addressed(egress.transit))
        return;
    const VlanEntry* const vlan = find_vlan(unit, egress.tag.vlan);
    const bool admitted = vlan && (vlan->egress_members[egress.port] ||
                                   !checks_membership(unit, egress.port, BCM_PORT_VLAN_MEMBER_EGRESS));
    if (admitted && stp_state_of(unit, egress.tag.vlan, egress.port) == BCM_STP_FORWARD)
        egress.tagged = !vlan->untagged[egress.port];
    else
        egress.dropped = true;
}

} // namespace sim

using namespace sim;

int bcmx_vlan_create(u32 vlan)
{
    SDK_CALL_ALL(vlan);
    if (!is_vlan_id(vlan))
        return BCM_E_PARAM;
    return on_all_units_until_failure([&](int unit) {
        const int status = vlan_state[unit].vlans.add(vlan, {});
        return vlan == default_vlan && status == BCM_E_EXISTS ? BCM_E_NONE : status;
    });
}

int bcmx_vlan_destroy(u32 vlan)
{
    SDK_CALL_ALL(vlan);
    if (!is_vlan_id(vlan))
        return BCM_E_PARAM;
    return on_all_units_until_failure([&](int unit) { return vlan_state[unit].vlans.remove(vlan); });
}

int bcm_vlan_destroy_all(int unit)
{
    SDK_CALL(unit);
    vlan_state[unit].vlans.remove_if([](u32 vlan, const VlanEntry&) { return vlan != default_vlan; });
    return BCM_E_NONE;
}

int bcm_vlan_port_add(int unit, u32 vlan, bcm_pbmp_t ports, bcm_pbmp_t untagged)
{
    SDK_CALL(unit, vlan, ports.pbits[0], untagged.pbits[0]);
    return change_ports(unit, vlan, ports, [&](VlanEntry& entry, const PortSet& added) {
        entry.members |= added;
        entry.egress_members |= added;
        entry.untagged = (entry.untagged & ~added) | (added & PortSet(untagged.pbits[0]));
    });
}

int bcm_vlan_port_remove(int unit, u32 vlan, bcm_pbmp_t ports)
{
    SDK_CALL(unit, vlan, ports.pbits[0]);
    return change_ports(unit, vlan, ports, [](VlanEntry& entry, const PortSet& removed) {
        entry.members &= ~removed;
        entry.egress_members &= ~removed;
        entry.untagged &= ~removed;
    });
}

int bcm_vlan_port_get(int unit, u32 vlan, bcm_pbmp_t* members, bcm_pbmp_t* untagged)
{
    SDK_CALL(unit, vlan);
    return with_vlan(unit, vlan, [&](const VlanEntry& entry) {
        *members = bitmap_of(entry.members);
        *untagged = bitmap_of(entry.untagged);
    });
}

int bcm_vlan_table_port_add(int unit, u32 vlan, bcm_pbmp_t ports, int table)
{
    SDK_CALL(unit, vlan, ports.pbits[0], table);
    if (table != BCM_VLAN_TABLE_EGRESS)
        return BCM_E_PARAM;
    return change_ports(unit, vlan, ports,
                        [](VlanEntry& entry, const PortSet& added) { entry.egress_members |= added; });
}

int bcm_vlan_table_port_remove(int unit, u32 vlan, bcm_pbmp_t ports, int table)
{
    SDK_CALL(unit, vlan, ports.pbits[0], table);
    if (table != BCM_VLAN_TABLE_EGRESS)
        return BCM_E_PARAM;
    return change_ports(unit, vlan, ports,
                        [](VlanEntry& entry, const PortSet& removed) { entry.egress_members &= ~removed; });
}

int bcm_vlan_control_vlan_get(int unit, u32 vlan, bcm_vlan_control_vlan_t* control)
{
    SDK_CALL(unit, vlan);
    return with_vlan(unit, vlan, [&](const VlanEntry& entry) { *control = entry.control; });
}

int bcm_vlan_control_vlan_set(int unit, u32 vlan, bcm_vlan_control_vlan_t control)
{
    SDK_CALL(unit, vlan);
    return with_vlan(unit, vlan, [&](VlanEntry& entry) { entry.control = control; });
}

int bcm_vlan_control_vlan_selective_set(int unit, u32 vlan, u32 fields, const bcm_vlan_control_vlan_t* control)
{
    SDK_CALL(unit, vlan, fields, control->broadcast_group);
    if (fields != BCM_VLAN_CONTROL_FLOOD_GROUPS)
        return BCM_E_PARAM;
    return with_vlan(unit, vlan, [&](VlanEntry& entry) {
        entry.control.broadcast_group = control->broadcast_group;
        entry.control.unknown_multicast_group = control->unknown_multicast_group;
        entry.control.unknown_unicast_group = control->unknown_unicast_group;
    });
}

int bcmx_vlan_control_vlan_get(u32 vlan, bcm_vlan_control_vlan_t* control)
{
    SDK_CALL_ALL(vlan);
    return with_vlan(0, vlan, [&](const VlanEntry& entry) { *control = entry.control; });
}

int bcmx_vlan_control_vlan_set(u32 vlan, bcm_vlan_control_vlan_t control)
{
    SDK_CALL_ALL(vlan);
    return on_all_units_until_failure(
        [&](int unit) { return with_vlan(unit, vlan, [&](VlanEntry& entry) { entry.control = control; }); });
}

int bcm_vlan_mcast_flood_set(int unit, u32 vlan, int mode)
{
    SDK_CALL(unit, vlan, mode);
    if (mode != BCM_VLAN_MCAST_FLOOD_UNKNOWN && mode != BCM_VLAN_MCAST_FLOOD_NONE)
        return BCM_E_PARAM;
    return with_vlan(unit, vlan, [&](VlanEntry& entry) { entry.mcast_flood_mode = mode; });
}

int bcm_vlan_block_get(int unit, u32 vlan, bcm_vlan_block_t* block)
{
    SDK_CALL(unit, vlan);
    return with_vlan(unit, vlan, [&](const VlanEntry& entry) { *block = entry.block; });
}

int bcm_vlan_block_set(int unit, u32 vlan, const bcm_vlan_block_t* block)
{
    SDK_CALL(unit, vlan, block->unknown_multicast.pbits[0]);
    if (!port_set_of(unit, block->unknown_multicast))
        return BCM_E_PARAM;
    return with_vlan(unit, vlan, [&](VlanEntry& entry) { entry.block = *block; });
}

int bcm_vlan_control_port_set(int unit, int port, int control, int value)
{
    SDK_PORT_CALL(unit, port, control, value);
    vlan_state[unit].port_controls.set({port, control}, value);
    return BCM_E_NONE;
}

int bcm_port_discard_set(int unit, int port, int mode)
{
    constexpr int last_mode = 3;
    SDK_PORT_CALL(unit, port, mode);
    if (mode < 0 || mode > last_mode)
        return BCM_E_PARAM;
    vlan_state[unit].discard_modes.set(port, mode);
    return BCM_E_NONE;
}

int bcmx_vlan_control_port_set(bcm_gport_t lport, int control, int value)
{
    SDK_LPORT_CALL(at, lport, control, value);
    vlan_state[at.unit].port_controls.set({at.port, control}, value);
    return BCM_E_NONE;
}

int bcm_port_vlan_member_set(int unit, int port, u32 flags)
{
    constexpr u32 checks = BCM_PORT_VLAN_MEMBER_INGRESS | BCM_PORT_VLAN_MEMBER_EGRESS;
    if (VxlanPort* const virtual_port = find_vxlan_port(unit, port)) {
        SDK_CALL(unit, port, flags);
        if (flags & ~(checks | BCM_PORT_VLAN_MEMBER_VIRTUAL))
            return BCM_E_PARAM;
        virtual_port->member_checks = flags;
        return BCM_E_NONE;
    }
    SDK_PORT_CALL(unit, port, flags);
    if (flags & ~checks)
        return BCM_E_PARAM;
    vlan_state[unit].member_checks.set(port, flags);
    return BCM_E_NONE;
}
