// Multicast groups and static multicast addresses.
#include "sim/sdk/multicast.h"

#include "sdk/vxlan.h"
#include "sim/sdk/port.h"

using namespace sim;

namespace {

int create_group(int unit, u32 flags, bcm_multicast_t* group)
{
    auto& groups = multicast_state[unit].groups;
    const u32 type = flags & ~BCM_MULTICAST_WITH_ID;
    // VXLAN leaves the choice to the SDK, which keeps clear of the ids that the driver hands out itself.
    const bcm_multicast_t lowest = type == BCM_MULTICAST_TYPE_VXLAN ? multicast_group_ids / 2 : 1;
    const bcm_multicast_t id = flags & BCM_MULTICAST_WITH_ID ? *group : groups.free_id(lowest);
    if (type == 0 || id < 0 || id >= multicast_group_ids)
        return BCM_E_PARAM;
    const int status = groups.add(id, {type, {}});
    if (status == BCM_E_NONE)
        *group = id;
    return status;
}

bool is_valid(int unit, const bcm_mcast_addr_t& entry)
{
    const bcm_pbmp_t existing = soc_pbmp_all(unit);
    for (size_t word = 0; word < std::size(existing.pbits); ++word) {
        if (entry.ports.pbits[word] & ~existing.pbits[word])
            return false;
    }
    return (entry.mac[0] & 1) && entry.vid != 0;
}

int change_ports(int unit, const bcm_mcast_addr_t& change, bool add)
{
    static_assert(ports_per_unit <= 32);
    if (!is_valid(unit, change))
        return BCM_E_PARAM;
    bcm_mcast_addr_t* const entry = multicast_state[unit].addresses.find({change.vid, change.mac});
    if (!entry)
        return BCM_E_NOT_FOUND;
    const u32 changed = change.ports.pbits[0];
    entry->ports.pbits[0] &= ~changed;
    entry->untagged.pbits[0] &= ~changed;
    if (add) {
        entry->ports.pbits[0] |= changed;
        entry->untagged.pbits[0] |= changed & change.untagged.pbits[0];
    }
    return BCM_E_NONE;
}

} // namespace

int bcm_multicast_create(int unit, u32 flags, bcm_multicast_t* group)
{
    SDK_CALL(unit, flags, *group);
    return create_group(unit, flags, group);
}

int bcm_multicast_destroy(int unit, bcm_multicast_t group)
{
    SDK_CALL(unit, group);
    return multicast_state[unit].groups.remove(group);
}

// On all units or on none.
int bcmx_multicast_create(u32 flags, bcm_multicast_t* group)
{
    SDK_CALL_ALL(flags, *group);
    return on_all_units_until_failure([&](int unit) {
        const int status = create_group(unit, unit == 0 ? flags : flags | BCM_MULTICAST_WITH_ID, group);
        for (int earlier = 0; status < 0 && earlier < unit; ++earlier)
            multicast_state[earlier].groups.remove(*group);
        return status;
    });
}

int bcmx_multicast_destroy(bcm_multicast_t group)
{
    SDK_CALL_ALL(group);
    return on_all_units_until_failure([&](int unit) { return multicast_state[unit].groups.remove(group); });
}

int bcm_multicast_egress_add(int unit, bcm_multicast_t group, bcm_gport_t port, int encapsulation)
{
    SDK_CALL(unit, group, port, encapsulation);
    MulticastGroup* const found = multicast_state[unit].groups.find(group);
    if (!found)
        return BCM_E_NOT_FOUND;
    const bool is_vxlan_access_port = found->type == BCM_MULTICAST_TYPE_VXLAN && port == 0;
    if (bcm_gport_kind(port) == BCM_GPORT_NONE && !is_vxlan_access_port)
        return BCM_E_PARAM;
    // No error for an egress that the group has already: the streams and routes that share a group each add theirs.
    found->egresses.insert({port, encapsulation});
    return BCM_E_NONE;
}

int bcm_multicast_egress_delete(int unit, bcm_multicast_t group, bcm_gport_t port, int encapsulation)
{
    SDK_CALL(unit, group, port, encapsulation);
    MulticastGroup* const found = multicast_state[unit].groups.find(group);
    return found && found->egresses.erase({port, encapsulation}) ? BCM_E_NONE : BCM_E_NOT_FOUND;
}

int bcm_multicast_egress_get(int unit, bcm_multicast_t group, int room, bcm_gport_t* ports, int* encapsulations,
                             int* count)
{
    SDK_CALL(unit, group, room);
    const MulticastGroup* const found = multicast_state[unit].groups.find(group);
    if (!found)
        return BCM_E_NOT_FOUND;
    *count = 0;
    for (auto egress = found->egresses.begin(); egress != found->egresses.end() && *count < room; ++egress, ++*count) {
        ports[*count] = egress->port;
        encapsulations[*count] = egress->encapsulation;
    }
    return BCM_E_NONE;
}

int bcm_multicast_l3_encap_get(int unit, bcm_multicast_t group, bcm_gport_t port, int intf, int* encapsulation)
{
    SDK_CALL(unit, group, port, intf);
    // Derived from the interface's id, as the chip's encapsulations are: nothing is looked up.
    if (intf < 0)
        return BCM_E_PARAM;
    *encapsulation = intf;
    return BCM_E_NONE;
}

int bcm_mcast_addr_add(int unit, const bcm_mcast_addr_t* entry)
{
    SDK_CALL(unit, entry->vid, entry->ports.pbits[0]);
    if (!is_valid(unit, *entry))
        return BCM_E_PARAM;
    return multicast_state[unit].addresses.add({entry->vid, entry->mac}, *entry);
}

int bcm_mcast_addr_remove(int unit, const bcm_mac_t& mac, u16 vid)
{
    SDK_CALL(unit, vid);
    return multicast_state[unit].addresses.remove({vid, mac});
}

int bcm_mcast_port_get(int unit, const bcm_mac_t& mac, u16 vid, bcm_mcast_addr_t* entry)
{
    SDK_CALL(unit, vid);
    const bcm_mcast_addr_t* const found = multicast_state[unit].addresses.find({vid, mac});
    if (!found)
        return BCM_E_NOT_FOUND;
    *entry = *found;
    return BCM_E_NONE;
}

int bcm_mcast_port_add(int unit, const bcm_mcast_addr_t* change)
{
    SDK_CALL(unit, change->vid, change->ports.pbits[0]);
    return change_ports(unit, *change, true);
}

int bcm_mcast_port_remove(int unit, const bcm_mcast_addr_t* change)
{
    SDK_CALL(unit, change->vid, change->ports.pbits[0]);
    return change_ports(unit, *change, false);
}
