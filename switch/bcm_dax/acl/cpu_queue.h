// The CPU queue map: the one source of CPU queue numbers. Other features get it through acl.h.
#pragma once

#include "kernel/types.h"

#include <array>
#include <span>

namespace dax {

// The kinds of packet that go to the CPU. The numbers are the rows of the maps.
enum class CpuPacket : u32 {
    Arp = 0,
    ArpUnicast = 1,
    ArpBroadcast = 2,
    Bpdu = 3,
    Dhcp = 4,
    L2Cpu = 5,
    Igmp = 6,
    Http = 7,
    SshTelnet = 8,
    Snmp = 9,
    Ering = 10,
    Erps = 11,
    Elps = 12,
    Mrp = 13,
    Stp = 14,
    Pvst = 15,
    Vrrp = 16,
    Lbd = 17,
    Ndp = 18,
    Rip = 19,
    Ripng = 20,
    Ospf = 21,
    Ospfv3 = 22,
    Isis = 23,
    Bgp = 24,
    Dot1x = 25,
    Pppoe = 26,
    Vnbp = 27,
    Vtpp = 28,
    Vcgp = 29,
    Bfd = 30,
    BfdHardware = 31,
    Gvrp = 32,
    Gmrp = 33,
    Lldp = 34,
    Ntp = 35,
    Oam = 36,
    Lacp = 37,
    Vtp = 38,
    Cdp = 39,
    Icmp = 40,
    Tcp = 41,
    Elmi = 42,
    Udld = 43,
    Pagp = 44,
    Pim = 45,
    MacMove = 47,
    AclPeer = 50,
    Stack = 51,
    Ibc = 52,
    Scra = 53,
    Mld = 54,
    Ip2Me = 55,
    SflowSource = 56,
    SflowDestination = 57,
    Ptp = 58,
};
inline constexpr u32 cpu_packet_types = 59;

// An empty row has no name and queue 0.
struct CpuCosMapEntry {
    const char* name;
    s32 cpu_queue;
    u32 rx_map_index; // the SDK's mapping entry that leads `rx_reason` to the queue
    u32 rx_reason;    // 0: none
    u32 rx_packet_type;
    u32 reserved;
};

// A CPU port has the one number of queues or the other, and each has its map.
inline constexpr u32 few_cpu_queues = 8;
inline constexpr u32 many_cpu_queues = 48;

using CpuCosMap = std::array<CpuCosMapEntry, cpu_packet_types>;
extern const CpuCosMap cpu_cosmap_8;
extern const CpuCosMap cpu_cosmap_48;

// These three answer for the board's chip family, whose CPU port has 8 or 48 queues.
u32 cpu_queue_count();
const CpuCosMap& cpu_cosmap();
u32 cpu_queue_of(CpuPacket packet);

// For a packet type that may be none: -1 then, and `queue` as it was.
int bcm_pkt2cpuq_get(CpuPacket packet, u32& queue);

// Leaves the name as it is: a queue serves many packet types.
int cpu_cos_to_pkttype(u32 queue, std::span<char> name);

} // namespace dax
