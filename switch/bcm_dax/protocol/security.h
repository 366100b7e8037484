// First-hop security: DHCP and ND snooping, ARP inspection and source guard. Other features get it through protocol.h.
#pragma once

#include "bcm_dax/acl/acl.h"
#include "common/device.h"

namespace dax {

// DHCP and DHCPv6.

// Both kinds of port send their clients' requests to the CPU. A server's replies go there too, or are discarded.
enum class SnoopState : u32 { Off = 0, Trusted = 1, Untrusted = 2 };

// `vlan_count` words follow the record.
struct DhcpVlanRequest {
    SnoopState state;
    u32 vlan_count;
};
static_assert(sizeof(DhcpVlanRequest) == 8);

// `inner_vlan_count` words follow the record.
struct DhcpDoubleVlanRequest {
    SnoopState state;
    u32 outer_vlan;
    u32 inner_vlan_count;
};
static_assert(sizeof(DhcpDoubleVlanRequest) == 12);

int bcm_lom_dhcp_rule_set(net_device* dev, SnoopState state);
int bcm_lom_dhcp6_rule_set(net_device& dev, SnoopState state);
int bcm_lom_dhcpsp_vlan_rule_set(net_device* dev, const DhcpVlanRequest* request);
int bcm_lom_dhcp6sp_vlan_rule_set(net_device* dev, const DhcpVlanRequest* request);
int bcm_lom_2vlan_dhcpsp_vlan_rule_set(net_device* dev, const DhcpDoubleVlanRequest* request);
int bcm_lom_2vlan_dhcp6sp_vlan_rule_set(net_device* dev, const DhcpDoubleVlanRequest* request);

// KEL's own rules for the servers that it trusts. They lie `rules_offset` bytes behind the descriptor's start.
int bcm_dax_dhcp6sp_trust_acl_set(const net_device& dev, AclGroupDesc& acl);
int bcm_dax_dhcp6sp_trust_acl_del(const net_device& dev, SnoopState state);

// `mode` is kel_enabled or kel_disabled.
int bcm_lom_dhcp_relay_rule_set(const net_device* dev, u32 mode);
int bcm_lom_dhcp_client_rule_set(const net_device* dev, u32 mode);
int bcm_lom_dhcp6_relay_rule_set(const net_device* dev, u32 mode);
int bcm_lom_dhcp6_zeroconfig_rule_set(u32 mode);

// Neighbour discovery.

enum class Trust : u32 { Trusted = 1, Untrusted = 2 };

enum class NdState : u32 { Unchanged = 0, Snoop = 1, Off = 2, Forward = 3 };

struct NdSnoopingRequest {
    u32 vlan;                // counts only when the command names no interface
    NdState ra_and_redirect; // cannot be forwarded: that is off too
    NdState ns;
    NdState na;
    NdState rs;
};
static_assert(sizeof(NdSnoopingRequest) == 20);

struct NdGuardRequest {
    Ipv6Address address;
    u32 unused;
    u32 vlan;       // 0: any
    MacAddress mac; // zero: any
    u32 ifindex;
    AclDaxContext_t key; // its ACL number names the binding
};
static_assert(sizeof(NdGuardRequest) == 52 && offsetof(NdGuardRequest, ifindex) == 32);

struct RaGuardRequest {
    u32 ifindex;
    Trust status; // an untrusted interface is guarded
};
static_assert(sizeof(RaGuardRequest) == 8);

int bcm_lom_nd_snooping_trust(const net_device* dev, Trust state);
int bcm_lom_nd_snooping_enable(const net_device* dev, const NdSnoopingRequest* request);
int bcm_lom_nd_snooping_guard_add(const NdGuardRequest* request);
int bcm_lom_nd_snooping_guard_del(const AclDaxContext_t& key);
int bcm_lom_RA_rule_set(const RaGuardRequest& request);
int bcm_lom_ndp_pkt_tocpu(u32 mode);

// ARP inspection and rate limits.

struct ArpBinding {
    u32 ip;         // 0: any
    u16 vlan;       // 0: any
    MacAddress mac; // zero: any
    u32 ip_mask;
};
static_assert(sizeof(ArpBinding) == 16);

struct ArpRateLimit {
    u32 acl_id; // written by set, read by delete
    u32 cir;    // packets a second
};
static_assert(sizeof(ArpRateLimit) == 8);

// Asks for one packet counter of an ACL.
struct PacketCountRequest {
    u32 acl_id;
    AclCounter packets;
};
static_assert(sizeof(PacketCountRequest) == 12);

int bcm_dax_dai_port_filter_set(const net_device* dev, Trust trust);
int bcm_dax_dai_vlan_filter_set(const net_device& dev, const u32& vlan);
int bcm_dax_dai_vlan_filter_del(const net_device& dev, const u32& vlan);
int bcm_dax_dai_binding_rule_set(const net_device* dev, const ArpBinding* binding);
int bcm_dax_dai_binding_rule_del(const net_device& dev, const ArpBinding* binding);
void bcm_dai_debug_show_var();

// Reading either counter clears it.
int bcm_dax_arp_rate_limit_set(const net_device* dev, ArpRateLimit* limit, bool enable);
int bcm_dax_arp_rate_limit_get(const net_device& dev, PacketCountRequest& dropped);
int bcm_dax_arp_rate_limit_packet_set(const net_device& dev, bool on);
int bcm_dax_arp_rate_limit_packet_stat_get(const net_device& dev, AclCounter& packets);

// IP source guard.

enum class SourceIpType : u32 { Ipv4 = 1, Ipv6 = 2 };

struct SourceGuardRequest {
    // Bits of ulBindFlag.
    static constexpr u32 bind_ipv4 = 0x4;
    static constexpr u32 default_deny = 0x10; // no binding, but what stops every source that has none
    static constexpr u32 bind_ipv6 = 0x20;

    static constexpr u32 keep_cos = 0xffffffff;

    struct Address {
        union {
            u32 ipv4;
            Ipv6Address ipv6;
        };
        u32 unused;
    };

    u32 ulBindFlag;
    SourceIpType ulSrcIpType;
    Address source;
    Address mask;
    u32 ulBindVlan; // 0: any
    u32 ulBindPort;
    u32 ulAclNo;           // written by set, read by delete
    MacAddress BindSrcMac; // zero: any
    u32 cos;
    u32 rate_kbps; // 0: no limit
    u32 burst_kbyte;
};
static_assert(sizeof(SourceGuardRequest) == 80 && offsetof(SourceGuardRequest, ulBindVlan) == 48);

int bcm_lom_ip_source_guard_add(SourceGuardRequest* request);
int bcm_lom_ip_source_guard_del(const SourceGuardRequest& request);

} // namespace dax
