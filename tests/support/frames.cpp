#include "tests/support/frames.h"

#include <algorithm>
#include <arpa/inet.h>
#include <span>
#include <stdexcept>
#include <string>

namespace dax::test {
namespace {

constexpr std::size_t mac_bytes = 6;
constexpr u16 ether_type_ipv4 = 0x0800;
constexpr u16 ether_type_arp = 0x0806;
constexpr u16 ether_type_ipv6 = 0x86dd;
constexpr u8 snap_sap = 0xaa;
constexpr u8 llc_unnumbered = 0x03;
constexpr u8 experimental_protocol = 253;

// Where the two IP headers keep what is filled in later.
struct IpLayout {
    std::size_t size, length, protocol, addresses;
};
constexpr IpLayout ipv4_layout{.size = 20, .length = 2, .protocol = 9, .addresses = 12};
constexpr IpLayout ipv6_layout{.size = 40, .length = 4, .protocol = 6, .addresses = 8};
constexpr std::size_t ipv4_checksum = 10;
constexpr std::size_t udp_length = 4;

const IpLayout& layout_of(bool is_v6)
{
    return is_v6 ? ipv6_layout : ipv4_layout;
}

Frame ip(int family, std::string_view text)
{
    Frame address(family == AF_INET ? sizeof(in_addr) : sizeof(in6_addr));
    if (inet_pton(family, std::string(text).c_str(), address.data()) != 1)
        throw std::invalid_argument("not an IP address: " + std::string(text));
    return address;
}

void store16(Frame& frame, std::size_t offset, std::size_t value)
{
    frame.at(offset) = static_cast<u8>(value >> 8);
    frame.at(offset + 1) = static_cast<u8>(value);
}

u16 internet_checksum(std::span<const u8> bytes, std::size_t sum = 0)
{
    for (std::size_t i = 0; i < bytes.size(); i++)
        sum += i % 2 == 0 ? bytes[i] * 256U : bytes[i];
    while (sum > 0xffff)
        sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<u16>(~sum);
}

// A colon or blank may stand between two bytes, but not inside one.
bool splits_a_byte(std::string_view digits)
{
    std::size_t run = 0;
    for (const char c : digits) {
        if (c != ':' && c != ' ')
            ++run;
        else if (run % 2 != 0)
            return true;
        else
            run = 0;
    }
    return run % 2 != 0;
}

} // namespace

Frame hex(std::string_view digits)
{
    if (digits.find_first_not_of(": ") == digits.npos)
        return {};
    std::optional<Frame> bytes = sim::parse_hex(digits);
    if (!bytes || splits_a_byte(digits))
        throw std::invalid_argument("not hex bytes: " + std::string(digits));
    return std::move(*bytes);
}

Mac::Mac(std::string_view text) : bytes(hex(text))
{
    if (bytes.size() != mac_bytes)
        throw std::invalid_argument("not a MAC address: " + std::string(text));
}

FrameBuilder::FrameBuilder(const Mac& destination, const Mac& source)
{
    payload(destination.bytes).payload(source.bytes);
}

FrameBuilder& FrameBuilder::tag(u16 vlan, u8 priority, u16 tpid)
{
    put16(tpid);
    put16(u32{priority} << 13 | vlan);
    return *this;
}

FrameBuilder& FrameBuilder::type(u16 ether_type)
{
    put16(ether_type);
    return *this;
}

FrameBuilder& FrameBuilder::llc(u8 sap)
{
    m_length_field = m_bytes.size();
    put16(0);
    return payload({sap, sap, llc_unnumbered});
}

FrameBuilder& FrameBuilder::snap(u32 oui)
{
    llc(snap_sap).payload({static_cast<u8>(oui >> 16)});
    put16(oui);
    return *this;
}

FrameBuilder& FrameBuilder::arp(ArpOperation operation, std::string_view sender_ip, std::string_view target_ip,
                                const std::optional<Mac>& sender_mac)
{
    const Frame destination(m_bytes.begin(), m_bytes.begin() + mac_bytes);
    const Frame source(m_bytes.begin() + mac_bytes, m_bytes.begin() + 2 * mac_bytes);
    type(ether_type_arp).payload(hex("0001 0800 06 04")); // IPv4 over Ethernet
    put16(static_cast<u16>(operation));
    payload(sender_mac ? sender_mac->bytes : source).payload(ip(AF_INET, sender_ip));
    return payload(operation == ArpOperation::Reply ? destination : Frame(mac_bytes)).payload(ip(AF_INET, target_ip));
}

FrameBuilder& FrameBuilder::ipv4(std::string_view source, std::string_view destination, IpOptions options)
{
    type(ether_type_ipv4);
    m_ip = {m_bytes.size(), false};
    payload({0x45, options.tos, 0, 0, 0, 0});
    put16(options.fragment);
    payload({options.ttl, options.protocol.value_or(experimental_protocol), 0, 0});
    return payload(ip(AF_INET, source)).payload(ip(AF_INET, destination));
}

FrameBuilder& FrameBuilder::ipv6(std::string_view source, std::string_view destination, IpOptions options)
{
    type(ether_type_ipv6);
    m_ip = {m_bytes.size(), true};
    put16(0x6000 | u32{options.tos} << 4 | options.flow_label >> 16);
    put16(options.flow_label);
    payload({0, 0, options.protocol.value_or(experimental_protocol), options.ttl});
    return payload(ip(AF_INET6, source)).payload(ip(AF_INET6, destination));
}

FrameBuilder& FrameBuilder::udp(u16 source_port, u16 destination_port)
{
    begin_transport(IPPROTO_UDP, 6);
    put16(source_port);
    put16(destination_port);
    return payload(Frame(4));
}

FrameBuilder& FrameBuilder::tcp(u16 source_port, u16 destination_port, u8 flags)
{
    begin_transport(IPPROTO_TCP, 16);
    put16(source_port);
    put16(destination_port);
    return payload(Frame(8)).payload({0x50, flags, 0xff, 0xff}).payload(Frame(4));
}

FrameBuilder& FrameBuilder::icmp(u8 type, u8 code)
{
    begin_transport(m_ip.value().is_v6 ? u8{IPPROTO_ICMPV6} : u8{IPPROTO_ICMP}, 2);
    return payload({type, code}).payload(Frame(6));
}

FrameBuilder& FrameBuilder::igmp(u8 type, std::string_view group)
{
    begin_transport(IPPROTO_IGMP, 2);
    return payload({type, 0, 0, 0}).payload(ip(AF_INET, group));
}

FrameBuilder& FrameBuilder::payload(const Frame& bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

FrameBuilder& FrameBuilder::pad_to(std::size_t frame_bytes)
{
    m_bytes.resize(std::max(m_bytes.size(), frame_bytes));
    return *this;
}

Frame FrameBuilder::build() const
{
    Frame frame = m_bytes;
    if (m_length_field)
        store16(frame, *m_length_field, frame.size() - *m_length_field - sizeof(u16));
    if (m_ip)
        finish_ip(frame);
    if (m_transport)
        finish_transport(frame);
    frame.resize(std::max(frame.size(), sim::min_frame_bytes));
    return frame;
}

void FrameBuilder::put16(u32 value)
{
    payload({static_cast<u8>(value >> 8), static_cast<u8>(value)});
}

void FrameBuilder::begin_transport(u8 protocol, std::size_t checksum_offset)
{
    m_bytes.at(m_ip.value().offset + layout_of(m_ip->is_v6).protocol) = protocol;
    m_transport = {m_bytes.size(), protocol, checksum_offset};
}

void FrameBuilder::finish_ip(Frame& frame) const
{
    const IpLayout& layout = layout_of(m_ip->is_v6);
    const std::span<const u8> packet = std::span(frame).subspan(m_ip->offset);
    store16(frame, m_ip->offset + layout.length, packet.size() - (m_ip->is_v6 ? layout.size : 0));
    if (!m_ip->is_v6)
        store16(frame, m_ip->offset + ipv4_checksum, internet_checksum(packet.first(layout.size)));
}

void FrameBuilder::finish_transport(Frame& frame) const
{
    const auto [offset, protocol, checksum_offset] = *m_transport;
    const std::span<const u8> segment = std::span(frame).subspan(offset);
    if (protocol == IPPROTO_UDP)
        store16(frame, offset + udp_length, segment.size());

    std::size_t pseudo_header = 0;
    if (protocol != IPPROTO_ICMP && protocol != IPPROTO_IGMP) {
        const IpLayout& layout = layout_of(m_ip->is_v6);
        const std::span<const u8> addresses =
            std::span(frame).subspan(m_ip->offset, layout.size).subspan(layout.addresses);
        pseudo_header = static_cast<u16>(~internet_checksum(addresses, protocol + segment.size()));
    }
    store16(frame, offset + checksum_offset, internet_checksum(segment, pseudo_header));
}

} // namespace dax::test
