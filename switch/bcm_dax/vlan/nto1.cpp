// N:1 translation by virtual ports: each customer VLAN of a port is a virtual port in the S-VLAN. Floods reach those
// through a multicast group, which all ports of an S-VLAN share.
#include "bcm_dax/mcast/mcast.h"
#include "bcm_dax/vlan/xlate.h"
#include "common/undo.h"
#include "sdk/multicast.h"
#include "sdk/vlan.h"
#include "sdk/vlan_port.h"

namespace dax {

namespace {

struct FloodGroup {
    u32 vlan; // the S-VLAN
    bcm_multicast_t id;
};

struct VlanNto1Entry {
    ListLink<VlanNto1Entry> link;
    u32 ifindex;
    u32 customer_vlan;
    std::array<bcm_gport_t, max_units> vlan_port_ids; // 0: none on that unit
    FloodGroup group;
    int return_id;
};

// Under nto1_semaphore.
constinit List<VlanNto1Entry> vlan_nto1_map{};

bool has_virtual_ports()
{
    return g_iVlanChipType != ChipFamily::Bcm53346 && g_iVlanChipType != ChipFamily::Bcm56150;
}

// The flood group.

std::optional<FloodGroup> find_flood_group(u32 vlan)
{
    const SdkSemaphoreGuard lock(nto1_semaphore);
    const VlanNto1Entry* const entry =
        vlan_nto1_map.find([&](const VlanNto1Entry& each) { return each.group.vlan == vlan; });
    return entry ? std::optional(entry->group) : std::nullopt;
}

// Answers with the SDK's result.
int flood_through(int unit, u32 vlan, bcm_multicast_t group)
{
    bcm_vlan_control_vlan_t control{};
    bcm_vlan_control_vlan_get(unit, vlan, &control);
    control.broadcast_group = control.unknown_multicast_group = control.unknown_unicast_group = group;
    return bcm_vlan_control_vlan_selective_set(unit, vlan, BCM_VLAN_CONTROL_FLOOD_GROUPS, &control);
}

// Answers with the SDK's result.
int destroy_flood_group(int unit, const FloodGroup& group)
{
    const int cleared = flood_through(unit, group.vlan, 0);
    DAX_NOTICE(Qinq, "vlan_selective_del, vlan=%d, rv=%d", group.vlan, cleared);
    const int status = bcm_multicast_destroy(unit, group.id);
    DAX_NOTICE(Qinq, "destroy mc_group , id=0x%x, rv=%d", group.id, status);
    return status;
}

void take_flood_group_back(const FloodGroup& group, Range<int> made_on)
{
    for (const int unit : made_on)
        destroy_flood_group(unit, group);
    bcm_mcast_gid_free(group.id);
}

// On all units or on none.
int create_flood_group(FloodGroup& group)
{
    u32 id = 0;
    FAIL_IF(bcm_mcast_gid_alloc(id) != 0, Qinq, "no multicast group for vlan %lu", group.vlan);
    group.id = static_cast<bcm_multicast_t>(id);
    for (const int unit : units()) {
        const int status = bcm_multicast_create(unit, BCM_MULTICAST_TYPE_VLAN | BCM_MULTICAST_WITH_ID, &group.id);
        DAX_NOTICE(Qinq, "create mc_gid , id=0x%x, rv=%d", group.id, status);
        if (status < 0) {
            take_flood_group_back(group, {0, unit});
            return kel_status_of(status);
        }
        if (const int flooding = flood_through(unit, group.vlan, group.id); flooding < 0)
            DAX_ERR(Qinq, "vlan %lu does not flood through its group: %d", group.vlan, flooding);
    }
    return 0;
}

// Makes the S-VLAN an ordinary one again, with the ports that it has. Answers with the SDK's last result.
int retire_flood_group(const FloodGroup& group)
{
    int status = 0;
    for (const int unit : units()) {
        PortBitmap members;
        PortBitmap untagged;
        // The SDK takes the chip ports out as well, so they have to be known first.
        if (bcm_vlan_port_get(unit, group.vlan, &members, &untagged) >= 0) {
            bcm_vlan_gport_delete_all(unit, group.vlan);
            bcm_vlan_port_add(unit, group.vlan, members, untagged);
        }
        status = destroy_flood_group(unit, group);
    }
    bcm_mcast_gid_free(group.id);
    return status;
}

// Virtual ports. The first two functions answer with the SDK's result.

int create_virtual_ports(VlanNto1Entry& entry, const dev_priv_t& port)
{
    for (const int unit : units()) {
        bcm_vlan_port_t vlan_port{.port = gport_of(port),
                                  .criteria = BCM_VLAN_PORT_MATCH_PORT_VLAN,
                                  .flags = BCM_VLAN_PORT_FOR_NTO1,
                                  .match_vlan = static_cast<u16>(entry.customer_vlan),
                                  .egress_vlan = static_cast<u16>(entry.group.vlan)};
        const int created = bcm_vlan_port_create(unit, &vlan_port);
        DAX_NOTICE(Qinq, "vlan Nto1 svlan =%d, new_svlan=%ld, port=0x%x, vlan_port_id=0x%x, rv=%d\r\n\r\n\n",
                   entry.customer_vlan, entry.group.vlan, vlan_port.port, vlan_port.vlan_port_id, created);
        TRY(created);
        entry.vlan_port_ids[unit] = vlan_port.vlan_port_id;

        const int added = bcm_vlan_gport_add(unit, entry.group.vlan, vlan_port.vlan_port_id, BCM_VLAN_GPORT_FOR_NTO1);
        DAX_NOTICE(Qinq, "bcm_vlan_gport_add , gport=%d, rv=%d", vlan_port.vlan_port_id, added);
        TRY(added);
    }
    return 0;
}

int destroy_virtual_ports(const VlanNto1Entry& entry)
{
    int status = 0;
    for (const int unit : units()) {
        const bcm_gport_t id = entry.vlan_port_ids[unit];
        if (id == 0)
            continue;
        const int removed = bcm_vlan_gport_delete(unit, entry.group.vlan, id);
        DAX_NOTICE(Qinq, "bcm_vlan_gport_del, gport=0x%x, rv=%d", id, removed);
        status = bcm_vlan_port_destroy(unit, id);
        DAX_NOTICE(Qinq, "vlan Nto1 destroy, gport=0x%x, rv=%d", id, status);
    }
    return status;
}

int add_entry(const net_device& dev, u32 customer_vlan, const FloodGroup& group, int return_id)
{
    Owned<VlanNto1Entry> entry = allocate<VlanNto1Entry>(Tag::Vlan);
    FAIL_IF(!entry, Qinq, "Error, invalid pNode ");
    *entry = {.ifindex = dev.ifindex, .customer_vlan = customer_vlan, .group = group, .return_id = return_id};
    if (const int status = create_virtual_ports(*entry, *priv_of(dev)); status < 0) {
        destroy_virtual_ports(*entry);
        return kel_status_of(status);
    }
    const SdkSemaphoreGuard lock(nto1_semaphore);
    vlan_nto1_map.push_back(*entry.release());
    return 0;
}

struct Removal {
    std::optional<FloodGroup> group; // of the entries, if there were any
    int status = 0;                  // the SDK's last result
};

Removal remove_entries(int return_id)
{
    Removal removal;
    const SdkSemaphoreGuard lock(nto1_semaphore);
    for (VlanNto1Entry& entry : vlan_nto1_map) {
        if (entry.return_id != return_id)
            continue;
        removal = {entry.group, destroy_virtual_ports(entry)};
        vlan_nto1_map.remove(entry);
        destroy(entry);
    }
    return removal;
}

// All or none.
int add_entries(const net_device& dev, const VlanMappingRequest& request, int return_id)
{
    if (KEL_BitLTstAll(request.svlans.bits, extra_list_member) == 0)
        return 0;
    const std::optional<FloodGroup> shared = find_flood_group(request.outer_vid);
    FloodGroup group = shared.value_or(FloodGroup{request.outer_vid, 0});
    if (!shared)
        TRY(create_flood_group(group));

    Undo take_back([&] {
        remove_entries(return_id);
        if (!shared)
            take_flood_group_back(group, units());
    });
    TRY(for_each_listed(request.svlans, [&](u32 vlan) { return add_entry(dev, vlan, group, return_id); }));
    take_back.cancel();
    return 0;
}

} // namespace

int nto1_init()
{
    nto1_semaphore = sal_sem_create("bcm_vlannto1_sem", sal_sem_counting, 1);
    FAIL_IF(!nto1_semaphore, Qinq, "no semaphore for N:1 translation");
    return 0;
}

int bcm_dax_port_nto1_vlan_set(const net_device* dev, VlanMappingRequest* request)
{
    FAIL_IF(!dev || !request, Qinq, "Error, invalid para: dev=%p,       vlan_trans=%p", dev, request);
    if (!has_virtual_ports())
        return kel_status_of(bcm_dax_port_nto1_vlan_by_acl_set(dev, request));
    FAIL_IF(!is_port(*dev), Qinq, "Error, invalid ap port number!");

    s32 return_id = no_return_id;
    TRY(take_return_id(return_id));
    Undo release_id([&] { bcm_vlan_mapping_id_free(return_id); });
    if (is_local_port(*dev))
        _bcm_esw_port_config_set(priv_of(*dev)->swi_unit, priv_of(*dev)->swi_port, _bcmPortVTKeyTypeFirst,
                                 TR_VLXLT_HASH_KEY_TYPE_OVID);
    TRY(add_entries(*dev, *request, return_id));
    release_id.cancel();
    request->return_id = return_id;
    return 0;
}

int bcm_dax_port_nto1_vlan_del(const net_device* dev, VlanMappingRequest* request)
{
    FAIL_IF(!request, Qinq, "Error, invalid para: NULL ");
    if (!has_virtual_ports())
        return bcm_dax_port_nto1_vlan_by_acl_del(dev, request);
    FAIL_IF(!dev || !is_port(*dev), Qinq, "Error, invalid port number!");

    Removal removal = remove_entries(request->return_id);
    if (removal.group && find_flood_group(removal.group->vlan))
        DAX_NOTICE(Qinq, "outer_vlan=%d have config on other interface.", removal.group->vlan);
    else if (removal.group)
        removal.status = retire_flood_group(*removal.group);
    bcm_vlan_mapping_id_free(request->return_id);
    if (removal.status == 0)
        request->return_id = 0;
    return removal.status;
}

int bcm_dax_mac_del_by_vlan_gport(int unit, const net_device* dev, u32 vlan, u32 flags)
{
    constexpr int any_module = -1;
    FAIL_IF(!units().contains(unit) || !dev || vlan > routed_port_vlan, Mac,
            "Error, invalid para: unit=%d, dev=%p, vid=%d", unit, dev, vlan);
    if (!is_port(*dev)) {
        DAX_WARN(Mac, "not ap dev");
        return -1;
    }
    int status = 0;
    const SdkSemaphoreGuard lock(nto1_semaphore);
    for (const VlanNto1Entry& entry : vlan_nto1_map) {
        if (entry.ifindex != dev->ifindex)
            continue;
        const bcm_gport_t id = entry.vlan_port_ids[unit];
        status |= vlan != 0 ? bcm_l2_addr_delete_by_vlan_port(unit, static_cast<u16>(vlan), any_module, id, flags)
                            : bcm_l2_addr_delete_by_port(unit, any_module, id, flags);
    }
    return status;
}

} // namespace dax
