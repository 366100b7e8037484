#include "sim/sdk/multicast.h"

using namespace sim;

int bcm_multicast_create(int unit, u32 flags, bcm_multicast_t* group)
{
    SDK_CALL(unit, flags, *group);
    auto& groups = multicast_state[unit].groups;
    const u32 type = flags & ~BCM_MULTICAST_WITH_ID;
    const bcm_multicast_t id = flags & BCM_MULTICAST_WITH_ID ? *group : groups.free_id(1);
    if (type == 0 || id < 0 || id >= multicast_group_ids)
        return BCM_E_PARAM;
    const int status = groups.add(id, {type, {}});
    if (status == BCM_E_NONE)
        *group = id;
    return status;
}

int bcm_multicast_destroy(int unit, bcm_multicast_t group)
{
    SDK_CALL(unit, group);
    return multicast_state[unit].groups.remove(group);
}

int bcm_multicast_egress_add(int unit, bcm_multicast_t group, bcm_gport_t port, int encapsulation)
{
    SDK_CALL(unit, group, port, encapsulation);
    MulticastGroup* const found = multicast_state[unit].groups.find(group);
    if (!found)
        return BCM_E_NOT_FOUND;
    if (bcm_gport_kind(port) == BCM_GPORT_NONE)
        return BCM_E_PARAM;
    found->egresses.insert({port, encapsulation});
    return BCM_E_NONE;
}
