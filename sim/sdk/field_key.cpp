/*
 * Reads a frame in transit into one optional number per field and decides whether a rule fits it.
 * Construction goes from the ports to the Ethernet header and on to the IP and transport headers,
 * and fills the fields it finds. An egress key does the same and then replaces the outer tag with
 * the one the frame leaves with. Matching compares these numbers with the rule's fields, ranges
 * and user data, and looks up the destination just when a rule asks for it. The key refers to the
 * transit without copying it, so the transit must outlive the key.
 */
#include "sim/sdk/field_key.h"

#include "sim/sdk/field_state.h"

#include <algorithm>

namespace sim {
namespace {

constexpr u64 type_ipv4 = 0x0800;
constexpr u64 type_ipv6 = 0x86dd;
constexpr u64 longest_802_3_length = 1500;
constexpr u64 snap_header = 0xaaaa03;

enum Protocol : u64 { HopByHop = 0, Icmp = 1, Igmp = 2, Tcp = 6, Udp = 17, Routing = 43, Icmpv6 = 58, Options = 60 };

// Going through 32 bits leaves the upper half of the number zero, as an exact qualifier on a gport
// expects.
u64 gport_of(ModulePort place)
{
    return static_cast<u32>(bcm_gport_modport(place.module, place.port));
}

} // namespace

FieldKey::FieldKey(const Transit& transit) : m_transit(transit)
{
    read_ports();
    read_ethernet();
    set(Field::IngressStpState, transit.stp_forwarding ? BCM_FIELD_STP_FORWARDING : u32{0});
    set(Field::ForwardingVlanValid, transit.vlan_exists);
    set(Field::InterfaceClassL2, transit.vlan_class);
    set(Field::L2SrcHit, transit.source_known);
    set(Field::Drop, transit.dropped);
}

FieldKey::FieldKey(const Egress& egress) : FieldKey(egress.transit)
{
    set(Field::OutPort, egress.port);
    set(Field::OuterVlanId, egress.tag.vlan);
    set(Field::OuterVlanPri, egress.tag.priority);
}

// Bytes beyond the frame's end read as zero.
u64 FieldKey::read(std::size_t offset, std::size_t count) const
{
    const Frame& frame = m_transit.frame;
    u64 number = 0;
    // Puts the first byte highest, as on the wire: 0x08 then 0x00 gives 0x0800. Eight bytes are
    // the most a result can hold.
    for (std::size_t at = offset; at < offset + count; ++at)
        number = number << 8 | (at < frame.size() ? frame[at] : 0);
    return number;
}

void FieldKey::read_ports()
{
    set(Field::InPort, m_transit.port);
    set(Field::HiGig, m_transit.over_stack_link);
    set(Field::SrcPort, gport_of(m_transit.source));
    set(Field::SrcModPortGport, gport_of(m_transit.source));
    if (m_transit.source_trunk)
        set(Field::SrcTrunk, *m_transit.source_trunk);
}

void FieldKey::read_ethernet()
{
    set(Field::DstMac, m_transit.destination_mac());
    set(Field::SrcMac, m_transit.source_mac());
    set(Field::OuterVlanId, m_transit.tag.vlan);
    set(Field::OuterVlanPri, m_transit.tag.priority);
    set(Field::VlanFormat, m_transit.arrived_with.has_value());
    // The outer tag comes from the transit, so a tag still in the frame is the inner one. Its
    // length moves the later offsets.
    if (const std::optional<VlanTag> inner = first_tag(m_transit.frame)) {
        set(Field::InnerVlanId, inner->vlan);
        set(Field::InnerVlanPri, inner->priority);
        m_inner_tag_bytes = tag_bytes;
    }

    std::size_t at = ether_type_offset + m_inner_tag_bytes;
    // A value up to 1500 is an 802.3 length, not a type. With a SNAP header the type comes after 2
    // bytes of length, 3 of LLC and 3 of organisation code: from byte 12 on to byte 20.
    if (read(at, 2) <= longest_802_3_length && read(at + 2, 3) == snap_header)
        at += 8;
    const u64 type = read(at, 2);
    set(Field::EtherType, type);
    if (type == type_ipv4)
        read_ipv4(at + 2);
    else if (type == type_ipv6)
        read_ipv6(at + 2);
}

void FieldKey::read_ipv4(std::size_t at)
{
    m_ip_offset = at;
    set(Field::DSCP, read(at + 1, 1));
    set(Field::Ttl, read(at + 8, 1));
    set(Field::IpProtocol, read(at + 9, 1));
    set(Field::SrcIp, read(at + 12, 4));
    set(Field::DstIp, read(at + 16, 4));
    // The low 13 bits are the fragment offset. Later fragments carry no transport header, so their
    // port fields stay empty. A value of 0x2000, more fragments at offset zero, still counts as
    // the first.
    const bool first_fragment = (read(at + 6, 2) & 0x1fff) == 0;
    // The low four bits of the first byte count 32-bit words: 0x45 means 5 words, so transport
    // begins 20 bytes in.
    if (first_fragment)
        read_transport(read(at + 9, 1), at + 4 * (read(at, 1) & 0xf));
}

void FieldKey::read_ipv6(std::size_t at)
{
    m_ip_offset = at;
    set(Field::DSCP, read(at, 2) >> 4 & 0xff);
    set(Field::Ip6FlowLabel, read(at, 4) & 0xfffff);
    set(Field::Ttl, read(at + 7, 1));
    set(Field::SrcIp6High, read(at + 8, 8));
    set(Field::SrcIp6Low, read(at + 16, 8));
    set(Field::DstIp6High, read(at + 24, 8));
    set(Field::DstIp6Low, read(at + 32, 8));

    // IpProtocol keeps the first next-header value even when an extension header follows.
    // Transport is read by the protocol behind it.
    u64 protocol = read(at + 6, 1);
    set(Field::IpProtocol, protocol);
    at += 40;
    // The chip looks behind one extension header, whose first byte tells what follows it.
    if (protocol == HopByHop || protocol == Routing || protocol == Options) {
        set(Field::ExtensionHeaderType, protocol);
        protocol = read(at, 1);
        // The length byte counts units of 8 bytes beyond the first: 0 skips 8 bytes, 1 skips 16.
        at += 8 * (read(at + 1, 1) + 1);
    }
    read_transport(protocol, at);
}

void FieldKey::read_transport(u64 protocol, std::size_t at)
{
    const bool has_ports = protocol == Tcp || protocol == Udp;
    // For ICMP and IGMP the first two bytes stand in for the source port: an echo request, type 8
    // and code 0, reads as 0x0800.
    if (has_ports || protocol == Icmp || protocol == Igmp || protocol == Icmpv6)
        set(Field::L4SrcPort, read(at, 2));
    if (has_ports)
        set(Field::L4DstPort, read(at + 2, 2));
    if (protocol == Tcp)
        set(Field::TcpControl, read(at + 13, 1));
}

// The chip's own lookup comes after the rules, so this one is tried on a copy.
void FieldKey::resolve_destination()
{
    Transit trial = m_transit;
    if (!trial.destination)
        look_up_destination(trial);
    if (const ModulePort* const target = trial.destination ? std::get_if<ModulePort>(&*trial.destination) : nullptr)
        set(Field::DstPort, gport_of(*target));

    // Zero stands for a known destination and also for broadcast. It is stored too, which tells
    // get() that the lookup is done.
    u32 kind = 0;
    if ((!trial.destination || std::holds_alternative<Flood>(*trial.destination)) &&
        trial.destination_mac() != broadcast_address) {
        if (trial.is_multicast())
            kind = m_ip_offset ? BCM_FIELD_PACKET_UNKNOWN_IP_MULTICAST : BCM_FIELD_PACKET_UNKNOWN_MULTICAST;
        else
            kind = m_ip_offset ? BCM_FIELD_PACKET_UNKNOWN_IP_UNICAST : BCM_FIELD_PACKET_UNKNOWN_UNICAST;
    }
    set(Field::PacketRes, kind);
}

std::optional<u64> FieldKey::get(Field field)
{
    // DstPort may stay empty after a lookup, so the PacketRes slot shows whether one was made.
    if ((field == Field::PacketRes || field == Field::DstPort) && !m_values[static_cast<std::size_t>(Field::PacketRes)])
        resolve_destination();
    return m_values[static_cast<std::size_t>(field)];
}

bool FieldKey::in_range(int range)
{
    const RangeCheck* const check = field_state[m_transit.unit].ranges.find(range);
    if (!check)
        return false;
    // Creation admits three flag values, so what is neither port kind is the outer VLAN. Both
    // bounds belong to the range.
    const std::optional<u64> value = get(check->flags == BCM_FIELD_RANGE_SOURCE_PORT        ? Field::L4SrcPort
                                         : check->flags == BCM_FIELD_RANGE_DESTINATION_PORT ? Field::L4DstPort
                                                                                            : Field::OuterVlanId);
    return value && *value >= check->lower && *value <= check->upper;
}

// User fields count from the start of the frame without its tags.
bool FieldKey::has_user_data(int field, const UserMatch& match) const
{
    const UserField* const place = field_state[m_transit.unit].user_fields.find(field);
    if (!place)
        return false;
    for (std::size_t i = 0; i < match.data.size(); ++i) {
        const std::size_t at = place->offset + i;
        // Offsets within the MAC addresses are used as they are, later ones skip the inner tag:
        // offset 14 behind a 4-byte tag reads byte 18.
        if ((read(at < ether_type_offset ? at : at + m_inner_tag_bytes, 1) ^ match.data[i]) & match.mask[i])
            return false;
    }
    return true;
}

bool FieldKey::matches(const RuleBody& rule)
{
    const auto agrees = [&](const auto& qualifier) {
        const auto& [field, match] = qualifier;
        // InPorts has no slot in the key and is tested here first. The arrival port passes if its
        // data bit is set or its mask bit is clear.
        if (field == Field::InPorts)
            return ((match.data | ~match.mask) >> m_transit.port & 1) != 0;
        // An empty mask accepts a frame even if it lacks the field, so this comes before the
        // lookup.
        if (match.mask == 0)
            return true;
        const std::optional<u64> value = get(field);
        return value && ((*value ^ match.data) & match.mask) == 0;
    };
    // A rule without qualifiers fits, since a test over nothing holds. An inverted range agrees
    // when in_range says no.
    return std::all_of(rule.matches.begin(), rule.matches.end(), agrees) &&
           std::all_of(rule.ranges.begin(), rule.ranges.end(),
                       [&](const auto& range) { return in_range(range.first) != range.second; }) &&
           std::all_of(rule.user_data.begin(), rule.user_data.end(),
                       [&](const auto& data) { return has_user_data(data.first, data.second); });
}

} // namespace sim
