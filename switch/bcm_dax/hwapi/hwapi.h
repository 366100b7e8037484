// The hardware API: the two ways by which KEL's commands enter the driver.
//
// Kernel callers use the registered set, get and delete entries, which answer a few commands and
// pass the rest to the central dispatch. User processes come through the board callback and reach
// a smaller set of handlers under numbers of their own. Handlers run in the caller's context, and
// KEL sends its commands one at a time, so neither way takes a lock.
#pragma once

#include "common/dev_priv.h"

namespace dax {

// Answer to Command::PortState: the port block of the device record, padded with zeros.
using PortBlock = std::array<u8, port_block_size>;

// Answer to Command::PortIdentity.
struct PortIdentity {
    std::array<char, 32> long_name;
    u32 usp_unit;
    u32 usp_slot;
    u32 usp_port;
    u32 snmpport;
    s32 swi_unit;
    u32 swi_modid;
    s32 swi_port;
    PortBlock block;
};
static_assert(sizeof(PortIdentity) == 748 && offsetof(PortIdentity, block) == 60);

// Record of the speed, duplex, flow-control and MDIX commands.
template<typename Value>
struct PortSetting {
    std::array<u32, 2> unused;
    Value value;
};
static_assert(sizeof(PortSetting<u32>) == 12);

// Record of the commands that read and raise one of the board's alarm inputs.
struct AlarmInputRequest {
    u32 input; // 1 or 2
    u32 value;
};
static_assert(sizeof(AlarmInputRequest) == 8);

int dax_hwapi_init();
int dax_hwapi_destroy();

int dax_hwapi_set(u32 command, u32 ifindex, void* record);
int dax_hwapi_get(u32 command, u32 ifindex, void* record);
int dax_hwapi_del(u32 command, u32 ifindex, void* record);

// The central dispatch, reached through switch_drv.
int bcm_dax_hwapi_set(u32 command, u32 ifindex, void* record);
int bcm_dax_hwapi_get(u32 command, u32 ifindex, void* record);
int bcm_dax_hwapi_del(u32 command, u32 ifindex, void* record);

// The board callback for user-space requests; takes the user address of a kel_hwapi_header.
int hwapi_ioctl_handler(u32 header_address);

} // namespace dax
