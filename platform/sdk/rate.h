// The SDK's rate limits: of a port, of its flooded frames, and of what the CPU receives. A rate of 0 is no limit.
#pragma once

#include "sdk/packet.h"
#include "sdk/types.h"

// The kinds of flooded frame.
enum : u32 { BCM_RATE_DLF = 0x1, BCM_RATE_MCAST = 0x2, BCM_RATE_BCAST = 0x4 };

extern "C" {

int bcm_port_rate_ingress_set(int unit, int port, u32 kbps, u32 burst_kbit);
int bcm_port_rate_ingress_get(int unit, int port, u32* kbps, u32* burst_kbit);
int bcm_port_rate_egress_set(int unit, int port, u32 kbps, u32 burst_kbit);
int bcm_port_rate_egress_get(int unit, int port, u32* kbps, u32* burst_kbit);
int bcmx_port_rate_ingress_set(bcm_gport_t lport, u32 kbps, u32 burst_kbit);
int bcmx_port_rate_egress_set(bcm_gport_t lport, u32 kbps, u32 burst_kbit);

// The limit is in force while `flags` has the call's own kind.
int bcmx_rate_bcast_set(bcm_gport_t lport, u32 pps, u32 flags);
int bcmx_rate_bcast_get(bcm_gport_t lport, u32* pps, u32* flags);
int bcmx_rate_mcast_set(bcm_gport_t lport, u32 pps, u32 flags);
int bcmx_rate_mcast_get(bcm_gport_t lport, u32* pps, u32* flags);
int bcmx_rate_dlfbc_set(bcm_gport_t lport, u32 pps, u32 flags);
int bcmx_rate_dlfbc_get(bcm_gport_t lport, u32* pps, u32* flags);
int bcmx_rate_bandwidth_set(bcm_gport_t lport, u32 kind, u32 kbps, u32 burst_kbit);
int bcmx_rate_bandwidth_get(bcm_gport_t lport, u32 kind, u32* kbps, u32* burst_kbit);

// The CPU port and its queues, in packets.
int bcm_rx_rate_set(int unit, u32 pps);
int bcm_rx_rate_get(int unit, u32* pps);
int bcm_rx_burst_set(int unit, u32 packets);
int bcm_rx_burst_get(int unit, u32* packets);
int bcm_rx_cos_rate_set(int unit, int queue, u32 pps);
int bcm_rx_cos_rate_get(int unit, int queue, u32* pps);
int bcm_rx_cos_burst_set(int unit, int queue, u32 packets);
int bcm_rx_cos_burst_get(int unit, int queue, u32* packets);

// A frame for the CPU takes the queue of the first entry that it agrees with under the masks.
int bcm_rx_cosq_mapping_set(int unit, int index, bcm_rx_reasons_t reasons, bcm_rx_reasons_t reasons_mask, u8 priority,
                            u8 priority_mask, u32 packet_type, u32 packet_type_mask, int queue);
}
