// The outgoing interfaces (OIFs) of multicast routes, as egresses of their groups.
#include "bcm_dax/mcast/mroute.h"
#include "sdk/soc.h"
#include "sdk/vlan.h"

namespace dax {

namespace {

// From good to bad. A command goes on after a failure, but ends at an interface that lacks a device.
enum class OifResult { Done, Failed, NoDevice };

constexpr OifResult result_of(int status)
{
    return status == 0 ? OifResult::Done : OifResult::Failed;
}

constexpr int status_of(OifResult result)
{
    return result == OifResult::Done ? 0 : -1;
}

// One egress of a route's group.
struct MrtPortInfo {
    int unit;
    bcm_gport_t gport;
    bcm_if_t egr_intf;
};

using EgressChange = int (*)(bcm_multicast_t group, const MrtPortInfo& egress);

int _bcm_mcast_mrt_add_outs(bcm_multicast_t group, const MrtPortInfo& egress)
{
    int encap = 0;
    TRY_MRT(bcm_multicast_l3_encap_get(egress.unit, group, egress.gport, egress.egr_intf, &encap));
    TRY_MRT(bcm_multicast_egress_add(egress.unit, group, egress.gport, encap));
    return 0;
}

// The interface's id serves as the encapsulation.
int delete_egress(bcm_multicast_t group, const MrtPortInfo& egress)
{
    TRY_MRT(unless_gone(bcm_multicast_egress_delete(egress.unit, group, egress.gport, egress.egr_intf)));
    return 0;
}

MrtPortInfo egress_at(const net_device& port, bcm_if_t intf)
{
    return {priv_of(port)->swi_unit, priv_of(port)->bcmx_lport, intf};
}

OifResult change_vlan_members(int unit, bcm_multicast_t group, const OifUse& use, EgressChange change)
{
    PortBitmap members;
    PortBitmap untagged;
    TRY_SDK_AS(OifResult::Failed, bcm_vlan_port_get(unit, use.vlan, &members, &untagged), Mcast, "call %s err code:%d.",
               "bcm_vlan_port_get", rv);
    for (const int port : members.remove(soc_cpu_port(unit))) {
        if (port >= max_chip_ports) {
            DAX_DEBUG(Mcast, "port :%d exceed max :%d", port, max_chip_ports - 1);
            continue;
        }
        const DeviceRef dev = device_by_unit_port(unit, port);
        if (!dev)
            return OifResult::NoDevice;
        if (!is_stacking(*dev) && change(group, egress_at(*dev, use.intf)) != 0)
            return OifResult::Failed;
    }
    return OifResult::Done;
}

// Adds or deletes the egresses by which a port, a group or a VLAN interface sends into one VLAN.
OifResult change_egresses(const net_device& exit, bcm_multicast_t group, const OifUse& use, EgressChange change)
{
    if (is_port(exit))
        return result_of(change(group, egress_at(exit, use.intf)));
    for (const int unit : units()) {
        const OifResult result =
            is_group(exit) ? result_of(change(group, {unit, bcm_gport_trunk(priv_of(exit)->trunk_id), use.intf}))
                           : change_vlan_members(unit, group, use, change);
        if (result != OifResult::Done)
            return result;
    }
    return OifResult::Done;
}

// The device that an OIF's copies leave by: null if there is none on this box. It is set only for an OIF that is a
// device, so a caller that has an exit may use the OIF.
OifResult find_exit(const DeviceRef& oif, const net_device*& exit)
{
    if (!oif)
        return OifResult::NoDevice;
    if (!is_subinterface(*oif)) {
        exit = is_local_port(*oif) || is_group(*oif) || is_vlan_interface(*oif) ? oif.get() : nullptr;
        return OifResult::Done;
    }
    const net_device* const parent = ifm_vlan_realdev_get(oif.get());
    if (!parent) {
        DAX_ERR(Mcast, "real dev get err");
        return OifResult::NoDevice;
    }
    exit = is_local_port(*parent) ? parent : nullptr;
    return OifResult::Done;
}

// An OIF that is added again keeps the use that it has.
const OifUse* take_use(MrtEntry& entry, u32 ifindex, u32 vlan)
{
    if (const OifUse* const held =
            entry.uses.find([&](const OifUse& use) { return use.ifindex == ifindex && use.vlan == vlan; }))
        return held;
    auto use = allocate<OifUse>(Tag::Mcast);
    if (!use) {
        DAX_ERR(Mcast, "alloc fail!");
        return nullptr;
    }
    *use = {.ifindex = ifindex, .vlan = vlan};
    TRY_SDK_AS(nullptr, _bcm_l3_intf_resource_add(vlan, &use->intf, DAX_MCAST_INTF_USE), Mcast, "call %s err code:%d.",
               "_bcm_l3_intf_resource_add", rv);
    entry.uses.push_back(*use);
    return use.release();
}

int release_use(MrtEntry& entry, OifUse& use)
{
    const u32 vlan = use.vlan;
    entry.uses.remove(use);
    destroy(use);
    TRY_MRT(_bcm_l3_intf_resource_release(vlan, DAX_MCAST_INTF_USE));
    return 0;
}

// The marked VLANs are those in which a listed OIF holds a use.
void mark_egress_vlans(MrtEntry& entry)
{
    std::fill(std::begin(entry.ulEgrVlanList), std::end(entry.ulEgrVlanList), 0);
    for (const OifUse& use : entry.uses) {
        if (is_listed(use.ifindex, entry.oifs.ifindexes()))
            KEL_BitLSet(entry.ulEgrVlanList, use.vlan - 1);
    }
}

void log_added(const net_device& oif, u32 vlan)
{
    if (is_port(oif))
        DAX_DEBUG(Mcast, "add ap port :%d", oif.ifindex);
    else if (is_group(oif))
        DAX_DEBUG(Mcast, "add ag port :%d", oif.ifindex);
    else
        DAX_DEBUG(Mcast, "vlan: %ld! add member ok", vlan);
}

void log_removed(const net_device& oif, u32 vlan)
{
    if (is_port(oif))
        DAX_DEBUG(Mcast, "del ap port :%d", oif.ifindex);
    else if (is_group(oif))
        DAX_DEBUG(Mcast, "del ag port :%d", oif.ifindex);
    else if (is_vlan_interface(oif))
        DAX_DEBUG(Mcast, "vlan: %ld! del member ok", vlan);
    else
        DAX_DEBUG(Mcast, "sub ifindex %d encap vlan id %d", oif.ifindex, vlan);
}

OifResult _bcm_mcast_mrt_add_outsif(u32 ifindex, MrtEntry& entry)
{
    const DeviceRef oif = device_by_index(ifindex);
    const net_device* exit = nullptr;
    if (const OifResult found = find_exit(oif, exit); !exit)
        return found;

    VlanSet vlans{};
    internal_common_dax_vlan_id_get(*oif, vlans);
    for (const u32 bit : vlans) {
        const OifUse* const use = take_use(entry, ifindex, vlan_of_bit(bit));
        if (!use)
            return OifResult::Failed;
        if (const OifResult result = change_egresses(*exit, entry.groupid, *use, _bcm_mcast_mrt_add_outs);
            result != OifResult::Done)
            return result;
        log_added(*oif, use->vlan);
    }
    return OifResult::Done;
}

// Goes by the uses that the OIF took, since a sub-interface's VLANs may have changed since.
OifResult _bcm_mcast_mrt_del_outsif(u32 ifindex, MrtEntry& entry)
{
    const DeviceRef oif = device_by_index(ifindex);
    const net_device* exit = nullptr;
    if (const OifResult found = find_exit(oif, exit); !exit)
        return found;

    for (OifUse& use : entry.uses) {
        if (use.ifindex != ifindex)
            continue;
        if (const OifResult result = change_egresses(*exit, entry.groupid, use, delete_egress);
            result != OifResult::Done)
            return result;
        log_removed(*oif, use.vlan);
        if (release_use(entry, use) != 0)
            return OifResult::Failed;
    }
    return OifResult::Done;
}

// Adds the wanted OIFs that are not `present`. `kept` gets the wanted ones less those that failed.
OifResult _bcm_dax_oif_update_add(MrtEntry& entry, std::span<const u32> wanted, std::span<const u32> present,
                                  OifList& kept)
{
    OifResult worst = OifResult::Done;
    for (const u32 ifindex : wanted) {
        const OifResult result =
            is_listed(ifindex, present) ? OifResult::Done : _bcm_mcast_mrt_add_outsif(ifindex, entry);
        if (result == OifResult::Done)
            kept.add(ifindex);
        else
            DAX_ERR(Mcast, "call %s err code:%d.", "_bcm_mcast_mrt_add_outsif", status_of(result));
        worst = std::max(worst, result);
        if (worst == OifResult::NoDevice)
            break;
    }
    return worst;
}

OifResult _bcm_dax_oif_update_del(MrtEntry& entry, std::span<const u32> wanted)
{
    OifResult worst = OifResult::Done;
    for (const u32 ifindex : entry.oifs.ifindexes()) {
        if (!is_listed(ifindex, wanted))
            worst = std::max(worst, _bcm_mcast_mrt_del_outsif(ifindex, entry));
        if (worst == OifResult::NoDevice)
            break;
    }
    return worst;
}

// A command that has ended early leaves the stored list as it was.
int finish(MrtEntry& entry, const OifList& kept, OifResult result)
{
    if (result != OifResult::NoDevice)
        entry.oifs = kept;
    mark_egress_vlans(entry);
    return status_of(result);
}

int update_entry(const Flow& flow, u32 input_vlan, std::span<const u32> wanted)
{
    MrtEntry* const entry = bcm_dax_mcast_mrt_get(flow, input_vlan);
    FAIL_IF(!entry, Mcast, "the mrt entry does not exist!");
    DAX_DEBUG(Mcast, "update begin new cnt:%ld,old cnt:%d", static_cast<u32>(wanted.size()), entry->oifs.ulOutIfCount);
    if (wanted.empty() && entry->oifs.ulOutIfCount == 0) {
        DAX_DEBUG(Mcast, "no meaning");
        return 0;
    }
    OifList kept{};
    OifResult result = _bcm_dax_oif_update_add(*entry, wanted, entry->oifs.ifindexes(), kept);
    if (result != OifResult::NoDevice)
        result = std::max(result, _bcm_dax_oif_update_del(*entry, wanted));
    TRY(finish(*entry, kept, result));
    DAX_DEBUG(Mcast, "oif upda ok");
    return 0;
}

int validate(const McastMrtOifRecord& record, const DeviceRef& input)
{
    FAIL_IF(record.ulOutIfCount > max_mroute_oifs, Mcast, "too many oifs:%lu", record.ulOutIfCount);
    FAIL_IF(!input, Mcast, "NULL dev return");
    return 0;
}

std::span<const u32> oifs_of(const McastMrtOifRecord& record)
{
    return words_behind(record, record.pulOutIf, record.ulOutIfCount);
}

// 0, which no entry has, for an interface without a single VLAN.
u32 input_vlan_of(const McastMrtOifRecord& record)
{
    u32 vlan = 0;
    common_dax_single_vlan_id_get(record.input_ifindex, vlan);
    return vlan;
}

} // namespace

int restore_oifs(MrtEntry& entry)
{
    OifList restored{};
    const OifResult result = _bcm_dax_oif_update_add(entry, entry.oifs.ifindexes(), {}, restored);
    mark_egress_vlans(entry);
    return status_of(result);
}

int release_all_uses(MrtEntry& entry)
{
    int status = 0;
    for (OifUse& use : entry.uses)
        status |= release_use(entry, use);
    mark_egress_vlans(entry);
    return status;
}

int bcm_lom_mcast_mrt_oif_add(const McastMrtOifRecord& record)
{
    if (record.ulOutIfCount == 0) {
        DAX_DEBUG(Mcast, "no oif return");
        return 0;
    }
    TRY(validate(record, device_by_index(record.input_ifindex)));
    const SdkSemaphoreGuard lock(m_semMrt);
    MrtEntry* const entry = bcm_dax_mcast_mrt_get(lenient_flow_of(record.addresses), input_vlan_of(record));
    FAIL_IF(!entry, Mcast, "the mrt entry does not exist!");
    OifList kept{};
    const OifResult result = _bcm_dax_oif_update_add(*entry, oifs_of(record), {}, kept);
    return finish(*entry, kept, result);
}

int bcm_lom_mcast_mrt_oif_update(const McastMrtOifRecord& record)
{
    const DeviceRef input = device_by_index(record.input_ifindex);
    TRY(validate(record, input));
    const Flow flow = lenient_flow_of(record.addresses);
    const SdkSemaphoreGuard lock(m_semMrt);
    if (!is_subinterface(*input))
        return update_entry(flow, input_vlan_of(record), oifs_of(record));

    const auto vlans = allocate<VlanSet>(Tag::Mcast);
    FAIL_IF(!vlans, Mcast, "alloc fail!");
    internal_common_dax_vlan_id_get(*input, *vlans);
    int status = 0;
    for (const u32 bit : *vlans)
        status |= update_entry(flow, vlan_of_bit(bit), oifs_of(record));
    return status;
}

int bcm_dax_mrt_vlan_change_notify(int unit, u32 vlan, int port, bool added)
{
    if (vlan < VlanList::first_vlan || vlan > routed_port_vlan)
        return 0;
    const SdkSemaphoreGuard lock(m_semMrt);
    for (const MrtEntry& entry : mrt_ctrl.entries) {
        if (!KEL_BitLTst(entry.ulEgrVlanList, vlan - 1))
            continue;
        // A marked VLAN holds a use of its interface, so the pool has one.
        std::optional<bcm_if_t> intf;
        TRY(_bcm_l3intf_get_by_replvlan(vlan, &intf));
        if (!intf)
            continue;
        const DeviceRef dev = device_by_unit_port(unit, port);
        FAIL_IF(!dev, Mcast, "NULL dev");
        if (added)
            TRY_SDK(_bcm_mcast_mrt_add_outs(entry.groupid, egress_at(*dev, *intf)), Mcast,
                    "multicast port set failed:%d.", rv);
        else
            TRY(delete_egress(entry.groupid, egress_at(*dev, *intf)));
    }
    return 0;
}

} // namespace dax
