// Frames from the CPU into a chip.
#include "kernel/skbuff.h"
#include "sim/base/stop.h"
#include "sim/kernel/scheduler.h"
#include "sim/sdk/diag.h"
#include "sim/sdk/transit.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <utility>

namespace sim {
namespace {

// The simulator's own layout of a HiGig2 header: only it reads what it writes.
struct FieldPlace {
    soc_higig2_field_t field;
    size_t offset;
    size_t size;
};
constexpr FieldPlace higig2_layout[] = {
    {SOC_HIGIG2_START, 0, 1},
    {SOC_HIGIG2_OPCODE, 1, 1},
    {SOC_HIGIG2_COS, 2, 1},
    {SOC_HIGIG2_DESTINATION_MODULE, 3, 1},
    {SOC_HIGIG2_DESTINATION_PORT, 4, 1},
    {SOC_HIGIG2_SOURCE_MODULE, 5, 1},
    {SOC_HIGIG2_SOURCE_PORT, 6, 1},
    {SOC_HIGIG2_VLAN, 7, 2},
    {SOC_HIGIG2_TAG_PRIORITY, 9, 1},
    {SOC_HIGIG2_SET_BY_CPU, 10, 1},
    {SOC_HIGIG2_CLEARED_BY_CPU, 11, 1},
};

const FieldPlace& place_of(soc_higig2_field_t field)
{
    for (const FieldPlace& place : higig2_layout) {
        if (place.field == field)
            return place;
    }
    stop("no HiGig2 field " + std::to_string(field));
}

int field_of(const soc_higig2_header_t& header, soc_higig2_field_t field)
{
    const FieldPlace& place = place_of(field);
    int value = 0;
    for (size_t i = 0; i < place.size; ++i)
        value |= header.bytes[place.offset + i] << 8 * i;
    return value;
}

StackHeader decode(const soc_higig2_header_t& header)
{
    return {
        .opcode = static_cast<u8>(field_of(header, SOC_HIGIG2_OPCODE)),
        .source = {field_of(header, SOC_HIGIG2_SOURCE_MODULE), field_of(header, SOC_HIGIG2_SOURCE_PORT)},
        .destination = {field_of(header, SOC_HIGIG2_DESTINATION_MODULE), field_of(header, SOC_HIGIG2_DESTINATION_PORT)},
        .vlan = static_cast<u16>(field_of(header, SOC_HIGIG2_VLAN)),
        .priority = static_cast<u8>(field_of(header, SOC_HIGIG2_COS)),
    };
}

// The header that a frame sent straight out of a stacking port gets.
StackHeader header_for(const bcm_pkt_t& packet, const Frame& frame)
{
    StackHeader header{
        .opcode = packet.opcode,
        .source = {packet.src_module, packet.src_port},
        .destination = {packet.dest_module, packet.dest_port},
        .priority = packet.cos,
    };
    if (packet.flags & BCM_TX_TAG_VALID)
        header.vlan = static_cast<u16>((packet.vlan_tag[2] & 0xf) << 8 | packet.vlan_tag[3]);
    else if (const std::optional<VlanTag> tag = first_tag(frame))
        header.vlan = tag->vlan;
    return header;
}

Fate send(int unit, const bcm_pkt_t& packet, const Frame& frame)
{
    if (packet.flags & BCM_TX_HIGIG_READY)
        return forward_from_cpu(unit, frame, decode(packet.higig));
    if (packet.flags & BCM_TX_ETHERNET_MODE)
        return forward_from_cpu(unit, frame, std::nullopt);
    return send_directly(unit, PortSet(packet.tx_ports.pbits[0]), frame, header_for(packet, frame));
}

void count_accepted(int unit, const bcm_pkt_t& packet)
{
    ++frames_accepted;
    if (!(packet.flags & BCM_TX_ETHERNET_MODE))
        ++diag_state[unit].cpu_bypass_frames;
    else if (!(packet.flags & BCM_TX_HIGIG_READY))
        ++diag_state[unit].cpu_ethernet_frames;
    else if (packet.opcode == BCM_OPCODE_BROADCAST)
        ++diag_state[unit].cpu_floods;
}

bool is_well_formed(const bcm_pkt_t& packet)
{
    if (packet.block_count != 1 || packet.blocks[0].length < BCM_CRC_BYTES || !packet.done)
        return false;
    if (packet.flags & BCM_TX_HIGIG_READY)
        return field_of(packet.higig, SOC_HIGIG2_START) == SOC_HIGIG2_START_OF_FRAME;
    return (packet.flags & BCM_TX_ETHERNET_MODE) || packet.tx_ports != bcm_pbmp_t{};
}

struct Completion {
    int unit;
    bcm_pkt_t* packet;
    void* cookie;
};

std::vector<Sent> sent_frames;
std::deque<Completion> in_flight;
bool withholding = false;

void complete_in_flight()
{
    ++packet_counts.tx_interrupts;
    while (!withholding && !in_flight.empty()) {
        const auto [unit, packet, cookie] = in_flight.front();
        in_flight.pop_front();
        ++packet_counts.tx_packets;
        packet->done(unit, packet, cookie);
    }
}

int accept(int unit, bcm_pkt_t* packet, void* done_cookie)
{
    if (std::any_of(in_flight.begin(), in_flight.end(),
                    [&](const Completion& earlier) { return earlier.packet == packet; }))
        stop("bcm_tx was given a descriptor that is still in flight");
    if (!is_well_formed(*packet))
        return BCM_E_PARAM;

    const bcm_pkt_block_t& block = packet->blocks[0];
    Frame frame(block.data, block.data + block.length - BCM_CRC_BYTES);
    count_accepted(unit, *packet);
    Fate fate = send(unit, *packet, frame);
    sent_frames.push_back({unit, std::move(frame), *packet, std::move(fate)});

    if (in_flight.empty())
        defer_interrupt(complete_in_flight);
    in_flight.push_back({unit, packet, done_cookie});
    return BCM_E_NONE;
}

} // namespace

std::vector<Sent> take_sent()
{
    return std::exchange(sent_frames, {});
}

void withhold_transmit_completions()
{
    withholding = true;
}

void release_transmit_completions()
{
    withholding = false;
    defer_interrupt(complete_in_flight);
}

} // namespace sim

using namespace sim;

int bcm_tx(int unit, bcm_pkt_t* packet, void* done_cookie)
{
    const std::unique_ptr<sk_buff, void (*)(sk_buff*)> skb(packet->skb, kfree_skb);
    SDK_CALL(unit);
    return accept(unit, packet, done_cookie);
}

int bcm_tx_pkt_setup(int unit, bcm_pkt_t* packet)
{
    SDK_CALL(unit);
    const std::pair<soc_higig2_field_t, u32> fields[] = {
        {SOC_HIGIG2_START, SOC_HIGIG2_START_OF_FRAME},
        {SOC_HIGIG2_OPCODE, packet->opcode},
        {SOC_HIGIG2_COS, packet->cos},
        {SOC_HIGIG2_DESTINATION_MODULE, packet->dest_module},
        {SOC_HIGIG2_DESTINATION_PORT, packet->dest_port},
        {SOC_HIGIG2_SOURCE_MODULE, packet->src_module},
        {SOC_HIGIG2_SOURCE_PORT, packet->src_port},
        {SOC_HIGIG2_VLAN, packet->vlan},
    };
    for (const auto& [field, value] : fields)
        soc_higig2_field_set(unit, &packet->higig, field, value);
    return BCM_E_NONE;
}

void soc_higig2_field_set(int unit, soc_higig2_header_t* header, soc_higig2_field_t field, u32 value)
{
    note_call(__func__, unit, {field, value});
    const FieldPlace& place = place_of(field);
    for (size_t i = 0; i < place.size; ++i)
        header->bytes[place.offset + i] = static_cast<u8>(value >> 8 * i);
}
