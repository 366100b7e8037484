// What both kinds of rule share: stages, rule types, templates and masked values. Other features get it through acl.h.
#pragma once

#include "common/address.h"
#include "common/bit_list.h"

#include <algorithm>
#include <array>
#include <span>

namespace dax {

enum class FpStage : u32 { Vlan = 0, Ingress = 1, Egress = 2 };

// With the stage it selects a rule's template, and so its group. In a group only the best match acts; groups act
// together.
enum class RuleType : u32 {
    None = 0,
    Mac = 1,
    Ipv4 = 2,
    UserFields = 4,
    Ipv6 = 5,
    MacIpv4 = 6,
    System = 7,
    Ipv4SourceGuard = 8,
    Ipv6SourceGuard = 9,
    ArpInspection = 10,
    RateLimit = 11,
    ReservedMulticast = 12,
    DhcpServerProtection = 13,
    Sla = 14,
    SecondRateLimit = 15,
    VxlanArp = 16,
    Arp = 17,
};

// The layout of one field-processor group. The _D, _TR, _F and _ST variants can match a source trunk.
enum FpTemplate : u32 {
    FP_TMPLT_NONE = 0,
    FP_TMPLT_VFP_MAC = 1,
    FP_TMPLT_VFP_IP = 2,
    FP_TMPLT_VFP_MAC_IP = 3,
    FP_TMPLT_VFP_IPV6 = 4,
    FP_TMPLT_IFP_IP = 7,
    FP_TMPLT_IFP_IP_D = 8,
    FP_TMPLT_IFP_MAC = 9,
    FP_TMPLT_IFP_MAC_TR = 10,
    FP_TMPLT_IFP_MAC_IP = 11,
    FP_TMPLT_IFP_IPV6 = 12,
    FP_TMPLT_IFP_IPV6_F = 13,
    FP_TMPLT_IFP_SYS = 14,
    FP_TMPLT_IFP_SYS_ST = 15,
    FP_TMPLT_IPSG = 16,
    FP_TMPLT_IPSGV6 = 17,
    FP_TMPLT_DAI = 18,
    FP_TMPLT_IFP_LIMIT = 19,
    FP_TMPLT_IFP_LIMIT2 = 20,
    FP_TMPLT_IFP_RSVD_MC = 21,
    FP_TMPLT_IFP_VXLAN_ARP = 22,
    FP_TMPLT_IFP_UDF = 23,
    FP_TMPLT_DHCP_SP = 24,
    FP_TMPLT_SLA = 25,
    FP_TMPLT_IFP_ARP = 26,
    FP_TMPLT_EFP_IP = 29,
    FP_TMPLT_EFP_MAC = 30,
    FP_TMPLT_EFP_MAC_IP = 31,
    FP_TMPLT_EFP_IPV6 = 32,
    FP_TMPLT_EFP_LIMIT = 33,
    FP_TMPLT_EFP_LIMIT2 = 34,
    FP_TMPLT_COUNT = 36,
};

// A frame matches when it agrees with the value in the bits of the mask.
template<typename T>
struct Masked {
    T value;
    T mask;
};

// The mask that compares every bit.
template<typename T>
inline constexpr T all_ones = static_cast<T>(~0U);

template<size_t Size>
inline constexpr std::array<u8, Size> all_ones<std::array<u8, Size>> = [] {
    std::array<u8, Size> bytes{};
    bytes.fill(0xff);
    return bytes;
}();

// A bit list in KEL's layout whose bits an enumeration names.
template<typename Bit, u32 ByteCount>
struct NamedBits {
    constexpr void add(Bit bit) { KEL_BitLSet(bytes, static_cast<u32>(bit)); }
    constexpr bool has(Bit bit) const { return KEL_BitLTst(bytes, static_cast<u32>(bit)); }

    u8 bytes[ByteCount];
};

inline constexpr u32 max_user_fields = 8;
inline constexpr u32 max_user_field_bytes = 16;
using UserBytes = std::array<u8, max_user_field_bytes>;

} // namespace dax
