// The numbers and addresses by which protocols are known on the wire.
#pragma once

#include "common/address.h"

// Where a protocol has no public name, the name is KEL's.
namespace dax::ethertype {
inline constexpr u16 ipv4 = 0x0800;
inline constexpr u16 arp = 0x0806;
inline constexpr u16 vcgp = 0x0897;
inline constexpr u16 loop_detection = 0x0898;
inline constexpr u16 vcgp_second = 0x0899;
inline constexpr u16 private_bpdu = 0x1a77; // sent to the bridge group address
inline constexpr u16 vtpp = 0x1a78;
inline constexpr u16 ipv6 = 0x86dd;
inline constexpr u16 slow_protocols = 0x8809;
inline constexpr u16 stack = 0x8846;
inline constexpr u16 stack_scra = 0x8849;
inline constexpr u16 stack_ibc = 0x8850;
inline constexpr u16 stack_scra_second = 0x8851;
inline constexpr u16 pppoe_discovery = 0x8863;
inline constexpr u16 pppoe_session = 0x8864;
inline constexpr u16 remote_cpu = 0x8874;
inline constexpr u16 eapol = 0x888e;
inline constexpr u16 ering = 0x8895;
inline constexpr u16 goose = 0x88b8;
inline constexpr u16 sampled_values = 0x88ba;
inline constexpr u16 lldp = 0x88cc;
inline constexpr u16 elmi = 0x88ee;
inline constexpr u16 ptp = 0x88f7;
inline constexpr u16 cfm = 0x8902;

// The protocol ids of SNAP frames, which the chips take for their EtherType.
inline constexpr u16 pagp = 0x0104;
inline constexpr u16 pvst = 0x010b;
inline constexpr u16 udld = 0x0111;
inline constexpr u16 cdp = 0x2000;
inline constexpr u16 vtp = 0x2003;
} // namespace dax::ethertype

// The first byte of a slow-protocols frame.
namespace dax::slow_subtype {
inline constexpr u8 lacp = 1;
inline constexpr u8 marker = 2;
inline constexpr u8 link_oam = 3;
inline constexpr u8 esmc = 10;
} // namespace dax::slow_subtype

// The second byte of a CFM frame.
namespace dax::cfm_opcode {
inline constexpr u8 ccm = 1;
inline constexpr u8 lbm = 3;
inline constexpr u8 ltm = 5;
inline constexpr u8 ais = 33;
inline constexpr u8 lck = 35;
inline constexpr u8 aps = 39;
inline constexpr u8 csf = 52;
inline constexpr u8 slr = 54;
inline constexpr u8 slm = 55;
} // namespace dax::cfm_opcode

// Also IPv6's next header.
namespace dax::ip_proto {
inline constexpr u8 hop_by_hop = 0;
inline constexpr u8 icmp = 1;
inline constexpr u8 igmp = 2;
inline constexpr u8 tcp = 6;
inline constexpr u8 udp = 17;
inline constexpr u8 icmpv6 = 58;
inline constexpr u8 ospf = 89;
inline constexpr u8 pim = 103;
} // namespace dax::ip_proto

namespace dax::l4_port {
inline constexpr u16 ssh = 22;
inline constexpr u16 telnet = 23;
inline constexpr u16 dhcp_server = 67;
inline constexpr u16 dhcp_client = 68;
inline constexpr u16 http = 80;
inline constexpr u16 ntp = 123;
inline constexpr u16 snmp = 161;
inline constexpr u16 bgp = 179;
inline constexpr u16 https = 443;
inline constexpr u16 rip = 520;
inline constexpr u16 dhcp6_client = 546;
inline constexpr u16 dhcp6_server = 547;
inline constexpr u16 bfd_single_hop = 3784;
inline constexpr u16 bfd_multi_hop = 4784;
} // namespace dax::l4_port

// The ICMPv6 types of neighbour discovery.
namespace dax::nd_type {
inline constexpr u8 router_solicitation = 133;
inline constexpr u8 router_advertisement = 134;
inline constexpr u8 neighbour_solicitation = 135;
inline constexpr u8 neighbour_advertisement = 136;
inline constexpr u8 redirect = 137;
} // namespace dax::nd_type

namespace dax::group_mac {

// 01:80:C2:00:00:xx
constexpr MacAddress ieee(u32 last_byte)
{
    return {0x01, 0x80, 0xc2, 0x00, 0x00, static_cast<u8>(last_byte)};
}

// The Ethernet address of the IPv4 group 224.0.0.x.
constexpr MacAddress ipv4_local(u8 last_byte)
{
    return {0x01, 0x00, 0x5e, 0x00, 0x00, last_byte};
}

constexpr MacAddress cfm_class1(u32 level)
{
    return ieee(0x30 | level);
}

constexpr MacAddress cfm_class2(u32 level)
{
    return ieee(0x38 | level);
}

constexpr MacAddress erps(u32 ring)
{
    return {0x01, 0x19, 0xa7, 0x00, 0x00, static_cast<u8>(ring)};
}

inline constexpr MacAddress bridges = ieee(0x00);
inline constexpr MacAddress slow_protocols = ieee(0x02);
inline constexpr MacAddress elmi = ieee(0x07);
inline constexpr MacAddress nearest_bridge = ieee(0x0e);
inline constexpr MacAddress gmrp = ieee(0x20);
inline constexpr MacAddress gvrp = ieee(0x21);

inline constexpr MacAddress any_cfm_level_mask = {0xff, 0xff, 0xff, 0xff, 0xff, 0xf8};
inline constexpr MacAddress any_erps_ring_mask = {0xff, 0xff, 0xff, 0xff, 0xff, 0x00};

} // namespace dax::group_mac

namespace dax {

constexpr u32 ipv4_address(u8 a, u8 b, u8 c, u8 d)
{
    return u32{a} << 24 | u32{b} << 16 | u32{c} << 8 | d;
}

// FF02::, with `low_bits` in its last four bytes.
constexpr Ipv6Address link_local_group(u32 low_bits)
{
    Ipv6Address group = {0xff, 0x02};
    for (auto byte = group.rbegin(); low_bits != 0; ++byte, low_bits >>= 8)
        *byte = static_cast<u8>(low_bits);
    return group;
}

} // namespace dax
