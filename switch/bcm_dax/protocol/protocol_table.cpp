#include "bcm_dax/protocol/protocol_table.h"

#include "bcm_dax/core/core.h"
#include "bcm_dax/protocol/rules.h"

namespace dax {
namespace {

using P = Protocol;
using Q = CpuPacket;
using namespace acl_action;

// clang-format off

// What a rule can do. "Keep" forwards a frame even where a rule of another group drops it.
constexpr FrameAction trap(Q row)          { return {trap_actions, row}; }
constexpr FrameAction copy(Q row)          { return {COPY_TO_CPU | CPU_COSQ, row}; }
constexpr FrameAction copy_keep(Q row)     { return {COPY_TO_CPU | CPU_COSQ | NO_DROP, row}; }
constexpr FrameAction copy_unlearnt(Q row) { return {COPY_TO_CPU | CPU_COSQ | DNL_SMAC, row}; }
constexpr FrameAction queue(Q row)         { return {CPU_COSQ, row}; } // if it goes to the CPU anyway
constexpr FrameAction queue_keep(Q row)    { return {CPU_COSQ | NO_DROP, row}; }
constexpr FrameAction discard      = {discard_actions};
constexpr FrameAction drop_no_copy = {DROP | DNCP_TO_CPU};
constexpr FrameAction pass         = {NO_DROP | DNSW_CPU};
constexpr FrameAction permit       = {NO_DROP};
constexpr FrameAction count        = {STATISTIC};
constexpr FrameAction top_priority = {.flags = SET_LOCALPRIO, .local_priority = 7};

// The shapes that matches have.
constexpr u16 any = 0;
constexpr Masked<MacAddress> exactly(const MacAddress& mac) { return {mac, full_mac_mask}; }
constexpr FrameMatch of_type(u16 type)                      { return {.ether_type = type}; }
constexpr FrameMatch sent_to(const MacAddress& mac, u16 type = any) { return {.dmac = exactly(mac), .ether_type = type}; }
constexpr FrameMatch ipv6_group(u8 last)                    { return {.ipv6_group = last}; }
// clang-format on

constexpr FrameMatch ipv4_group(u8 last)
{
    return {.dst_ip = {ipv4_address(224, 0, 0, last), all_ones<u32>}};
}

constexpr FrameMatch ip(u16 type, u8 protocol, u16 src_port = any, u16 dst_port = any)
{
    return {.ether_type = type, .ip_protocol = protocol, .src_port = src_port, .dst_port = dst_port};
}

constexpr FrameMatch ipv4(u8 protocol, u16 src_port = any, u16 dst_port = any)
{
    return ip(ethertype::ipv4, protocol, src_port, dst_port);
}

constexpr FrameMatch ipv6(u8 next_header, u16 src_port = any, u16 dst_port = any)
{
    return {.ether_type = ethertype::ipv6, .next_header = next_header, .src_port = src_port, .dst_port = dst_port};
}

constexpr FrameMatch sent_to(const MacAddress& mac, FrameMatch match)
{
    match.dmac = exactly(mac);
    return match;
}

constexpr FrameMatch nd(u8 type)
{
    return {.ether_type = ethertype::ipv6, .next_header = ip_proto::icmpv6, .icmpv6_type = type};
}

constexpr FrameMatch slow(u8 subtype)
{
    return {.dmac = exactly(group_mac::slow_protocols), .ether_type = ethertype::slow_protocols, .subtype = subtype};
}

constexpr FrameMatch pppoe(u16 stage)
{
    constexpr u8 forwarding = 4;
    return {.ether_type = stage, .stp_state = forwarding};
}

// Only the last two bytes of the group 224.0.0.184 are compared.
constexpr FrameMatch bfd_group(u16 port)
{
    return {.ip_protocol = ip_proto::udp,
            .dst_ip = {ipv4_address(224, 0, 0, 184), ipv4_address(0, 0, 255, 255)},
            .dst_port = port};
}

constexpr FrameMatch to_switch(u16 type, u8 opcode = 0)
{
    return {.system_mac = SystemMac::AsDestination, .ether_type = type, .opcode = opcode};
}

using ip_proto::tcp;
using ip_proto::udp;

constexpr MacAddress group_bit = {0x01};
constexpr MacAddress pvst_mac = {0x01, 0x00, 0x0c, 0xcc, 0xcc, 0xcd};
constexpr MacAddress cdp_mac = {0x01, 0x00, 0x0c, 0xcc, 0xcc, 0xcc};
constexpr MacAddress all_isis_mac = {0x09, 0x00, 0x2b, 0x00, 0x00, 0x05};
constexpr MacAddress pim6_mac = {0x33, 0x33, 0x00, 0x00, 0x00, 0x0d};
constexpr u8 pim_group = 13;
constexpr u8 ptp_group = 107;
constexpr u16 arp_request = 1;

// clang-format off

// The frames that more than one rule is about.
constexpr FrameMatch every_frame   = {};
constexpr FrameMatch arp           = of_type(ethertype::arp);
constexpr FrameMatch dhcp_request  = ipv4(udp, l4_port::dhcp_client, l4_port::dhcp_server);
constexpr FrameMatch dhcp_reply    = ipv4(udp, l4_port::dhcp_server, l4_port::dhcp_client);
constexpr FrameMatch dhcp6_request = ipv6(udp, l4_port::dhcp6_client, l4_port::dhcp6_server);
constexpr FrameMatch dhcp6_reply   = ipv6(udp, l4_port::dhcp6_server, l4_port::dhcp6_client);
constexpr FrameMatch nd_rs         = nd(nd_type::router_solicitation);
constexpr FrameMatch nd_ra         = nd(nd_type::router_advertisement);
constexpr FrameMatch nd_ns         = nd(nd_type::neighbour_solicitation);
constexpr FrameMatch nd_na         = nd(nd_type::neighbour_advertisement);
constexpr FrameMatch nd_redirect   = nd(nd_type::redirect);
constexpr FrameMatch bpdu          = sent_to(group_mac::bridges);
constexpr FrameMatch private_bpdu  = sent_to(group_mac::bridges, ethertype::private_bpdu);
constexpr FrameMatch lldp          = sent_to(group_mac::nearest_bridge, ethertype::lldp);
constexpr FrameMatch pvst          = sent_to(pvst_mac, ethertype::pvst);
constexpr FrameMatch pagp          = sent_to(cdp_mac, ethertype::pagp);

// The rule types, which are the groups in which rules compete.
constexpr RuleType sys_group = RuleType::System;
constexpr RuleType v6_acl    = RuleType::Ipv6;
constexpr RuleType v4_guard  = RuleType::Ipv4SourceGuard;
constexpr RuleType v6_guard  = RuleType::Ipv6SourceGuard;
constexpr RuleType arp_guard = RuleType::ArpInspection;
constexpr RuleType snooping  = RuleType::DhcpServerProtection;

// Where a row ends early, its priority is 100 and its type `sys_group`.
constexpr ProtocolRule shared_rules[] = {
    // Sources that no frame can rightly have
    {P::OwnSource,          {.system_mac = SystemMac::AsSource},                   discard,               300, v4_guard},
    {P::GroupSource,        {.smac = {{group_bit, group_bit}}},                    discard,               200, v4_guard},

    // Substation traffic
    {P::Goose,              of_type(ethertype::goose),                             top_priority},
    {P::SampledValues,      of_type(ethertype::sampled_values),                    top_priority},

    // Rings, loops and KEL's own protocols
    {P::Erps,               {.dmac = {{group_mac::erps(0), group_mac::any_erps_ring_mask}}}, copy_unlearnt(Q::Erps), 200},
    {P::Ering,              of_type(ethertype::ering),                             copy(Q::Ering)},
    {P::LoopDetection,      of_type(ethertype::loop_detection),                    trap(Q::Lbd)},
    {P::Vtpp,               {.dmac = Masked<MacAddress>{}, .ether_type = ethertype::vtpp}, trap(Q::Vtpp)},
    {P::VtppBroadcast,      sent_to(broadcast_mac, ethertype::vtpp),               trap(Q::Vtpp)},
    {P::Vcgp,               of_type(ethertype::vcgp),                              copy(Q::Vcgp)},
    {P::VcgpSecond,         of_type(ethertype::vcgp_second),                       copy(Q::Vcgp)},
    {P::StackScra,          of_type(ethertype::stack_scra),                        queue(Q::Scra)},
    {P::StackIbc,           of_type(ethertype::stack_ibc),                         queue(Q::Ibc)},
    {P::Stack,              of_type(ethertype::stack),                             queue(Q::Stack)},

    // Management
    {P::Icmp,               ipv4(ip_proto::icmp),                                  queue(Q::Icmp)},
    {P::Tcp,                ipv4(tcp),                                             queue(Q::Tcp)},
    {P::Snmp,               ipv4(udp, any, l4_port::snmp),                         queue(Q::Snmp)},
    {P::Ssh,                ipv4(tcp, any, l4_port::ssh),                          queue(Q::SshTelnet)},
    {P::TelnetToSwitch,     ipv4(tcp, any, l4_port::telnet),                       queue(Q::SshTelnet)},
    {P::TelnetFromSwitch,   ipv4(tcp, l4_port::telnet, any),                       queue(Q::SshTelnet)},
    {P::Http,               ipv4(tcp, any, l4_port::http),                         queue(Q::Http)},
    {P::Https,              ipv4(tcp, any, l4_port::https),                        queue(Q::Http)},
    {P::Ntp,                ip(any, udp, any, l4_port::ntp),                       queue(Q::Ntp)},

    // Routing
    {P::RipV1,              sent_to(broadcast_mac, ipv4(udp, any, l4_port::rip)),  copy(Q::Rip)},
    {P::RipV2,              ipv4_group(9),                                         copy(Q::Rip)},
    {P::Ripng,              ipv6_group(9),                                         copy(Q::Ripng),        100, v6_acl},
    {P::OspfAllRouters,     ipv4_group(5),                                         copy(Q::Ospf)},
    {P::OspfDesignated,     ipv4_group(6),                                         copy(Q::Ospf)},
    {P::Ospfv3AllRouters,   ipv6_group(5),                                         copy(Q::Ospfv3),       100, v6_acl},
    {P::Ospfv3Designated,   ipv6_group(6),                                         copy(Q::Ospfv3),       100, v6_acl},
    {P::Ospfv3Queue,        ipv6(ip_proto::ospf),                                  queue(Q::Ospf)},
    {P::IsisLevel1,         sent_to(group_mac::ieee(0x14)),                        copy(Q::Isis)},
    {P::IsisLevel2,         sent_to(group_mac::ieee(0x15)),                        copy(Q::Isis)},
    {P::IsisAll,            sent_to(all_isis_mac),                                 copy(Q::Isis)},
    {P::BgpToSwitch,        ip(any, tcp, any, l4_port::bgp),                       queue(Q::Bgp)},
    {P::BgpFromSwitch,      ip(any, tcp, l4_port::bgp, any),                       queue(Q::Bgp)},
    {P::BfdSingleHop,       bfd_group(l4_port::bfd_single_hop),                    trap(Q::Bfd),          200},
    {P::BfdMultiHop,        bfd_group(l4_port::bfd_multi_hop),                     trap(Q::Bfd),          200},
    {P::BfdSingleHopQueue,  ip(any, udp, any, l4_port::bfd_single_hop),            queue(Q::Bfd)},
    {P::BfdMultiHopQueue,   ip(any, udp, any, l4_port::bfd_multi_hop),             queue(Q::Bfd)},

    // Multicast
    {P::Pim,                sent_to(group_mac::ipv4_local(pim_group), ipv4(ip_proto::pim)), copy(Q::Pim)},
    {P::Pim6,               sent_to(pim6_mac, ip(ethertype::ipv6, ip_proto::pim)), copy(Q::Pim)},
    {P::Igmp,               ipv4(ip_proto::igmp),                                  queue(Q::Igmp),        0},
    {P::Mld,                {.dmac = any_ipv6_group, .ether_type = ethertype::ipv6, .next_header = ip_proto::icmpv6},
                                                                                   queue(Q::Mld),         0},

    // DHCP and PPPoE
    {P::DhcpRelay,          ipv4(udp, any, l4_port::dhcp_server),                  trap(Q::Dhcp)},
    {P::DhcpRequest,        dhcp_request,                                          trap(Q::Dhcp)},
    {P::DhcpReply,          dhcp_reply,                                            trap(Q::Dhcp)},
    {P::DhcpReplyCopy,      dhcp_reply,                                            copy(Q::Dhcp)},
    {P::DhcpReplyDiscard,   dhcp_reply,                                            discard},
    {P::DhcpFromClients,    ipv4(udp, l4_port::dhcp_client, any),                  queue(Q::Dhcp),        0},
    {P::DhcpFromServers,    ipv4(udp, l4_port::dhcp_server, any),                  queue(Q::Dhcp),        0},
    {P::Dhcp6Request,       dhcp6_request,                                         trap(Q::Dhcp),         200, v6_guard},
    {P::Dhcp6Reply,         dhcp6_reply,                                           trap(Q::Dhcp),         200, v6_guard},
    {P::Dhcp6ReplyDiscard,  dhcp6_reply,                                           discard,               200, v6_guard},
    {P::Dhcp6ZeroConfig,    dhcp6_reply,                                           copy(Q::Dhcp)},
    {P::PppoeDiscovery,     pppoe(ethertype::pppoe_discovery),                     trap(Q::Pppoe)},
    {P::PppoeSession,       pppoe(ethertype::pppoe_session),                       trap(Q::Pppoe)},

    // Neighbour discovery
    {P::NaQueue,            nd_na,                                                 queue(Q::ArpUnicast),       10,  v6_guard},
    {P::NsQueue,            nd_ns,                                                 queue(Q::ArpBroadcast),     10,  v6_guard},
    {P::NaTrusted,          nd_na,                                                 copy_keep(Q::ArpUnicast),   200, v6_guard},
    {P::NsTrusted,          nd_ns,                                                 copy_keep(Q::ArpBroadcast), 200, v6_guard},
    {P::RsTrusted,          nd_rs,                                                 copy_keep(Q::Icmp),         200, v6_guard},
    {P::RaTrusted,          nd_ra,                                                 copy_keep(Q::Icmp),         100, v6_guard},
    {P::RedirectTrusted,    nd_redirect,                                           copy_keep(Q::Icmp),         100, v6_guard},
    {P::NaSnooped,          nd_na,                                                 trap(Q::Icmp),              100, v6_guard},
    {P::NsSnooped,          nd_ns,                                                 trap(Q::Icmp),              100, v6_guard},
    {P::RsSnooped,          nd_rs,                                                 trap(Q::Icmp),              100, v6_guard},
    {P::RaSnooped,          nd_ra,                                                 trap(Q::Icmp),              10,  v6_guard},
    {P::RedirectSnooped,    nd_redirect,                                           trap(Q::Icmp),              10,  v6_guard},
    {P::NaForwarded,        nd_na,                                                 copy_keep(Q::ArpUnicast),   100, v6_guard},
    {P::NsForwarded,        nd_ns,                                                 copy_keep(Q::ArpBroadcast), 100, v6_guard},
    {P::RsForwarded,        nd_rs,                                                 copy_keep(Q::Icmp),         100, v6_guard},
    {P::NsZeroConfig,       nd_ns,                                                 copy_keep(Q::ArpBroadcast), 200},
    {P::RaGuard,            {.next_header = ip_proto::icmpv6, .icmpv6_type = nd_type::router_advertisement},
                                                                                   discard,                    10,  v6_acl},

    // ARP and source guard
    {P::Arp,                arp,                                                   copy(Q::ArpBroadcast),  300},
    {P::ArpBroadcast,       sent_to(broadcast_mac, arp),                           queue(Q::ArpBroadcast), 0},
    {P::ArpDeny,            arp,                                                   discard,                0,  arp_guard},
    {P::ArpRequestDeny,     {.ether_type = ethertype::arp, .arp_operation = arp_request}, drop_no_copy,    10, arp_guard},
    {P::Ipv4Deny,           of_type(ethertype::ipv4),                              discard,                10, v4_guard},
    {P::DenyAll,            every_frame,                                           discard,                0,  v6_guard},

    // Layer-2 control protocols
    {P::Bpdu,               bpdu,                                                  trap(Q::Stp)},
    {P::BpduDiscard,        bpdu,                                                  discard,               10},
    {P::PrivateBpdu,        private_bpdu,                                          trap(Q::Stp),          200},
    {P::PrivateBpduDiscard, private_bpdu,                                          discard,               10},
    {P::Lacp,               slow(slow_subtype::lacp),                              trap(Q::Lacp)},
    {P::LacpDiscard,        slow(slow_subtype::lacp),                              discard,               10},
    {P::Marker,             slow(slow_subtype::marker),                            trap(Q::Lacp)},
    {P::MarkerDiscard,      slow(slow_subtype::marker),                            discard,               10},
    {P::Esmc,               slow(slow_subtype::esmc),                              trap(Q::Lacp)},
    {P::EsmcDiscard,        slow(slow_subtype::esmc),                              discard,               10},
    {P::LinkOam,            slow(slow_subtype::link_oam),                          trap(Q::Oam),          300},
    {P::LinkOamDiscard,     slow(slow_subtype::link_oam),                          discard,               10},
    {P::LinkOamAnyDestination, {.ether_type = ethertype::slow_protocols, .subtype = slow_subtype::link_oam},
                                                                                   trap(Q::Oam),          300},
    {P::Lldp,               lldp,                                                  trap(Q::Lldp)},
    {P::LldpDiscard,        lldp,                                                  discard,               10},
    {P::LldpCopy,           of_type(ethertype::lldp),                              copy(Q::Lldp)},
    {P::Eapol,              of_type(ethertype::eapol),                             trap(Q::Dot1x)},
    {P::EapolDiscard,       of_type(ethertype::eapol),                             discard},
    {P::Elmi,               sent_to(group_mac::elmi, ethertype::elmi),             trap(Q::Elmi)},
    {P::ElmiDiscard,        sent_to(group_mac::elmi, ethertype::elmi),             discard},
    {P::Gvrp,               sent_to(group_mac::gvrp),                              trap(Q::Stp)},
    {P::GvrpDiscard,        sent_to(group_mac::gvrp),                              discard,               10},
    {P::Gmrp,               sent_to(group_mac::gmrp),                              trap(Q::Stp)},
    {P::GmrpDiscard,        sent_to(group_mac::gmrp),                              discard,               10},
    {P::Pvst,               pvst,                                                  trap(Q::Pvst)},
    {P::PvstDiscard,        pvst,                                                  discard},
    {P::PvstPass,           pvst,                                                  pass,                  200},
    {P::Pagp,               pagp,                                                  trap(Q::Pagp)},
    {P::PagpDiscard,        pagp,                                                  discard},
    {P::PagpPass,           pagp,                                                  pass,                  200},
    {P::Cdp,                sent_to(cdp_mac, ethertype::cdp),                      trap(Q::Cdp)},
    {P::CdpDiscard,         sent_to(cdp_mac, ethertype::cdp),                      discard},
    {P::Vtp,                sent_to(cdp_mac, ethertype::vtp),                      trap(Q::Vtp)},
    {P::VtpDiscard,         sent_to(cdp_mac, ethertype::vtp),                      discard},
    {P::Udld,               sent_to(cdp_mac, ethertype::udld),                     trap(Q::Udld)},
    {P::UdldDiscard,        sent_to(cdp_mac, ethertype::udld),                     discard},

    // Measurement and time
    {P::CfmSlm,             to_switch(ethertype::cfm, cfm_opcode::slm),            trap(Q::Oam)},
    {P::CfmSlr,             to_switch(ethertype::cfm, cfm_opcode::slr),            trap(Q::Oam)},
    {P::PtpOverEthernet,    sent_to(group_mac::nearest_bridge, ethertype::ptp),    trap(Q::Ptp)},
    {P::PtpOverUdp,         {.dmac = exactly(group_mac::ipv4_local(ptp_group)), .ether_type = ethertype::ipv4,
                             .dst_ip = ipv4_group(ptp_group).dst_ip},              trap(Q::Ptp)},
    {P::PtpToSwitch,        to_switch(ethertype::ptp),                             trap(Q::Ptp)},
};
// clang-format on

constexpr const ProtocolRule* find(std::span<const ProtocolRule> table, Protocol protocol)
{
    for (const ProtocolRule& row : table) {
        if (row.protocol == protocol)
            return &row;
    }
    return nullptr;
}

struct Changes {
    std::optional<FrameMatch> match{};
    std::optional<FrameAction> action{};
    std::optional<s32> priority{};
    std::optional<RuleType> type{};
};

// The protocol's row of the table above, but for the changes.
consteval ProtocolRule like(Protocol protocol, const Changes& but = {})
{
    const ProtocolRule& row = *find(shared_rules, protocol);
    return {protocol, but.match.value_or(row.match), but.action.value_or(row.action),
            but.priority.value_or(row.priority), but.type.value_or(row.type)};
}

// clang-format off
constexpr ProtocolRule per_vlan_rules[] = {
    like(P::NaSnooped),
    like(P::NsSnooped),
    like(P::RsSnooped),
    like(P::NaForwarded,       {.priority = 200, .type = sys_group}),
    like(P::NsForwarded,       {.priority = 200, .type = sys_group}),
    like(P::RsForwarded,       {.priority = 200, .type = sys_group}),
    like(P::RaSnooped,         {.action = discard, .priority = 300}), // above a trusted port
    like(P::RedirectSnooped,   {.action = discard, .priority = 300}),
};

constexpr ProtocolRule per_interface_rules[] = {
    like(P::Pim), // but see per_interface_rule_of()
    like(P::Pim6,              {.match = sent_to(pim6_mac, ipv6(ip_proto::pim))}),
    like(P::DhcpRelay),
    like(P::DhcpRequest),
    like(P::DhcpReply),
    like(P::DhcpReplyCopy),
    like(P::DhcpReplyDiscard),
    like(P::Dhcp6Request,      {.type = sys_group}),
    like(P::Dhcp6Reply,        {.type = sys_group}),
    like(P::Dhcp6ReplyDiscard, {.type = sys_group}),
    like(P::NaQueue,           {.action = queue_keep(Q::ArpUnicast), .priority = 100, .type = sys_group}),
    like(P::NsQueue,           {.action = queue_keep(Q::ArpBroadcast), .priority = 100, .type = sys_group}),
    like(P::Ipv4Deny),
    like(P::DenyAll),
    like(P::ArpDeny),
    like(P::ArpRequestDeny),
    like(P::RaGuard),
};

// The snooping group has no next-header field.
constexpr FrameMatch snooped_dhcp6_request = ip(ethertype::ipv6, udp, l4_port::dhcp6_client, l4_port::dhcp6_server);
constexpr FrameMatch snooped_dhcp6_reply   = ip(ethertype::ipv6, udp, l4_port::dhcp6_server, l4_port::dhcp6_client);

constexpr ProtocolRule templates[] = {
    like(P::DhcpRequest,       {.type = snooping}),
    like(P::DhcpReply,         {.type = snooping}),
    like(P::DhcpReplyDiscard,  {.type = snooping}),
    like(P::Dhcp6Request,      {.match = snooped_dhcp6_request, .type = snooping}),
    like(P::Dhcp6Reply,        {.match = snooped_dhcp6_reply, .type = snooping}),
    like(P::Dhcp6ReplyDiscard, {.match = snooped_dhcp6_reply, .type = snooping}),
    like(P::NaQueue),
    like(P::NsQueue),
    like(P::ArpDeny),
    like(P::ArpRequestDeny),
    {P::ArpPermit,    arp,                      permit,                           100, arp_guard},
    {P::ArpCount,     arp,                      count,                            10,  v4_guard},
    {P::Ipv4Permit,   of_type(ethertype::ipv4), permit,                           100, v4_guard},
    {P::PermitAll,    every_frame,              permit,                           100, v6_guard},
    {P::CfmLoopback,  every_frame,              {COPY_TO_CPU},                    200},
    {P::Vrrp,         every_frame,              trap(Q::Vrrp)},
    {P::CountedTrap,  every_frame,              {COPY_TO_CPU | DROP | STATISTIC}, 200},
    {P::CountIngress, every_frame,              count,                            100, RuleType::SecondRateLimit},
    {P::CountEgress,  every_frame,              count,                            100, RuleType::SecondRateLimit},
};

constexpr ProtocolRule cpu_queue_rules[] = {
    like(P::StackScra, {.priority = 0}),
    like(P::StackIbc,  {.priority = 0}),
    like(P::Stack,     {.priority = 0}),
    {P::StackScraSecond, of_type(ethertype::stack_scra_second), queue(Q::Scra), 0},
    {P::OspfQueue,       ipv4(ip_proto::ospf),                  queue(Q::Ospf), 0},
};
// clang-format on

void match_layer2(const FrameMatch& match, AclRuleRec& rule)
{
    if (match.dmac)
        rule.match_dst_mac(match.dmac->value, match.dmac->mask);
    if (match.smac)
        rule.match_src_mac(match.smac->value, match.smac->mask);
    if (match.system_mac == SystemMac::AsDestination)
        rule.match_dst_mac(sys_info.system_mac);
    if (match.system_mac == SystemMac::AsSource)
        rule.match_src_mac(sys_info.system_mac);
    if (match.ether_type)
        rule.match_ether_type(match.ether_type);
    if (match.subtype)
        rule.match_subtype(match.subtype);
    if (match.opcode)
        rule.match_opcode(match.opcode);
    if (match.arp_operation)
        rule.match_arp_operation(match.arp_operation);
    if (match.stp_state)
        rule.match_stp_state(match.stp_state, all_ones<u16>);
}

void match_ip(const FrameMatch& match, AclRuleRec& rule)
{
    if (match.ip_protocol)
        rule.match_ip_protocol(match.ip_protocol);
    if (match.next_header)
        rule.match_next_header(match.next_header);
    if (match.dst_ip.mask)
        rule.match_dst_ip(match.dst_ip.value, match.dst_ip.mask);
    if (match.ipv6_group)
        rule.match_dst_ipv6(link_local_group(match.ipv6_group));
    if (match.src_port)
        rule.match_l4_src_port(match.src_port);
    if (match.dst_port)
        rule.match_l4_dst_port(match.dst_port);
    if (match.icmpv6_type)
        rule.match_icmpv6_type(match.icmpv6_type);
}

} // namespace

const ProtocolRule* shared_rule_of(Protocol protocol)
{
    return find(shared_rules, protocol);
}

const ProtocolRule* per_vlan_rule_of(Protocol protocol)
{
    return find(per_vlan_rules, protocol);
}

std::optional<ProtocolRule> per_interface_rule_of(Protocol protocol)
{
    const ProtocolRule* const found = find(per_interface_rules, protocol);
    if (!found)
        return {};
    ProtocolRule row = *found;
    if (protocol == P::Pim && bcm_dax_switch_name_cmp() != ChipFamily::Bcm56334)
        row.type = RuleType::MacIpv4;
    return row;
}

const ProtocolRule* template_of(Protocol protocol)
{
    return find(templates, protocol);
}

const ProtocolRule* cpu_queue_rule_of(Protocol protocol)
{
    return find(cpu_queue_rules, protocol);
}

void translate(const ProtocolRule& row, AclRuleRec& rule)
{
    rule.start(row.type, row.priority).with(row.action.flags);
    match_layer2(row.match, rule);
    match_ip(row.match, rule);
    if (rule.action.has_any(CPU_COSQ))
        rule.set_cpu_queue(cpu_queue_of(row.action.queue));
    if (rule.action.has_any(SET_LOCALPRIO))
        rule.set_local_priority(row.action.local_priority);
}

} // namespace dax
