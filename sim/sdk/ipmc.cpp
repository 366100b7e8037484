// The IP-multicast table.
#include "sim/sdk/multicast.h"
#include "sim/sdk/port.h"

using namespace sim;

static IpmcKey key_of(const bcm_ipmc_addr_t& entry)
{
    if (entry.flags & BCM_IPMC_IPV6)
        return {.vid = entry.vid, .source6 = entry.source6, .destination6 = entry.destination6};
    return {.vid = entry.vid, .source = entry.source, .destination = entry.destination};
}

int bcm_ipmc_enable(int unit, int enable)
{
    SDK_CALL(unit, enable);
    multicast_state[unit].ipmc_enabled = enable != 0;
    return BCM_E_NONE;
}

int bcmx_ipmc_enable(int enable)
{
    SDK_CALL_ALL(enable);
    for (MulticastState& state : multicast_state)
        state.ipmc_enabled = enable != 0;
    return BCM_E_NONE;
}

void bcm_ipmc_addr_t_init(bcm_ipmc_addr_t* entry)
{
    *entry = {};
}

int bcm_ipmc_add(int unit, const bcm_ipmc_addr_t* entry)
{
    constexpr u32 highest_ingress_interface = 4095;
    SDK_CALL(unit, entry->vid, entry->group, entry->flags);
    MulticastState& state = multicast_state[unit];
    const MulticastGroup* const group = state.groups.find(entry->group);
    if (!entry->valid || entry->vid > highest_ingress_interface || !group || group->type != BCM_MULTICAST_TYPE_L3)
        return BCM_E_PARAM;
    return state.ipmc.add(key_of(*entry), *entry);
}

int bcm_ipmc_find(int unit, bcm_ipmc_addr_t* entry)
{
    SDK_CALL(unit, entry->vid, entry->flags);
    const IpmcKey key = key_of(*entry);
    const bcm_ipmc_addr_t* const found = multicast_state[unit].ipmc.find(key);
    if (!found)
        return BCM_E_NOT_FOUND;
    *entry = *found;
    if (multicast_state[unit].hits.contains(key))
        entry->flags |= BCM_IPMC_HIT;
    return BCM_E_NONE;
}

int bcm_ipmc_remove(int unit, const bcm_ipmc_addr_t* entry)
{
    SDK_CALL(unit, entry->vid);
    multicast_state[unit].hits.erase(key_of(*entry));
    return multicast_state[unit].ipmc.remove(key_of(*entry));
}

int bcm_port_ipmc_modify_set(int unit, int port, u32 flags)
{
    SDK_PORT_CALL(unit, port, flags);
    multicast_state[unit].modify_flags.set(port, flags);
    return BCM_E_NONE;
}
