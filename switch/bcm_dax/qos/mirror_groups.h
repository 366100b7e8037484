// What mirroring and RSPAN share.
#pragma once

#include "bcm_dax/qos/internal.h"

namespace dax {

inline constexpr Range<u32> mirror_groups{1, mirror_group_count + 1};

// In a device's mirror word.
constexpr u32 mirror_group_bit(u32 group)
{
    return 0x100U << group;
}

// The lowest group that a mirror word names, or 0.
constexpr u32 first_mirror_group(u32 word)
{
    for (const u32 group : mirror_groups) {
        if (word & mirror_group_bit(group))
            return group;
    }
    return 0;
}

struct RemoteVlanInfo {
    u32 valid;
    u32 vlan;
};

extern std::array<RemoteVlanInfo, mirror_group_count> m_stRemoteVlanInfo;

inline RemoteVlanInfo& remote_vlan_of(u32 group)
{
    return m_stRemoteVlanInfo[group - 1];
}

// Logs how a command ends and passes its status on.
inline int mirror_exit(int status)
{
    DAX_NOTICE(Mirror, "exit rc=%s", status == 0 ? "OK" : "ERROR");
    return status;
}

} // namespace dax
