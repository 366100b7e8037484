// What the files of this folder share.
#pragma once

#include "bcm_dax/core/core.h"
#include "bcm_dax/trunk/trunk.h"
#include "bcm_dax/vlan/vlan.h"
#include "common/status.h"

namespace dax {

// Decides which kinds of VLAN translation the chips offer.
inline ChipFamily g_iVlanChipType;

// Where a port is when nothing else has been said.
inline constexpr u32 default_vlan = 1;

// In place of a priority: the SDK leaves the frame's as it is.
inline constexpr int keep_priority = -1;

// Answers with the SDK's result.
int add_protocol_vlan(const dev_priv_t& port, const ProtocolVlanRequest& request);

// Calls `visit` with each local member of a group until one call answers other than 0, which is then the result.
template<typename Visit>
int for_each_member(const net_device& group, Visit visit, const char* caller = __builtin_FUNCTION())
{
    return for_each_member_port(group, [&](int unit, int port) {
        const DeviceRef member = device_by_unit_port(unit, port, caller);
        return member ? visit(*member) : 0;
    });
}

} // namespace dax
