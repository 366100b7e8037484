// Frames from a chip to the CPU: a ring for each unit, emptied by the driver's NAPI poll.
#include "sim/kernel/network.h"
#include "sim/kernel/scheduler.h"
#include "sim/sdk/diag.h"
#include "sim/sdk/transit.h"

#include <algorithm>
#include <deque>
#include <utility>

namespace sim {
namespace {

// The driver may read this much of any received frame without looking at its length.
constexpr size_t min_buffer_bytes = 128;
constexpr int initial_packet_size = 2048;

struct Receiver {
    bcm_rx_cfg_t config{.packet_size = initial_packet_size};
    bool started = false;
    bcm_rx_handler_t handler = nullptr;
    void* cookie = nullptr;
    std::deque<Delivery> ring;
    bool interrupt_masked = false;
};

PerUnit<Receiver> receivers;
int (*napi_hook)(int unit) = nullptr;
unsigned declined = 0;

void interrupt_if_pending(int unit)
{
    Receiver& receiver = receivers.at(unit);
    if (receiver.interrupt_masked || receiver.ring.empty() || !napi_hook)
        return;
    receiver.interrupt_masked = true;
    ++packet_counts.rx_interrupts;
    defer_interrupt([unit] { napi_hook(unit); });
}

void hand_to_driver(int unit, Delivery delivery)
{
    Frame& buffer = delivery.frame;
    bcm_pkt_t& packet = delivery.descriptor;
    packet.length = static_cast<u16>(buffer.size() + BCM_CRC_BYTES);
    buffer.resize(std::max<size_t>(packet.length, min_buffer_bytes));
    packet.skb = delivery.has_skb ? make_skb(buffer, 0) : nullptr;
    packet.own_block = {packet.skb ? packet.skb->data : buffer.data(), static_cast<int>(buffer.size())};
    packet.blocks = &packet.own_block;
    packet.block_count = 1;

    const Receiver& receiver = receivers[unit];
    if (!receiver.handler || receiver.handler(unit, &packet, receiver.cookie) != BCM_RX_OWNED) {
        ++declined;
        kfree_skb(packet.skb);
    }
}

constexpr std::array<const char*, BCM_RX_REASON_COUNT> reason_names()
{
    std::array<const char*, BCM_RX_REASON_COUNT> names{};
    names.fill("other");
    names[BCM_RX_REASON_NONE] = "none";
    names[BCM_RX_REASON_ARP] = "ARP";
    names[BCM_RX_REASON_BPDU] = "BPDU";
    names[BCM_RX_REASON_DHCP] = "DHCP";
    names[BCM_RX_REASON_RULE_MATCH] = "rule match";
    names[BCM_RX_REASON_IGMP] = "IGMP";
    names[BCM_RX_REASON_L2_TO_CPU] = "L2 entry";
    names[BCM_RX_REASON_STATION_MOVE] = "station move";
    names[BCM_RX_REASON_SAMPLE_DESTINATION] = "egress sample";
    names[BCM_RX_REASON_SAMPLE_SOURCE] = "ingress sample";
    return names;
}

} // namespace

Delivery delivery_from(int unit, int port, const Frame& frame)
{
    bcm_pkt_t descriptor{};
    descriptor.unit = static_cast<u8>(unit);
    descriptor.rx_port = descriptor.src_port = static_cast<u8>(port);
    descriptor.src_module = static_cast<u16>(soc(unit).module_id);
    descriptor.src_trunk = BCM_RX_NO_TRUNK;
    if (const std::optional<VlanTag> outer = first_tag(frame)) {
        descriptor.vlan = outer->vlan;
        descriptor.internal_priority = outer->priority;
        descriptor.inner_vlan = first_tag(without_tag(frame)).value_or(VlanTag{}).vlan;
    }
    return {frame, descriptor};
}

bool inject(int unit, Delivery delivery)
{
    Receiver& receiver = receivers.at(unit);
    delivery.frame.resize(std::max(delivery.frame.size(), min_frame_bytes));
    const size_t length = delivery.frame.size() + BCM_CRC_BYTES;
    if (!receiver.started || std::cmp_greater(length, receiver.config.packet_size) || !std::in_range<u16>(length))
        return false;
    receiver.ring.push_back(std::move(delivery));
    interrupt_if_pending(unit);
    return true;
}

bcm_rx_handler_t receive_handler(int unit)
{
    return receivers.at(unit).handler;
}

unsigned declined_deliveries()
{
    return declined;
}

} // namespace sim

using namespace sim;

const std::array<const char*, BCM_RX_REASON_COUNT> _rx_reason_names = reason_names();

int bcm_rx_cfg_get(int unit, bcm_rx_cfg_t* config)
{
    SDK_CALL(unit);
    *config = receivers[unit].config;
    return BCM_E_NONE;
}

int bcm_rx_register(int unit, const char* /*name*/, bcm_rx_handler_t handler, u8 priority, void* cookie, u32 flags)
{
    SDK_CALL(unit, priority, flags);
    Receiver& receiver = receivers[unit];
    if (receiver.handler)
        return BCM_E_EXISTS;
    receiver.handler = handler;
    receiver.cookie = cookie;
    return BCM_E_NONE;
}

int bcm_rx_start(int unit, const bcm_rx_cfg_t* config)
{
    SDK_CALL(unit, config->packet_size);
    Receiver& receiver = receivers[unit];
    if (receiver.started)
        return BCM_E_BUSY;
    if (config->packet_size <= 0)
        return BCM_E_PARAM;
    receiver.config = *config;
    receiver.started = true;
    return BCM_E_NONE;
}

void napi_hook_set(int (*schedule)(int unit))
{
    napi_hook = schedule;
}

int soc_napi_process_desc(int unit, int budget)
{
    std::deque<Delivery>& ring = receivers.at(unit).ring;
    int done = 0;
    for (; done < budget && !ring.empty(); ++done) {
        Delivery delivery = std::move(ring.front());
        ring.pop_front();
        ++packet_counts.rx_packets;
        hand_to_driver(unit, std::move(delivery));
    }
    // Recorded when it ends, with the frames that it handed over, so that the record shows how a burst was split.
    note_call(__func__, unit, {budget, done});
    return done;
}

void soc_intr_disable(int unit, u32 interrupts)
{
    note_call(__func__, unit, {interrupts});
    soc(unit).enabled_interrupts &= ~interrupts;
    if (interrupts & SOC_INTERRUPT_RX)
        receivers.at(unit).interrupt_masked = true;
}

void soc_intr_enable(int unit, u32 interrupts)
{
    note_call(__func__, unit, {interrupts});
    soc(unit).enabled_interrupts |= interrupts;
    if (interrupts & SOC_INTERRUPT_RX) {
        receivers.at(unit).interrupt_masked = false;
        interrupt_if_pending(unit);
    }
}
