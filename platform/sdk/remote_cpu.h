// The SDK's remote-CPU interface: a chip wraps the frames for its CPU and sends them to another one.
#pragma once

#include "sdk/packet.h"

// Switch controls, named after what the driver puts into them. An address takes two, with three bytes each.
inline constexpr int bcmSwitchRemoteCpuTag = 528;
inline constexpr int bcmSwitchRemoteCpuTpid = 529;
inline constexpr int bcmSwitchRemoteCpuRedirect = 533;  // cleared to end a redirection by reason
inline constexpr int bcmSwitchRemoteCpuLowQueues = 540; // a bit for each redirected queue; not on every chip
inline constexpr int bcmSwitchRemoteCpuHighQueues = 541;
inline constexpr int bcmSwitchRemoteCpuLocalMacHigh = 542;
inline constexpr int bcmSwitchRemoteCpuLocalMacLow = 543;
inline constexpr int bcmSwitchRemoteCpuMasterMacHigh = 544;
inline constexpr int bcmSwitchRemoteCpuMasterMacLow = 545;
inline constexpr int bcmSwitchRemoteCpuEtherType = 546;
// The meaning of these is unknown.
inline constexpr int bcmSwitchRemoteCpuFirstSetting = 524;
inline constexpr int bcmSwitchRemoteCpuHeaderWord = 530;
inline constexpr int bcmSwitchRemoteCpuLastSetting = 532;

// The priority maps, named after the CPU ports that the driver uses them for.
inline constexpr u32 BCM_RCPU_MAP_MANY_QUEUES = 4;
inline constexpr u32 BCM_RCPU_MAP_FEW_QUEUES = 5;

inline constexpr int BCM_RX_REDIRECT_TO_MASTER = 0;

extern "C" {

int bcmx_switch_rcpu_encap_priority_map_set(u32 map, int queue, int priority);
int bcm_rx_redirect_reasons_set(int unit, int redirection, bcm_rx_reasons_t reasons);
}
