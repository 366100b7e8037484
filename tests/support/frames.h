// Builds test frames, outermost header first:
//
//     ethernet(broadcast, host_mac).tag(10).ipv4("0.0.0.0", "255.255.255.255").udp(68, 67).payload({1, 1, 6})
//
// Types, lengths and checksums follow from what comes after them, and the result is padded as on the wire.
#pragma once

#include "sim/sdk/wire.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace dax::test {

using sim::Frame;

inline constexpr std::string_view broadcast = "ff:ff:ff:ff:ff:ff";
inline constexpr std::string_view host_mac = "02:00:00:00:00:0a";
inline constexpr std::string_view peer_mac = "02:00:00:00:00:0b";

// Pairs of hex digits; colons and blanks between the pairs are skipped.
Frame hex(std::string_view digits);

// An address, as text or as the driver keeps it.
struct Mac {
    Mac(std::string_view text);
    Mac(const char* text) : Mac(std::string_view(text)) {}
    Mac(const std::array<u8, 6>& address) : bytes(address.begin(), address.end()) {}

    Frame bytes;
};

struct IpOptions {
    u8 tos = 0;                   // IPv6: traffic class
    u8 ttl = 64;                  // IPv6: hop limit
    std::optional<u8> protocol{}; // IPv6: next header; needed only in front of a bare payload
    u16 fragment = 0;             // IPv4: flags and offset
    u32 flow_label = 0;           // IPv6
};

enum class ArpOperation : u16 { Request = 1, Reply = 2 };

class FrameBuilder {
public:
    FrameBuilder(const Mac& destination, const Mac& source);

    FrameBuilder& tag(u16 vlan, u8 priority = 0, u16 tpid = 0x8100);
    FrameBuilder& type(u16 ether_type);
    FrameBuilder& llc(u8 sap);
    FrameBuilder& snap(u32 oui); // followed by type(), arp() or an IP header

    // The sender's hardware address is the frame's source unless another is given.
    FrameBuilder& arp(ArpOperation operation, std::string_view sender_ip, std::string_view target_ip,
                      const std::optional<Mac>& sender_mac = {});
    FrameBuilder& ipv4(std::string_view source = "10.0.0.1", std::string_view destination = "10.0.0.2",
                       IpOptions options = {});
    FrameBuilder& ipv6(std::string_view source = "2001:db8::1", std::string_view destination = "2001:db8::2",
                       IpOptions options = {});

    FrameBuilder& udp(u16 source_port, u16 destination_port);
    FrameBuilder& tcp(u16 source_port, u16 destination_port, u8 flags = 0x02);
    FrameBuilder& icmp(u8 type, u8 code = 0); // ICMPv6 behind an IPv6 header
    FrameBuilder& igmp(u8 type, std::string_view group);

    FrameBuilder& payload(const Frame& bytes);
    FrameBuilder& pad_to(std::size_t frame_bytes); // with payload

    Frame build() const;
    operator Frame() const { return build(); }

private:
    struct IpHeader {
        std::size_t offset;
        bool is_v6;
    };
    struct Transport {
        std::size_t offset;
        u8 protocol;
        std::size_t checksum_offset;
    };

    void put16(u32 value);
    void begin_transport(u8 protocol, std::size_t checksum_offset);
    void finish_ip(Frame& frame) const;
    void finish_transport(Frame& frame) const;

    Frame m_bytes;
    std::optional<std::size_t> m_length_field; // of an 802.3 frame
    std::optional<IpHeader> m_ip;
    std::optional<Transport> m_transport;
};

inline FrameBuilder ethernet(const Mac& destination = peer_mac, const Mac& source = host_mac)
{
    return {destination, source};
}

} // namespace dax::test
