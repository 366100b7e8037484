// Addresses in a frame's way: the L2 cache, learning and the lookup.
#include "sim/sdk/l2.h"
#include "sim/sdk/multicast.h"
#include "sim/sdk/switch.h"
#include "sim/sdk/transit.h"

#include <algorithm>

namespace sim {
namespace {

bcm_mac_t mac_at(const Frame& frame, std::size_t offset)
{
    bcm_mac_t mac;
    std::copy_n(frame.begin() + static_cast<std::ptrdiff_t>(offset), mac.size(), mac.begin());
    return mac;
}

bool matches(const bcm_l2_cache_addr_t& pattern, const Transit& transit)
{
    for (std::size_t i = 0; i < mac_bytes; ++i) {
        if ((transit.frame[i] ^ pattern.mac[i]) & pattern.mac_mask[i])
            return false;
    }
    return ((transit.tag.vlan ^ pattern.vlan) & pattern.vlan_mask) == 0;
}

PortSet ports_of_group(int unit, bcm_multicast_t id)
{
    PortSet ports;
    if (const MulticastGroup* group = multicast_state[unit].groups.find(id)) {
        for (const MulticastEgress& egress : group->egresses)
            ports.set(bcm_gport_port(egress.port));
    }
    return ports;
}

ModulePort own_cpu(const Transit& transit)
{
    return {soc(transit.unit).module_id, cpu_port};
}

// The entry that would lead back to where the frame came from.
bcm_l2_addr_t source_entry(const Transit& transit)
{
    bcm_l2_addr_t entry{.flags = BCM_L2_HIT, .mac = mac_at(transit.frame, mac_bytes), .vid = transit.tag.vlan};
    if (transit.source_trunk) {
        entry.flags |= BCM_L2_TRUNK_MEMBER | (transit.over_stack_link ? BCM_L2_REMOTE_TRUNK : 0);
        entry.tgid = *transit.source_trunk;
    } else {
        entry.flags |= transit.over_stack_link ? 0 : BCM_L2_LEARNT_HERE;
        entry.modid = transit.source.module;
        entry.port = transit.source.port;
    }
    return entry;
}

template<typename Predicate>
bool is_reached(const bcm_l2_learn_limit_t& limit, const L2State& state, Predicate counts)
{
    return limit.flags != 0 && std::count_if(state.addresses.begin(), state.addresses.end(), [&](const auto& keyed) {
                                   return !(keyed.second.flags & BCM_L2_STATIC) && counts(keyed.second);
                               }) >= limit.limit;
}

// The limit that forbids one more entry. A station that moves takes no more room in its VLAN.
const bcm_l2_learn_limit_t* limit_reached(const Transit& transit, const bcm_l2_addr_t& source)
{
    const L2State& state = l2_state[transit.unit];
    const bcm_l2_learn_limit_t& of_port = state.port_limits.get(transit.port);
    if (is_reached(of_port, state, [&](const auto& entry) { return same_destination(entry, source); }))
        return &of_port;
    const bcm_l2_learn_limit_t& of_vlan = state.vlan_limits.get(source.vid);
    if (!transit.source_known && is_reached(of_vlan, state, [&](const auto& entry) { return entry.vid == source.vid; }))
        return &of_vlan;
    return nullptr;
}

// Does what the port's control for new or for moved stations says.
void obey_port(Transit& transit, int control, bcm_l2_addr_t source)
{
    const auto mode = static_cast<u32>(port_state[transit.unit].controls.get({transit.port, control}));
    if (mode & BCM_PORT_LEARN_TO_CPU)
        transit.copy_to_cpu(BCM_RX_L2_COPY, BCM_RX_REASON_L2_TO_CPU);
    if (!(mode & BCM_PORT_LEARN_FORWARD))
        transit.dropped = true;
    if (!(mode & BCM_PORT_LEARN_ADDRESS))
        return;
    if (const bcm_l2_learn_limit_t* limit = limit_reached(transit, source)) {
        transit.dropped = transit.dropped || (limit->flags & BCM_L2_LIMIT_DROP);
        return;
    }
    source.flags |= mode & BCM_PORT_LEARN_PENDING ? BCM_L2_PENDING : 0;
    transit.to_learn = source;
}

void note_move(Transit& transit, const bcm_l2_addr_t& known, const bcm_l2_addr_t& source)
{
    const bool is_static = known.flags & BCM_L2_STATIC;
    if (transit.over_stack_link) {
        if (!is_static)
            transit.to_learn = source;
        return;
    }
    if (switch_control(transit.unit, transit.port, is_static ? bcmSwitchL2StaticMoveToCpu : bcmSwitchL2MoveToCpu))
        transit.copy_to_cpu(BCM_RX_STATION_MOVE, BCM_RX_REASON_STATION_MOVE);
    if (!is_static)
        obey_port(transit, bcmPortControlL2Move, source);
}

} // namespace

void consult_l2_cache(Transit& transit)
{
    const auto& cache = l2_state[transit.unit].cache;
    const auto hit =
        std::find_if(cache.begin(), cache.end(), [&](const auto& e) { return matches(e.second, transit); });
    if (hit == cache.end() || transit.destination)
        return;

    const bcm_l2_cache_addr_t& entry = hit->second;
    if (entry.flags & BCM_L2_CACHE_NO_LEARNING)
        transit.may_learn = false;
    if (entry.flags & BCM_L2_CACHE_PROTOCOL_FRAME)
        transit.reasons.add(BCM_RX_REASON_BPDU);
    if (entry.flags & BCM_L2_CACHE_COPY_TO_CPU)
        transit.copy_to_cpu(BCM_RX_L2_COPY, BCM_RX_REASON_L2_TO_CPU);

    if (entry.flags & BCM_L2_CACHE_DISCARD)
        transit.dropped = true;
    else if (entry.flags & BCM_L2_CACHE_MULTICAST)
        transit.destination = ports_of_group(transit.unit, entry.group);
    else if (entry.flags & BCM_L2_CACHE_COPY_TO_CPU)
        transit.destination = own_cpu(transit);
}

// A stack link keeps known stations alive and up to date, but teaches no new ones: that is the driver's work.
void look_up_source(Transit& transit)
{
    const bcm_l2_addr_t source = source_entry(transit);
    bcm_l2_addr_t* const known = find_address(transit.unit, source.mac, source.vid);
    transit.source_known = known != nullptr;
    if (known && (known->flags & BCM_L2_DISCARD_SOURCE)) {
        transit.dropped = true;
    } else if (known && same_destination(*known, source)) {
        known->flags |= BCM_L2_HIT;
        transit.dropped = transit.dropped || (known->flags & BCM_L2_PENDING);
    } else if (!transit.may_learn || (source.mac[0] & 1)) {
        return;
    } else if (known) {
        note_move(transit, *known, source);
    } else if (!transit.over_stack_link) {
        obey_port(transit, bcmPortControlL2Learn, source);
    }
}

void learn_source(Transit& transit)
{
    if (transit.to_learn && transit.may_learn && l2_state[transit.unit].freezes == 0)
        store_address(transit.unit, *transit.to_learn);
}

void look_up_destination(Transit& transit)
{
    const bcm_l2_addr_t* const entry = find_address(transit.unit, mac_at(transit.frame, 0), transit.tag.vlan);
    if (!entry || (entry->flags & BCM_L2_PENDING))
        return;
    if ((entry->flags & BCM_L2_DISCARD_DESTINATION) || same_destination(*entry, source_entry(transit)))
        transit.destination = PortSet{};
    else if (entry->flags & BCM_L2_TRUNK_MEMBER)
        transit.destination = Trunk{entry->tgid};
    else if (entry->modid == 0 && entry->port == cpu_port)
        transit.destination = own_cpu(transit);
    else
        transit.destination = ModulePort{entry->modid, entry->port};
}

} // namespace sim
