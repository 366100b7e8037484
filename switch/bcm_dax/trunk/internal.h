// What the files of groups, stacking and protection share.
#pragma once

#include "bcm_dax/core/core.h"
#include "bcm_dax/trunk/trunk.h"
#include "common/status.h"
#include "sdk/trunk.h"

#include <optional>

namespace dax {

// The swi_unit of a stack trunk without members.
inline constexpr int no_unit = -1;

// The members of a trunk as the SDK takes them.
struct MemberList {
    std::array<bcm_trunk_member_t, max_group_members> members{};
    int count = 0;
};

constexpr bcm_trunk_member_t member_of(const dev_priv_t& port)
{
    return {.gport = gport_of(port)};
}

constexpr bool is_protected(const dev_priv_t& record)
{
    return record.protect.protect_en == kel_enabled;
}

// Whether the group or one of the first `count` members is a device without a record, such as a VLAN interface.
bool names_device_without_record(const TrunkSetRequest& request, u32 count);

// The first unit on which a group has local members.
std::optional<int> first_member_unit(const dev_priv_t& group);

} // namespace dax
