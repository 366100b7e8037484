// The SDK's egress queues: scheduling, bandwidth, early discard and counters.
#pragma once

#include "sdk/types.h"

inline constexpr int BCM_COS_COUNT = 8; // of a front port

// In place of a queue: the whole port.
inline constexpr int BCM_COSQ_ALL = -1;
inline constexpr int BCM_COSQ_WHOLE_PORT = -2;

enum bcm_cosq_mode_t : int { BCM_COSQ_NONE = 0, BCM_COSQ_STRICT = 1, BCM_COSQ_WRR = 3, BCM_COSQ_DRR = 5 };

// What bcm_cosq_gport_add makes.
enum : u32 { BCM_COSQ_GPORT_SCHEDULER = 0x2, BCM_COSQ_GPORT_UCAST_QUEUE = 0x8, BCM_COSQ_GPORT_MCAST_QUEUE = 0x20 };

enum : u32 {
    BCM_COSQ_DISCARD_GREEN = 0x100,
    BCM_COSQ_DISCARD_YELLOW = 0x200,
    BCM_COSQ_DISCARD_RED = 0x400,
    BCM_COSQ_DISCARD_ALL = 0x700,
};

enum : int { BCM_COSQ_CONTROL_BURST_KBIT = 2 };

enum bcm_cosq_stat_t : int {
    BCM_COSQ_STAT_DROPPED_PACKETS = 0,
    BCM_COSQ_STAT_DROPPED_BYTES = 1,
    BCM_COSQ_STAT_OUT_PACKETS = 7,
    BCM_COSQ_STAT_OUT_BYTES = 8,
};

// The chip's own counters of a queue.
enum soc_counter_t : int {
    SOC_COUNTER_QUEUE_PACKETS = 53014,
    SOC_COUNTER_QUEUE_BYTES = 53015,
    SOC_COUNTER_QUEUE_DROPPED_PACKETS = 53020,
    SOC_COUNTER_QUEUE_DROPPED_BYTES = 53021,
};

extern "C" {

int bcm_cosq_mapping_set(int unit, int priority, int queue);
int bcm_cosq_port_sched_set(int unit, bcm_pbmp_t ports, bcm_cosq_mode_t mode, const int weights[BCM_COS_COUNT],
                            int delay);

// A maximum of 0 is no limit.
int bcm_cosq_port_bandwidth_set(int unit, int port, int queue, u32 min_kbps, u32 max_kbps, u32 flags);
int bcm_cosq_port_bandwidth_get(int unit, int port, int queue, u32* min_kbps, u32* max_kbps, u32* flags);
int bcmx_cosq_port_bandwidth_set(bcm_gport_t lport, int queue, u32 min_kbps, u32 max_kbps, u32 flags);
int bcmx_cosq_port_bandwidth_get(bcm_gport_t lport, int queue, u32* min_kbps, u32* max_kbps, u32* flags);
int bcmx_cosq_control_set(bcm_gport_t lport, int queue, int control, int value);
int bcmx_cosq_control_get(bcm_gport_t lport, int queue, int control, int* value);

// Scheduler trees, on the chips that have them. A tree's top node is attached to the port's module-port gport.
int bcm_cosq_gport_add(int unit, int port, int inputs, u32 flags, bcm_gport_t* node);
int bcm_cosq_gport_attach(int unit, bcm_gport_t node, bcm_gport_t parent, int input);
int bcm_cosq_gport_sched_set(int unit, bcm_gport_t node, int input, bcm_cosq_mode_t mode, int weight);
int bcm_cosq_gport_bandwidth_set(int unit, bcm_gport_t node, int input, u32 min_kbps, u32 max_kbps, u32 flags);
int bcm_cosq_gport_bandwidth_get(int unit, bcm_gport_t node, int input, u32* min_kbps, u32* max_kbps, u32* flags);

int bcmx_cosq_discard_set(u32 enable);
int bcmx_cosq_discard_port_set(bcm_gport_t lport, int queue, u32 colors, int start, int slope, int average_time);

// BCM_E_UNAVAIL for a counter that the chip does not keep.
int bcm_cosq_stat_get(int unit, int port, int queue, bcm_cosq_stat_t stat, u64* value);
int bcm_cosq_stat_set(int unit, int port, int queue, bcm_cosq_stat_t stat, u64 value);
int bcmx_cosq_stat_get(bcm_gport_t lport, int queue, bcm_cosq_stat_t stat, u64* value);
int bcmx_cosq_stat_set(bcm_gport_t lport, int queue, bcm_cosq_stat_t stat, u64 value);

int soc_counter_get(int unit, int port, soc_counter_t counter, int queue, u64* value);
int soc_counter_set(int unit, int port, soc_counter_t counter, int queue, u64 value);
int soc_counter_get_rate(int unit, int port, soc_counter_t counter, int queue, u64* per_second);
}
