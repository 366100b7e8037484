#include "bcm_dax/acl/cpu_queue.h"

#include "bcm_dax/core/core.h"
#include "sdk/packet.h"

namespace dax {
namespace {

constexpr s32 absent = -1;

struct QueueRow {
    CpuPacket packet;
    const char* name;
    s32 of_8;
    s32 of_48;
};

// clang-format off
constexpr QueueRow queue_rows[] = {
    {CpuPacket::Arp, "arp", 1, absent},
    {CpuPacket::ArpUnicast, "arp uc", 3, 20},
    {CpuPacket::ArpBroadcast, "arp bc", 1, 8},
    {CpuPacket::Bpdu, "bpdu", 6, 33},
    {CpuPacket::Dhcp, "dhcp", 2, 17},
    {CpuPacket::L2Cpu, "l2cpu", 4, 2},
    {CpuPacket::Igmp, "igmp", 3, 23},
    {CpuPacket::Http, "http(s)", 2, 14},
    {CpuPacket::SshTelnet, "ssh/telnet", 5, 31},
    {CpuPacket::Snmp, "snmp", 2, 14},
    {CpuPacket::Ering, "ering", 6, 34},
    {CpuPacket::Erps, "erps", 6, 34},
    {CpuPacket::Elps, "elps", 6, 34},
    {CpuPacket::Mrp, "mrp", 6, 34},
    {CpuPacket::Stp, "stp", 6, 33},
    {CpuPacket::Pvst, "pvst", 1, 10},
    {CpuPacket::Vrrp, "vrrp", 5, 27},
    {CpuPacket::Lbd, "lbd", 6, 32},
    {CpuPacket::Ndp, "ndp", 3, 20},
    {CpuPacket::Rip, "rip", 4, 25},
    {CpuPacket::Ripng, "ripng", absent, 25},
    {CpuPacket::Ospf, "ospf", 4, 25},
    {CpuPacket::Ospfv3, "ospfv3", 4, 25},
    {CpuPacket::Isis, "isis", 4, 25},
    {CpuPacket::Bgp, "bgp", absent, 24},
    {CpuPacket::Dot1x, "dot1x", 2, 18},
    {CpuPacket::Pppoe, "pppoe", 2, 16},
    {CpuPacket::Vnbp, "vnbp", 1, 7},
    {CpuPacket::Vtpp, "vtpp", 1, 7},
    {CpuPacket::Vcgp, "vcgp", 1, 7},
    {CpuPacket::Bfd, "bfd", 5, 28},
    {CpuPacket::BfdHardware, "bfd-hw", absent, 43},
    {CpuPacket::Gvrp, "gvrp", 1, 10},
    {CpuPacket::Gmrp, "gmrp", 1, 10},
    {CpuPacket::Lldp, "lldp", 2, 14},
    {CpuPacket::Ntp, "ntp(v6)", 5, 29},
    {CpuPacket::Oam, "oam", 2, 6},
    {CpuPacket::Lacp, "lacp", 6, 35},
    {CpuPacket::Vtp, "vtp", 1, 9},
    {CpuPacket::Cdp, "cdp", 1, 9},
    {CpuPacket::Icmp, "icmp", 2, 15},
    {CpuPacket::Tcp, "tcp", absent, 0},
    {CpuPacket::Elmi, "e-lmi", absent, 0},
    {CpuPacket::Udld, "udld", absent, 0},
    {CpuPacket::Pagp, "pagp", absent, 0},
    {CpuPacket::Pim, "pim", absent, 22},
    {CpuPacket::MacMove, "mac-move", absent, 0},
    {CpuPacket::AclPeer, "acl-peer", absent, 0},
    {CpuPacket::Stack, "stack", 7, 39},
    {CpuPacket::Ibc, "IBC", 7, 37},
    {CpuPacket::Scra, "SCRA", 7, 36},
    {CpuPacket::Mld, "mld", 4, 23},
    {CpuPacket::Ip2Me, "ip2me", 1, 6},
    {CpuPacket::SflowSource, "sflow", absent, 2},
    {CpuPacket::SflowDestination, "sflow", absent, 2},
    {CpuPacket::Ptp, "ptp", 6, absent},
};
// clang-format on

struct ReasonRow {
    CpuPacket packet;
    u32 map_index;
    bcm_rx_reason_t reason;
};

constexpr ReasonRow reasons_of_8[] = {
    {CpuPacket::Arp, 0, BCM_RX_REASON_ARP},   {CpuPacket::Bpdu, 1, BCM_RX_REASON_BPDU},
    {CpuPacket::Dhcp, 2, BCM_RX_REASON_DHCP}, {CpuPacket::L2Cpu, 3, BCM_RX_REASON_L2_TO_CPU},
    {CpuPacket::Igmp, 4, BCM_RX_REASON_IGMP},
};

constexpr ReasonRow reasons_of_48[] = {
    {CpuPacket::ArpUnicast, 10, BCM_RX_REASON_ARP},
    {CpuPacket::Bpdu, 12, BCM_RX_REASON_BPDU},
    {CpuPacket::Dhcp, 13, BCM_RX_REASON_DHCP},
    {CpuPacket::L2Cpu, 16, BCM_RX_REASON_L2_TO_CPU},
    {CpuPacket::Igmp, 14, BCM_RX_REASON_IGMP},
    {CpuPacket::MacMove, 15, BCM_RX_REASON_STATION_MOVE},
    {CpuPacket::AclPeer, 20, BCM_RX_REASON_RULE_MATCH},
    {CpuPacket::SflowSource, 18, BCM_RX_REASON_SAMPLE_SOURCE},
    {CpuPacket::SflowDestination, 19, BCM_RX_REASON_SAMPLE_DESTINATION},
};

consteval CpuCosMap map_of(s32 QueueRow::*queue, std::span<const ReasonRow> reasons)
{
    CpuCosMap map{};
    for (const QueueRow& row : queue_rows) {
        if (row.*queue != absent)
            map[static_cast<u32>(row.packet)] = {row.name, row.*queue, 0, 0, 0, 0};
    }
    for (const ReasonRow& row : reasons) {
        map[static_cast<u32>(row.packet)].rx_map_index = row.map_index;
        map[static_cast<u32>(row.packet)].rx_reason = row.reason;
    }
    return map;
}

constexpr bool queues_exist(const QueueRow& row)
{
    return row.of_8 < s32{few_cpu_queues} && row.of_48 < s32{many_cpu_queues};
}
static_assert(std::all_of(std::begin(queue_rows), std::end(queue_rows), queues_exist));

} // namespace

constexpr CpuCosMap cpu_cosmap_8 = map_of(&QueueRow::of_8, reasons_of_8);
constexpr CpuCosMap cpu_cosmap_48 = map_of(&QueueRow::of_48, reasons_of_48);

u32 cpu_queue_count()
{
    const ChipFamily family = bcm_dax_switch_name_cmp();
    return family == ChipFamily::Bcm53346 || family == ChipFamily::Bcm56150 ? few_cpu_queues : many_cpu_queues;
}

const CpuCosMap& cpu_cosmap()
{
    return cpu_queue_count() == few_cpu_queues ? cpu_cosmap_8 : cpu_cosmap_48;
}

u32 cpu_queue_of(CpuPacket packet)
{
    return static_cast<u32>(cpu_cosmap()[static_cast<u32>(packet)].cpu_queue);
}

int bcm_pkt2cpuq_get(CpuPacket packet, u32& queue)
{
    if (static_cast<u32>(packet) >= cpu_packet_types)
        return -1;
    queue = cpu_queue_of(packet);
    return 0;
}

int cpu_cos_to_pkttype(u32 /*queue*/, std::span<char> /*name*/)
{
    return 0;
}

} // namespace dax
