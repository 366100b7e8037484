// Takes a frame through the stages of transit.h and on over every link inside the box, until all its copies have left
// or are dropped.
#include "sim/sdk/cosq.h"
#include "sim/sdk/transit.h"

#include <algorithm>
#include <deque>
#include <utility>

namespace sim {
namespace {

using IngressStage = void (*)(Transit&);
constexpr IngressStage ingress_stages[] = {apply_vlan_stage_rules, filter_ingress,      consult_l2_cache,
                                           look_up_source,         apply_ingress_rules, learn_source};

// Ports in loopback can keep a flood circling for ever, as they do on a real chip.
constexpr int max_passes_per_frame = 256;

struct Arrival {
    ChipPort at;
    Frame frame;
    std::optional<StackHeader> header;
};

Frame padded(Frame frame)
{
    frame.resize(std::max(frame.size(), min_frame_bytes));
    return frame;
}

bool is_lost(ChipPort from)
{
    u32& to_lose = port_state.at(from.unit).frames_to_lose[from.port];
    return to_lose > 0 && to_lose-- > 0;
}

Transit begin_transit(Arrival arrival)
{
    const auto [unit, port] = arrival.at;
    Transit transit{.unit = unit, .port = port, .frame = padded(std::move(arrival.frame))};
    transit.source = {soc(unit).module_id, port};
    transit.source_trunk = trunk_of(unit, port);
    assign_vlan(transit);
    if (!arrival.header)
        return transit;

    // The chip that the frame entered first has decided its VLAN and its way.
    const StackHeader& header = *arrival.header;
    transit.over_stack_link = port != cpu_port;
    transit.source = header.source;
    transit.source_trunk = header.source_trunk;
    transit.tag.vlan = header.vlan;
    transit.tag.priority = header.priority;
    if (header.opcode == BCM_OPCODE_CPU)
        transit.destination = ModulePort{soc(unit).module_id, cpu_port};
    else if (header.opcode == BCM_OPCODE_UNICAST)
        transit.destination = header.destination;
    else if (!transit.over_stack_link)
        transit.destination = Flood{};
    return transit;
}

// Replaces a trunk by the member that carries this frame.
void resolve_destination(Transit& transit)
{
    if (!transit.destination)
        look_up_destination(transit);
    if (!transit.destination)
        transit.destination = Flood{};
    if (const Trunk* trunk = std::get_if<Trunk>(&*transit.destination)) {
        const std::optional<ModulePort> member = trunk_member(transit, trunk->id);
        transit.destination = member ? Destination{*member} : Destination{PortSet{}};
    }
}

PortSet exits_of(const Transit& transit)
{
    PortSet exits;
    if (transit.dropped)
        return exits;
    if (const ModulePort* target = std::get_if<ModulePort>(&*transit.destination)) {
        const std::optional<int> port =
            target->module == soc(transit.unit).module_id ? target->port : port_towards(transit, target->module);
        if (port && port_exists(transit.unit, *port))
            exits.set(static_cast<std::size_t>(*port));
    } else {
        const PortSet* group = std::get_if<PortSet>(&*transit.destination);
        exits = group ? *group : flood_ports(transit);
        exits.reset(static_cast<std::size_t>(transit.port));
        prune_trunks(transit, exits);
    }
    apply_port_masks(transit, exits);
    return exits & ~transit.blocked;
}

StackHeader header_of(const Egress& egress)
{
    const Transit& transit = egress.transit;
    StackHeader header{.source = transit.source,
                       .vlan = egress.tag.vlan,
                       .priority = egress.tag.priority,
                       .source_trunk = transit.source_trunk};
    if (const ModulePort* target = std::get_if<ModulePort>(&*transit.destination)) {
        header.opcode = BCM_OPCODE_UNICAST;
        header.destination = *target;
    }
    return header;
}

// The CPU gets every frame tagged. A priority tag stays as it came, for the driver to tell it from the others.
Delivery delivery_of(const Transit& transit)
{
    const bool priority_tagged = transit.arrived_with && transit.arrived_with->vlan == 0;
    Delivery delivery = delivery_from(transit.unit, transit.port,
                                      with_tag(transit.frame, priority_tagged ? *transit.arrived_with : transit.tag));
    bcm_pkt_t& descriptor = delivery.descriptor;
    descriptor.cos = static_cast<u8>(transit.cpu_queue ? *transit.cpu_queue : cpu_queue_by_reason(transit));
    descriptor.vlan = transit.tag.vlan;
    descriptor.src_module = static_cast<u16>(transit.source.module);
    descriptor.src_port = static_cast<u8>(transit.source.port);
    descriptor.src_trunk = transit.source_trunk ? static_cast<u32>(*transit.source_trunk) : BCM_RX_NO_TRUNK;
    descriptor.rx_reason = transit.reason_word;
    descriptor.rx_reasons = transit.reasons;
    if (const ModulePort* target = std::get_if<ModulePort>(&*transit.destination)) {
        descriptor.dest_module = static_cast<u16>(target->module);
        descriptor.dest_port = static_cast<u8>(target->port);
    }
    return delivery;
}

// One frame and all its copies.
class Journey {
public:
    void enter(Arrival arrival) { m_pending.push_back(std::move(arrival)); }

    // A frame goes from a port's MAC to whatever is behind it.
    void leave(ChipPort from, Frame frame, const StackHeader& stack_header)
    {
        if (!has_link(from.unit, from.port) || is_lost(from))
            return;
        const std::optional<StackHeader> header =
            is_stacking_port(from.unit, from.port) ? std::optional(stack_header) : std::nullopt;
        if (const std::optional<ChipPort> next =
                in_loopback(from.unit, from.port) ? from : chip_link_peer(from.unit, from.port))
            enter({*next, std::move(frame), header});
        else
            m_fate.exits.push_back({from, padded(std::move(frame)), header});
    }

    Fate finish()
    {
        for (int passes = 0; !m_pending.empty() && passes < max_passes_per_frame; passes++) {
            Transit transit = begin_transit(std::move(m_pending.front()));
            m_pending.pop_front();
            cross_chip(transit);
        }
        std::stable_sort(m_fate.exits.begin(), m_fate.exits.end(),
                         [](const Exit& a, const Exit& b) { return a.port < b.port; });
        return std::move(m_fate);
    }

private:
    void cross_chip(Transit& transit)
    {
        if (transit.port != cpu_port) {
            for (const IngressStage stage : ingress_stages)
                stage(transit);
        }
        resolve_destination(transit);

        const PortSet exits = exits_of(transit);
        if (transit.reason_word != 0 || (exits[cpu_port] && transit.switch_to_cpu))
            trap(transit);
        if (transit.mirror)
            mirror(transit, *transit.mirror);
        for (int port = 0; port < ports_per_unit; port++) {
            if (port != cpu_port && exits[static_cast<std::size_t>(port)])
                emit({.transit = transit, .port = port, .tag = transit.tag});
        }
    }

    // The copy passes no egress stage.
    void mirror(const Transit& transit, ModulePort monitor)
    {
        const std::optional<int> port =
            monitor.module == soc(transit.unit).module_id ? monitor.port : port_towards(transit, monitor.module);
        if (!port || !port_exists(transit.unit, *port))
            return;
        leave(
            {transit.unit, *port},
            transit.arrived_with ? with_tag(transit.frame, *transit.arrived_with) : transit.frame,
            {.opcode = BCM_OPCODE_UNICAST, .source = transit.source, .destination = monitor, .vlan = transit.tag.vlan});
    }

    void trap(const Transit& transit)
    {
        Egress to_cpu{.transit = transit, .port = cpu_port, .tag = transit.tag, .tagged = true};
        apply_egress_rules(to_cpu);
        if (to_cpu.dropped)
            return;
        Delivery delivery = delivery_of(transit);
        const Trap trap{transit.unit, delivery.descriptor.cos, transit.reason_word};
        count_queued_frame(transit.unit, cpu_port, trap.queue, delivery.frame.size() + BCM_CRC_BYTES);
        if (inject(transit.unit, std::move(delivery)))
            m_fate.traps.push_back(trap);
    }

    void emit(Egress egress)
    {
        const Transit& transit = egress.transit;
        filter_egress(egress);
        if (!egress.dropped)
            apply_egress_rules(egress);
        if (egress.dropped)
            return;
        // A stack link is always tagged, or the next chip would take an inner tag for the outer one.
        const u16 tpid = port_setup(transit.unit, egress.port).tpid;
        const bool tagged = egress.tagged || is_stacking_port(transit.unit, egress.port);
        leave({transit.unit, egress.port}, tagged ? with_tag(transit.frame, egress.tag, tpid) : transit.frame,
              header_of(egress));
    }

    std::deque<Arrival> m_pending;
    Fate m_fate;
};

} // namespace

Fate receive(int unit, int port, const Frame& frame, const std::optional<StackHeader>& header)
{
    Journey journey;
    if (has_link(unit, port) && !in_loopback(unit, port))
        journey.enter({{unit, port}, frame, header});
    return journey.finish();
}

Fate forward_from_cpu(int unit, const Frame& frame, const std::optional<StackHeader>& header)
{
    Journey journey;
    journey.enter({{unit, cpu_port}, frame, header});
    return journey.finish();
}

Fate send_directly(int unit, const PortSet& ports, const Frame& frame, const StackHeader& header)
{
    Journey journey;
    for (int port = 0; port < ports_per_unit; port++) {
        if (ports[static_cast<std::size_t>(port)])
            journey.leave({unit, port}, frame, header);
    }
    return journey.finish();
}

} // namespace sim
