// The limits on what the chips send to the CPU. Other features get this through qos.h.
#pragma once

#include "bcm_dax/acl/acl.h"
#include "bcm_dax/protocol/protocol.h"
#include "common/debug_output.h"
#include "common/device.h"

namespace dax {

// The CPU's queues and their default limits.

// Programs the defaults; may be run again. 0, or the SDK's results.
int bcm_rate_cpu_init();

// Such a chip limits its CPU port as any port, in kbit/s; the others do it in packets, by the four functions below.
bool has_shaped_cpu_port(int unit);

int bcm_rate_cpu_port_set(int unit, u32 rate, u32 burst);
int bcm_rate_cpu_port_get(int unit, u32& rate, u32& burst);
int bcm_rate_cpu_cos_set(int unit, u32 queue, u32 rate, u32 burst);
int bcm_rate_cpu_cos_get(int unit, u32 queue, u32& rate, u32& burst);

// Of a queue on a shaped CPU port, these are its minimum and its maximum rate.
struct CpuLimit {
    u32 rate;
    u32 burst;
};

// The limit of a queue, or of whole_cpu_port, by whichever means the chip has. It is read from unit 0.
int cpu_limit_get(u32 queue, CpuLimit& limit);
int cpu_limit_set(int unit, u32 queue, CpuLimit limit);
// The limit of the queue with this number, also of queue 48 on a chip where that number is no whole port.
int cpu_queue_limit_set(int unit, u32 queue, CpuLimit limit);

// These write one entry of every unit's queue map.
int bcm_rate_cpu_cos_map(u32 index, u32 reason, u32 packet_type, u32 packet_type_mask, u32 queue);
int bcm_rate_intcos_to_cpucos(u32 index, u32 priority, u32 queue);

// CPU CAR. What is set is divided between the chips, and what is read is their sum.

enum class CpuCarType : u32 {
    ByQueue = 0, // the request names the queue
    All = 1,     // the whole CPU port; of a port's rules, every type
    Arp = 2,
    Dhcp = 3,
    Icmp = 4,
    Igmp = 5,
    Bpdu = 6,
    Mld = 8,
    Stp = 9,
    Lacp = 10,
    Lldp = 11,
    Oam = 12,
    ArpUnicast = 13,
};
inline constexpr u32 cpu_car_types = 14;

// In place of a queue: the number behind the last of all.
inline constexpr u32 whole_cpu_port = many_cpu_queues;

enum class CpuCarMode : u32 { Unset = 0, Pps = 1, Kbps = 2 };

struct CpcarHw {
    CpuCarType ulType = CpuCarType::ByQueue;
    u32 ulQueueId = 0;
    u32 reset_queue = 0; // the statistics reset reads this in place of ulQueueId
    CpuCarMode ulMode = CpuCarMode::Unset;
    u32 ulCir = 0;
    u32 ulCbs = 0;
    u32 ulPps = 0;
};
static_assert(sizeof(CpcarHw) == 28);

struct CarStatics {
    CpuCarType ulType = CpuCarType::ByQueue;
    u32 ulQueueId = 0;
    u32 ulProLst = 0;
    AclCounters counters{};
};
static_assert(sizeof(CarStatics) == 44);

struct CosQRateHw {
    u32 queue;
    u32 rate; // a second: bytes on a shaped CPU port, else packets
};
static_assert(sizeof(CosQRateHw) == 8);

struct TypeCos {
    CpuCarType ulType;
    u32 queue;
};
static_assert(sizeof(TypeCos) == 8);

// Fills the tables; the chips keep the limits of bcm_rate_cpu_init.
int bcm_lom_cpupro_init();

int bcm_lom_cpu_protect_car_global_enable(const CpcarHw* request);
int bcm_lom_cpu_protect_car_cos_rate_get(CpcarHw* request);
int bcm_lom_cpu_protect_car_stats_global_get(CarStatics* request);
int bcm_lom_cpu_protect_car_stats_golbal_reset(const CpcarHw* request);
int bcm_lom_cpu_cosq_current_rate_get(CosQRateHw* request);
int bcm_lom_cpu_protect_type_to_queue(TypeCos* request);

// This mode lifts the limits that would slow a software download; any other restores what it found. KEL pairs them.
inline constexpr u32 cpu_car_suspend = 2;
int bcm_dax_upgrade_cpucar_set(u32 mode);

// The length by which an 8-queue chip turns packets into bits.
int bcm_cpucar_pktlen_set(u32 queue, u32 length);

int bcm_cpucar_pktlen_show(u32 queue);
int bcm_cpucar_cosinfo_show(u32 queue);
int bcm_cpucar_cosinfo_show_new(DebugOutBuf* out, u32 queue);
int bcm_cpucos_info_all_show(DebugOutBuf* out);

// CPU CAR of one port and protocol, always by ulCir and ulCbs. Anything but a local port answers 0.

int bcm_lom_cpu_protect_car_port_enable(net_device* dev, const CpcarHw* request);
int bcm_lom_cpu_protect_car_port_disable(net_device* dev, const CpcarHw* request);
int bcm_lom_cpu_protect_car_stats_port_get(const net_device* dev, CarStatics* request);
int bcm_lom_cpu_protect_car_stats_port_reset(const net_device* dev, const CpcarHw* request);

// A port's own CPU queue for a type. These chips have none: the commands are refused and the map stays empty.

int bcm_lom_cpu_protect_car_port2cpuq_mapping_set(u32 ifindex, const TypeCos* request);
int bcm_lom_cpu_protect_car_port2cpuq_mapping_get(const net_device* dev, const TypeCos* request);
bool bcm_dax_port2cpuq_sysacl_check(Protocol protocol, CpuCarType& type);
// The queue, or -1.
int bcm_dax_port2cpuq_queueid_get(int unit, int port, CpuCarType type);
// The protocol's ACL on another port that has the same queue. Without one, `acl_id` stays as it is.
int bcm_dax_port2cpuq_aclid_get(int unit, int port, Protocol protocol, u32* acl_id);
int bcm_dax_port2cpuq_port_traversal(Protocol protocol, bool enable);
int bcm_lom_cpucar_port2cpuq_acl_init();
int bcm_cpucar_cosmapping_show(int unit, int port);
int bcm_cpucar_aclid_show(int unit, int port);

} // namespace dax
