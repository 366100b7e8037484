// The joins and leaves that KEL's IGMP and MLD snooping reports.
#include "bcm_dax/mcast/stream.h"
#include "common/undo.h"
#include "sdk/port.h"

namespace dax {

namespace {

StreamKey key_of(const L2mcEntryRequest& request)
{
    return {Flow::of(request.type, request.source, request.group), static_cast<u16>(request.vlan)};
}

// Only a local port becomes a member: for any other device, as for none, `port` stays empty.
int new_port_record(u32 ifindex, Owned<L2McPortNode>& port)
{
    if (ifindex == 0)
        return 0;
    const DeviceRef dev = device_by_index(ifindex);
    FAIL_IF(!dev, Mcast, "NULL dev.");
    if (!is_local_port(*dev))
        return 0;
    StreamMember member{.unit = priv_of(*dev)->swi_unit, .encapsulation = BCM_ENCAP_SWITCHED};
    TRY_CALL(bcm_port_gport_get(member.unit, priv_of(*dev)->swi_port, &member.gport), Mcast);
    port = allocate<L2McPortNode>(Tag::Mcast);
    FAIL_IF(!port, Mcast, "%s-%d-%s malloc pL3Portencap error", FILE_LINE_FUNC);
    port->member = member;
    return 0;
}

// What the record step of a join has found or made.
struct Join {
    L2McGroupNode* stream;
    bool is_new_stream;
    bool names_port;
    L2McPortNode* new_port; // null also for a port that was a member before
};

int _bcm_l2mc_group_resource_add(const L2mcEntryRequest& request, Join& join)
{
    Owned<L2McPortNode> port;
    TRY(new_port_record(request.ifindex, port));
    join.names_port = static_cast<bool>(port);
    join.stream = _bcm_l3_group_node_find(key_of(request));
    join.is_new_stream = !join.stream;
    if (join.is_new_stream)
        join.stream = create_stream(key_of(request), StreamOrigin::Snooping);
    if (!join.stream)
        return -1;

    if (port && !find_member(*join.stream, port->member)) {
        join.new_port = port.release();
        join.stream->ports.push_back(*join.new_port);
        join.stream->port_count += !join.is_new_stream;
    }
    DAX_NOTICE(Mcast, "%s-%d-%s Exit OK.", FILE_LINE_FUNC);
    return 0;
}

void take_back(const Join& join)
{
    if (const Owned<L2McPortNode> port{join.new_port}) {
        join.stream->ports.remove(*port);
        --join.stream->port_count;
        take_back_egress(*join.stream, port->member);
    }
    if (join.is_new_stream)
        discard_stream(*join.stream);
}

int add_all_members(const L2McGroupNode& stream)
{
    for (const L2McPortNode& port : stream.ports) {
        const StreamMember& member = port.member;
        TRY_SDK(bcm_multicast_egress_add(member.unit, stream.group, member.gport, member.encapsulation), Mcast,
                "%s-%s-%d multicast port set failed. rc =%d", FILE_FUNC_LINE, rv);
    }
    return 0;
}

// The first unit that has the entry ends the work.
int ensure_entry(const L2McGroupNode& stream)
{
    const bcm_ipmc_addr_t entry = ipmc_entry_for(stream.key.flow, stream.key.vlan, stream.group);
    for (const int unit : units()) {
        if (unit_has_entry(unit, entry))
            return 0;
        if (bcm_ipmc_add(unit, &entry) < 0) {
            DAX_ERR(Mcast, "%s-%s-%d multicast  set failed. ", FILE_FUNC_LINE);
            take_back_ipmc_entry(entry, unit);
            return -1;
        }
    }
    return 0;
}

// Copies into other VLANs have egresses of their own, and stay.
int forget_switched_member(const StreamKey& key, bcm_gport_t gport)
{
    RetiredPorts retired;
    const SdkSemaphoreGuard lock(m_semMcast);
    FAIL_IF(!lock, Mcast, "sal_sem_take error!");
    L2McGroupNode* const stream = _bcm_l3_group_node_find(key);
    if (!stream)
        return 0;
    for (L2McPortNode& port : stream->ports) {
        if (port.member.is_same_egress({.gport = gport, .encapsulation = BCM_ENCAP_SWITCHED}))
            retired.take(*stream, port);
    }
    return 0;
}

} // namespace

int bcm_lom_l2mc_set(const L2mcEntryRequest& request)
{
    DAX_NOTICE(Mcast, "Entry: type=%lu, vlan=%lu, ifindex=0x%x", request.type, request.vlan, request.ifindex);
    const SdkSemaphoreGuard lock(m_semMcast);
    FAIL_IF(!lock, Mcast, "sal_sem_take error!");
    Join join{};
    FAIL_IF(_bcm_l2mc_group_resource_add(request, join) != 0, Mcast, "%s-%s-%d _bcm_l2mc_group_resource_add failed ",
            FILE_FUNC_LINE);

    Undo records([&] { take_back(join); });
    if (join.names_port)
        TRY(add_all_members(*join.stream));
    TRY(ensure_entry(*join.stream));
    records.cancel();
    join.stream->is_snooped = true;
    DAX_DEBUG(Mcast, "group %d has port count %lu", join.stream->group, join.stream->port_count);
    return 0;
}

int bcm_lom_l2mc_entry_del(const L2mcEntryRequest& request)
{
    RetiredPorts retired;
    const SdkSemaphoreGuard lock(m_semMcast);
    FAIL_IF(!lock, Mcast, "sal_sem_take error!");
    const StreamKey key = key_of(request);
    const int rc = delete_stream(key, key.vlan, retired);
    FAIL_IF(rc == BCM_E_NOT_FOUND, Mcast, "%s-%s-%d bcm_ipmc_find failed rc =%d", FILE_FUNC_LINE, rc);
    TRY(rc);
    DAX_NOTICE(Mcast, "%s-%s-%d bcm_lom_l2mcentry_del sucessful rc =%d", FILE_FUNC_LINE, rc);
    return 0;
}

int bcm_lom_l2mc_del(const L2mcEntryRequest& request)
{
    const DeviceRef dev = request.ifindex != 0 ? device_by_index(request.ifindex) : DeviceRef();
    FAIL_IF(request.ifindex != 0 && !dev, Mcast, "NULL dev.");
    const dev_priv_t* const port = dev && is_local_port(*dev) ? priv_of(*dev) : nullptr;
    const int unit = port ? port->swi_unit : 0;

    const StreamKey key = key_of(request);
    bcm_ipmc_addr_t entry = ipmc_entry_for(key.flow, key.vlan);
    TRY_SDK(bcm_ipmc_find(unit, &entry), Mcast, "%s-%s-%d bcm_ipmc_find failed rc =%d", FILE_FUNC_LINE, rv);
    if (!port) {
        DAX_NOTICE(Mcast, "%s-%s-%d bcm_lom_l2mc_del sucessful rc =%d", FILE_FUNC_LINE, 0);
        return 0;
    }
    TRY_SDK(unless_gone(bcm_multicast_egress_delete(unit, entry.group, port->bcmx_lport, BCM_ENCAP_SWITCHED)), Mcast,
            "%s-%s-%d bcm_multicast_egress_delete failed,rc=%d ", FILE_FUNC_LINE, rv);
    return forget_switched_member(key, port->bcmx_lport);
}

} // namespace dax
