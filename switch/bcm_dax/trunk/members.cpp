// The members of aggregation groups. Every unit's trunk lists all of them, also those of other stack members.
#include "bcm_dax/mcast/mcast.h"
#include "bcm_dax/qos/qos.h"
#include "bcm_dax/route/route.h"
#include "bcm_dax/trunk/internal.h"
#include "bcm_dax/vlan/vlan.h"
#include "common/memory.h"

#include <algorithm>

namespace dax {

namespace {

// Keeps the SDK trunks, the port records and the groups' bitmaps in step as members come and go.
// bcm_dax_trunk_set replaces a group's whole list on every unit, while bcm_dax_trunk_member_port
// adds or removes one port and then tells multicast, routing, QinQ and mirroring. A port's
// trunk_id names its group, with 0 for none, and member_pbmp holds just the ports of this box, by
// unit. The variable here is read when a list is built, so changing it does not alter trunks that
// are already set.
u32 iTrunkLocalPortFirst = 1;

void forget_members(u32 tgid)
{
    for (const net_device& dev : all_devices()) {
        // The is_port test matters because a group's own record carries the same tgid in trunk_id.
        // Stacking ports are passed over, as they are in add_member and remove_member.
        if (is_port(dev) && !is_stacking(dev) && priv_of(dev)->trunk_id == tgid)
            priv_of(dev)->trunk_id = 0;
    }
}

// Also notes the group in each member's record.
int enlist_members(const TrunkSetRequest& request, u32 count, MemberList& list)
{
    u32 local_count = 0;
    BitSet<max_group_members> remote{};
    for (const u32 i : Range<u32>(0, count)) {
        const DeviceRef dev = device_by_index(request.members[i]);
        FAIL_IF(!dev || !priv_of(*dev), Lacp, "Can't find net device for ifindex 0x%08x.", request.members[i]);
        dev_priv_t& port = *priv_of(*dev);
        DAX_DEBUG(Lacp, "member %d: %s ", i, port.long_name.data());

        list.members[list.count++] = member_of(port);
        // The request lists the selected members first. With two selected and one unselected,
        // members 0 and 1 are counted as local or remote, and member 2 joins the trunk but sends
        // nothing.
        if (i >= request.selected_count)
            list.members[i].flags |= BCM_TRUNK_MEMBER_NO_EGRESS;
        else if (is_local_port(*dev))
            ++local_count;
        else
            remote.add(i);
        port.trunk_id = request.tgid;
    }
    DAX_DEBUG(Lacp, "first %d local port number %d remote port number %d remote pbmp  0x%x ", iTrunkLocalPortFirst,
              local_count, remote.count(), remote.bits[0]);

    // Remote members lose unicast traffic only if a selected local port can carry it. With one
    // local and one remote member the remote one gets the flag; with two remote members neither
    // does, or no port would be left for unicast.
    if (iTrunkLocalPortFirst && local_count != 0) {
        for (const u32 i : remote)
            list.members[i].flags |= BCM_TRUNK_MEMBER_NO_UNICAST;
    }
    return 0;
}

// A protected group that has got its first selected member is protected anew.
void restore_protection(const TrunkSetRequest& request)
{
    const DeviceRef group = device_by_index(request.group_ifindex);
    if (!group || !priv_of(*group)) {
        DAX_WARN(Lacp, "ag_dev is NULL, ifindex=%lu.", request.group_ifindex);
    } else if (is_protected(*priv_of(*group)) && request.selected_count == 1) {
        // Calls the group function directly, since bcm_dax_port_protect_set returns at once when
        // the recorded state already equals the requested one. A failure is just logged and does
        // not keep the members from being set.
        if (const int status = bcm_dax_ag_port_protect_set(group.get(), kel_enabled); status != 0)
            DAX_WARN(Lacp, "port protect restore failed, rc=%d!", status);
    }
}

// Sets the interface's state again in each of its VLAN lists: to the recorded one, unless another is given.
void replay_stp_records(u32 ifindex, StgRequest& work, std::optional<StpState> state = {})
{
    for (const auto* record = ifvlanlist.find(ifindex); record; record = ifvlanlist.find_next(*record)) {
        work.state = state.value_or(record->state);
        work.ifindex = ifindex;
        work.vlans = record->vlans;
        dax_stg_set(work);
    }
}

void add_member(net_device& group, net_device& dev, u32 tgid, StgRequest& work)
{
    dev_priv_t& port = *priv_of(dev);
    DAX_NOTICE(Lacp, " BCM_PBMP_PORT_ADD port = %lu tid = %lu", dev.ifindex, tgid);
    if (!is_stacking(dev)) {
        bcm_trunk_member_t member = member_of(port);
        // The new member does not send yet. It starts to when a later bcm_dax_trunk_set lists it
        // among the selected ones.
        member.flags = BCM_TRUNK_MEMBER_NO_EGRESS;
        for (const int unit : units())
            bcm_trunk_member_add(unit, static_cast<int>(tgid), &member);
        port.trunk_id = tgid;
    }
    // A port of another box has no place in member_pbmp, and its VLAN states are not handled here.
    if (!is_local_port(dev))
        return;

    // The port enters the bitmap before the group's spanning tree states are set again, so that
    // the replay meets a group that already includes it.
    priv_of(group)->group.member_pbmp[port.swi_unit].add(port.swi_port);
    replay_stp_records(group.ifindex, work);
    const int status = bcm_dax_ag_subif_vlan_port(group, dev, true);
    DAX_NOTICE(Lacp, " BCM_PBMP_PORT_LOCAL_ADD unit = %d bcmport = %d tid = %d rv = %d", port.swi_unit, port.swi_port,
               tgid, status);
}

void remove_member(net_device& group, net_device& dev, u32 tgid, StgRequest& work)
{
    dev_priv_t& port = *priv_of(dev);
    DAX_NOTICE(Lacp, " BCM_PBMP_PORT_DELETE port = %lu tid = %lu", dev.ifindex, tgid);
    if (!is_stacking(dev)) {
        const bcm_trunk_member_t member = member_of(port);
        for (const int unit : units())
            bcm_trunk_member_delete(unit, static_cast<int>(tgid), &member);
        port.trunk_id = 0;
    }
    if (!is_local_port(dev))
        return;

    // The VLANs of the group's sub-interfaces are taken off while the port still counts as a
    // member, the reverse of the order in add_member.
    const int status = bcm_dax_ag_subif_vlan_port(group, dev, false);
    // First, since the member of a blocking group cannot be given a state of its own.
    priv_of(group)->group.member_pbmp[port.swi_unit].remove(port.swi_port);
    // Puts the port back to forwarding in each VLAN list recorded for it. The records may be
    // dropped only afterwards, because the replay walks them.
    replay_stp_records(dev.ifindex, work, stp_forwarding);
    ifvlanlist_forget(dev.ifindex);
    DAX_NOTICE(Lacp, "BCM_PBMP_PORT_REMOVE unit = %d bcmport = %d rv = %d", port.swi_unit, port.swi_port, status);
}

// An empty trunk's first member is no port at all.
int read_first_member(u32 agindex, bcm_trunk_member_t& first)
{
    const DeviceRef dev = device_by_index(agindex);
    if (!dev || !is_group(*dev))
        return -1;
    const dev_priv_t& group = *priv_of(*dev);
    DAX_NOTICE(Port, "get agindex dev ok tgid %d", group.group.tgid);
    // An ordinary group has its trunk on every unit with the same members, so unit 0 can answer
    // for it. A stack trunk is asked on its own unit, under the id that the SDK knows it by.
    const int unit = is_stacking(*dev) ? group.swi_unit : 0;
    const int trunk_id = is_stacking(*dev) ? group.group.sdk_trunk_id : static_cast<int>(group.group.tgid);
    if (unit < 0)
        return -1;

    DAX_NOTICE(Port, "trunk unit %d", unit);
    bcm_trunk_info_t info;
    int count = 0;
    const int status = bcm_trunk_get(unit, trunk_id, &info, 1, &first, &count);
    DAX_NOTICE(Port, " find trunk id %d rc = %d", trunk_id, status);
    if (count == 0)
        first = {};
    return status < 0 ? -1 : 0;
}

} // namespace

// An ifindex that matches no device does not count here. enlist_members fails on such a member,
// and restore_protection logs such a group.
bool names_device_without_record(const TrunkSetRequest& request, u32 count)
{
    const auto lacks_record = [](u32 ifindex) {
        const DeviceRef dev = device_by_index(ifindex);
        return dev && !priv_of(*dev);
    };
    return lacks_record(request.group_ifindex) ||
           std::any_of(request.members.begin(), request.members.begin() + count, lacks_record);
}

// Since the bitmaps hold local ports alone, a group whose members are all on other boxes gives no
// unit.
std::optional<int> first_member_unit(const dev_priv_t& group)
{
    for (const int unit : units()) {
        if (!group.group.member_pbmp[unit].empty())
            return unit;
    }
    return {};
}

int bcm_dax_trunk_set(const TrunkSetRequest& request)
{
    const int tgid = static_cast<int>(request.tgid);
    DAX_NOTICE(Lacp, "tgid %lu.", tgid);
    // Without a selected member the trunk is emptied, and any unselected members in the request
    // are left out too.
    if (request.selected_count == 0) {
        forget_members(request.tgid);
        DAX_NOTICE(Lacp, "No member to add to trunk group.");
        return bcmx_trunk_member_delete_all(tgid);
    }

    // The sum is taken in 64 bits so that it cannot wrap: 0xffffffff + 1 would be 0 in 32 bits,
    // but here it is cut to max_group_members. That limit also keeps enlist_members within its
    // MemberList.
    const auto count =
        static_cast<u32>(std::min<u64>(u64{request.selected_count} + request.unselected_count, max_group_members));
    // Checked before anything is changed, so a refused request leaves the old membership as it
    // was.
    if (names_device_without_record(request, count))
        return -1;
    // Clears the old members first, so that a port missing from the new list ends with trunk_id 0,
    // while enlist_members marks the others again.
    forget_members(request.tgid);
    MemberList list;
    TRY(enlist_members(request, count, list));
    restore_protection(request);

    // Setting the members also sets the hash mode.
    bcm_trunk_info_t info;
    bcmx_trunk_psc_get(tgid, &info.psc);
    for (const int unit : units())
        TRY_SDK(bcm_trunk_set(unit, tgid, &info, list.count, list.members.data()), Lacp,
                "trunk %d member set error code:%s.", tgid, bcm_errmsg(rv));
    return 0;
}

// Changes nothing: the SDK trunks are destroyed in ag_destory, and members are dropped by a
// bcm_dax_trunk_set with none selected.
int bcm_dax_trunk_del(u32 tgid)
{
    DAX_NOTICE(Lacp, "tgid %lu.", tgid);
    return 0;
}

int bcm_dax_trunk_member_port(const TrunkMemberRequest& request)
{
    // One request serves all the replays of this call. It is allocated before anything is changed,
    // so running out of memory leaves the group untouched.
    const Owned<StgRequest> work = allocate<StgRequest>(Tag::SpanningTree);
    FAIL_IF(!work, Lacp, "malloc error.");
    DAX_NOTICE(Lacp, " BCM_PBMP_PORT_MEMBER port = %lu tid = %lu", request.member_ifindex, request.tgid);

    const DeviceRef group = device_by_index(request.group_ifindex);
    const DeviceRef member = device_by_index(request.member_ifindex);
    FAIL_IF(!group || !member, Lacp, "Can't find net device for ifindex 0x%08x.",
            group ? request.member_ifindex : request.group_ifindex);
    if (!priv_of(*group) || !priv_of(*member))
        return -1;

    // Any value other than kel_enabled removes the member.
    const bool added = request.add == kel_enabled;
    (added ? add_member : remove_member)(*group, *member, request.tgid, *work);
    return bcm_dax_trunk_member_change_callback(request.group_ifindex, request.tgid, request.member_ifindex, added);
}

int bcm_dax_trunk_member_change_callback(u32 group_ifindex, u32 tgid, u32 member_ifindex, bool added)
{
    bcm_lom_l2_mcast_ag_port_change_notify(group_ifindex);
    bcm_dax_route_intf_ag_port_change_notify(group_ifindex, member_ifindex, added);
    // The two results are joined by OR, so mirroring is told even if QinQ has failed. Zero means
    // that both succeeded, but a nonzero value may mix two codes.
    const int status = bcm_dax_qinq_ag_port_change_notify(group_ifindex, tgid, member_ifindex, added);
    return status | bcm_dax_mirror_rspan_vlan_ag_memb_chg_set(group_ifindex, member_ifindex, added);
}

int bcm_dax_trunk_local_port_first_set(u32 value)
{
    iTrunkLocalPortFirst = value == kel_enabled;
    DAX_NOTICE(Lacp, "trunk local first %d.", iTrunkLocalPortFirst);
    return 0;
}

int bcm_dax_get_apindex_by_agindex(u32 agindex, u32* apindex)
{
    FAIL_IF(!apindex, Port, "input error! ");
    bcm_trunk_member_t first;
    TRY(read_first_member(agindex, first));

    // A first member that is not given as module and port, as in an empty trunk, leaves both
    // numbers at -1 for the check below to reject.
    const bool is_modport = bcm_gport_kind(first.gport) == BCM_GPORT_MODPORT;
    const int modid = is_modport ? static_cast<int>(bcm_gport_modid(first.gport)) : -1;
    const int port = is_modport ? static_cast<int>(bcm_gport_port(first.gport)) : -1;
    DAX_NOTICE(Port, " find firt port mod %d port = %d", modid, port);
    FAIL_IF(!is_module_port(static_cast<u32>(modid), port), Port, "port get err: mod[%d], port[%d] ", modid, port);

    const DeviceRef member = device_by_mod_port(modid, port);
    FAIL_IF(!member, Port, "dev get err: dev[0x%p] mod[%d], port[%d]", member.get(), modid, port);
    *apindex = member->ifindex;
    DAX_NOTICE(Port, "EXIT OK apindex 0x%x ", *apindex);
    return 0;
}

} // namespace dax
