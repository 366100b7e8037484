// VLAN copy: a stream of one VLAN, the multicast VLAN, is routed out of ports of another, the replication VLAN.
#include "bcm_dax/mcast/stream.h"
#include "common/undo.h"
#include "sdk/port.h"
#include "sdk/vlan.h"

namespace dax {

namespace {

StreamKey key_of(const VlanCopyRequest& request)
{
    return {Flow::of(request.type, request.source, request.group), request.multicast_vlan};
}

int read_ingress_if(u32 vlan, u32& ingress_if)
{
    bcm_vlan_control_vlan_t control{};
    TRY_CALL(bcmx_vlan_control_vlan_get(vlan, &control), Mcast);
    ingress_if = control.ingress_if;
    return 0;
}

// For a delete, which must also find a stream that has outlived its VLAN. A stream that snooping made keeps its entry
// under the VLAN id whatever interface the VLAN has, and the copies that joined it are in that entry's group. One that
// VLAN copy never joined is none of its business. None for a stream that neither its VLAN nor VLAN copy can place: any
// interface, 0 too, may be another VLAN's.
std::optional<u32> ingress_if_of(const StreamKey& key)
{
    const L2McGroupNode* const stream = _bcm_l3_group_node_find(key);
    if (stream && stream->origin == StreamOrigin::Snooping && stream->is_copied)
        return key.vlan;
    if (u32 ingress_if = 0; read_ingress_if(key.vlan, ingress_if) == 0)
        return ingress_if;
    if (stream && stream->is_copied)
        return stream->ingress_if;
    return std::nullopt;
}

// Completes a member whose unit and gport are known. A copy within the VLAN is switched.
int set_encapsulation(StreamMember& member, const VlanCopyRequest& request, bcm_if_t intf)
{
    TRY_SDK(bcm_multicast_l3_encap_get(member.unit, 0, member.gport, intf, &member.encapsulation), Mcast,
            "rc = %d encap id failed.", rv);
    if (request.multicast_vlan == request.replication_vlan)
        member.encapsulation = BCM_ENCAP_SWITCHED;
    member.replication_vlan = request.replication_vlan;
    return 0;
}

int ensure_entry(int unit, const bcm_ipmc_addr_t& entry)
{
    if (unit_has_entry(unit, entry))
        DAX_NOTICE(Mcast, "rc = %d bcm_ipmc_find ok.", BCM_E_NONE);
    else
        TRY_SDK(add_ipmc_entry(entry), Mcast, "rc = %d multicast  set failed.", rv);
    return 0;
}

int add_egress(const L2McGroupNode& stream, bool is_new_stream, const StreamMember& member)
{
    const int rc = bcm_multicast_egress_add(member.unit, stream.group, member.gport, member.encapsulation);
    FAIL_IF(rc < 0 && is_new_stream, Mcast, "rc = %d multicast port set failed.", rc);
    FAIL_IF(rc < 0, Mcast, "rc =%d bcm_multicast_egress_add ", rc);
    return 0;
}

// Finds or makes the stream and its entries. `record`, which may be empty, is taken if its member is new.
int join_stream(const StreamKey& key, Owned<L2McPortNode>& record)
{
    const SdkSemaphoreGuard lock(m_semVlancopy);
    FAIL_IF(!lock, Mcast, "sal_sem_take error!");
    u32 ingress_if = 0;
    TRY(read_ingress_if(key.vlan, ingress_if));

    L2McGroupNode* const known = _bcm_l3_group_node_find(key);
    L2McGroupNode* const stream = known ? known : create_stream(key, StreamOrigin::VlanCopy);
    if (!stream)
        return -1;
    Undo work([&] {
        if (!known)
            discard_stream(*stream);
        else if (record)
            take_back_egress(*stream, record->member);
    });
    if (record)
        TRY(add_egress(*stream, !known, record->member));
    TRY(ensure_entry(record ? record->member.unit : 0, ipmc_entry_for(key.flow, ingress_if, stream->group)));
    work.cancel();

    stream->is_copied = true;
    stream->ingress_if = ingress_if;
    if (record && !find_member(*stream, record->member)) {
        stream->ports.push_back(*record.release());
        stream->port_count += known != nullptr;
    }
    return 0;
}

int delete_replication(const StreamKey& key)
{
    // Without an interface of its own the VLAN's entry is snooping's, which a copy that never joined leaves alone.
    const L2McGroupNode* const stream = _bcm_l3_group_node_find(key);
    const bool is_foreign = stream && stream->origin == StreamOrigin::Snooping && !stream->is_copied;
    const std::optional<u32> ingress_if = is_foreign ? std::nullopt : ingress_if_of(key);
    RetiredPorts retired;
    const int rc = ingress_if ? delete_stream(key, *ingress_if, retired) : BCM_E_NOT_FOUND;
    if (rc != BCM_E_NOT_FOUND)
        return log_exit(rc);
    DAX_NOTICE(Mcast, "%s-%s-%d bcm_ipmc not exist.rc=%d", FILE_FUNC_LINE, rc);
    return 0;
}

int forget_member(const StreamKey& key, const StreamMember& member)
{
    L2McGroupNode* const stream = _bcm_l3_group_node_find(key);
    if (!stream)
        return 0;
    --stream->port_count;
    L2McPortNode* port = find_member(*stream, member);
    // Within one VLAN the egress that has gone may have been snooping's.
    if (!port)
        port = stream->ports.find([&](const L2McPortNode& other) { return other.member.is_same_egress(member); });
    if (!port)
        return 0;
    RetiredPorts retired;
    retired.take(*stream, *port);
    DAX_NOTICE(Mcast, "port del node");
    return retired.release();
}

int delete_member(const VlanCopyRequest& request, const dev_priv_t& port)
{
    const StreamKey key = key_of(request);
    StreamMember member{.unit = port.swi_unit, .gport = port.bcmx_lport};
    const std::optional<u32> ingress_if = ingress_if_of(key);
    bcm_ipmc_addr_t entry = ipmc_entry_for(key.flow, ingress_if.value_or(0));
    const int found = ingress_if ? bcm_ipmc_find(member.unit, &entry) : BCM_E_NOT_FOUND;
    FAIL_IF(found < 0, Mcast, "%s-%s-%d bcm_ipmc_find failed rc =%d", FILE_FUNC_LINE, found);
    std::optional<bcm_if_t> intf;
    FAIL_IF(_bcm_l3intf_get_by_replvlan(request.replication_vlan, &intf) != 0, Mcast,
            "%s-%s-%d bcm_l3intf_get_by_replvlan failed ", FILE_FUNC_LINE);
    if (intf)
        TRY(set_encapsulation(member, request, *intf));

    // Every copy into the VLAN, one within it too, holds a use of the VLAN's pooled interface: without that interface
    // no copy is left to delete, and the port is answered as one whose copy is gone.
    int rc = bcm_port_ipmc_modify_set(member.unit, port.swi_port, BCM_PORT_IPMC_MODIFY_DEFAULT);
    rc |= intf ? bcm_multicast_egress_delete(member.unit, entry.group, member.gport, member.encapsulation)
               : BCM_E_NOT_FOUND;
    if (rc == BCM_E_NOT_FOUND) {
        DAX_NOTICE(Mcast, "%s-%s-%d bcm_multicast_egress not exist.rc=%d", FILE_FUNC_LINE, rc);
        return 0;
    }
    FAIL_IF(rc != 0, Mcast, "%s-%s-%d bcm_multicast_egress_delete failed rc=%d", FILE_FUNC_LINE, rc);
    return forget_member(key, member);
}

// Under the VLAN id one entry serves both features, so snooping's is neither removed nor added a second time.
int move_on_unit(int unit, const L2McGroupNode& stream, u32 ingress_if)
{
    const bcm_ipmc_addr_t before = ipmc_entry_for(stream.key.flow, stream.ingress_if, stream.group);
    const bcm_ipmc_addr_t after = ipmc_entry_for(stream.key.flow, ingress_if, stream.group);
    const bool stays = stream.is_snooped && stream.ingress_if == stream.key.vlan;
    if (!stays)
        TRY_SDK(bcm_ipmc_remove(unit, &before), Mcast, "%s-%s-%d bcm_ipmc_remove failed,rc=%d ", FILE_FUNC_LINE, rv);
    // Without an entry the stream could not be deleted any more.
    Undo removal([&] {
        if (!stays)
            bcm_ipmc_add(unit, &before);
    });
    if (!has_own_entry(unit, stream, ingress_if))
        TRY_SDK(bcm_ipmc_add(unit, &after), Mcast, "rc = %d bcm_ipmc_add failed.", rv);
    removal.cancel();
    return 0;
}

int bcm_lom_mcast_vlan_copy_repl_change_notify(u32 ingress_if, const L2McGroupNode& stream)
{
    // Snooping finds its streams by the entry under the VLAN id, also when VLAN copy has joined them there: that entry
    // stays. One that VLAN copy added beside it under an interface follows the VLAN's interface, and goes when the
    // VLAN is its own ingress interface again.
    if (stream.origin != StreamOrigin::VlanCopy && stream.ingress_if == stream.key.vlan)
        return 0;
    for (const int unit : units()) {
        if (has_own_entry(unit, stream, stream.ingress_if))
            TRY(move_on_unit(unit, stream, ingress_if));
    }
    return 0;
}

} // namespace

int bcm_lom_mcast_vlan_copy_repl_set(const VlanCopyRequest& request)
{
    const DeviceRef dev = request.ifindex != 0 ? device_by_index(request.ifindex) : DeviceRef();
    FAIL_IF(request.ifindex != 0 && !dev, Mcast, "NULL dev.");
    const dev_priv_t* const port = dev && is_local_port(*dev) ? priv_of(*dev) : nullptr;
    StreamMember member{};
    if (port) {
        member.unit = port->swi_unit;
        TRY_CALL(bcm_port_gport_get(member.unit, port->swi_port, &member.gport), Mcast);
    }

    bcm_if_t intf = 0;
    TRY_SDK(_bcm_l3_intf_resource_add(request.replication_vlan, &intf, DAX_MCAST_INTF_USE), Mcast,
            "rc = %d intf id failed ", rv);
    Undo pool_use([&] { _bcm_l3_intf_resource_release(request.replication_vlan, DAX_MCAST_INTF_USE); });
    TRY(set_encapsulation(member, request, intf));

    Owned<L2McPortNode> record;
    if (!port)
        return join_stream(key_of(request), record);
    record = allocate<L2McPortNode>(Tag::Mcast);
    FAIL_IF(!record, Mcast, "%s-%d-%s malloc pL3Portencap error", FILE_LINE_FUNC);
    record->member = member;
    TRY(join_stream(key_of(request), record));
    if (!record)
        pool_use.cancel(); // it went into the stream with the record
    bcm_port_ipmc_modify_set(member.unit, port->swi_port, BCM_PORT_IPMC_MODIFY_VLAN_COPY);
    return 0;
}

int bcm_lom_mcast_vlan_copy_repl_del(const VlanCopyRequest& request)
{
    const DeviceRef dev = request.ifindex != 0 ? device_by_index(request.ifindex) : DeviceRef();
    FAIL_IF(request.ifindex != 0 && !dev, Mcast, "NULL dev.");
    if (dev && !is_local_port(*dev))
        return 0;
    const SdkSemaphoreGuard lock(m_semVlancopy);
    FAIL_IF(!lock, Mcast, "sal_sem_take error!");
    return dev ? delete_member(request, *priv_of(*dev)) : delete_replication(key_of(request));
}

int bcm_lom_mcast_vlan_copy_repl_get(const VlanCopyRequest& request)
{
    u32 ingress_if = 0;
    TRY(read_ingress_if(request.multicast_vlan, ingress_if));
    bcm_ipmc_addr_t entry = ipmc_entry_for(Flow::of(request.type, {}, request.group), ingress_if);
    TRY_SDK(bcm_ipmc_find(0, &entry), Mcast, "%s-%s-%d bcm_ipmc_find failed ", FILE_FUNC_LINE);

    constexpr int room = 2;
    std::array<bcm_gport_t, room> gports;
    std::array<int, room> encapsulations;
    int count = 0;
    TRY_SDK(bcm_multicast_egress_get(0, entry.group, room, gports.data(), encapsulations.data(), &count), Mcast,
            "%s-%s-%d bcm_multicast_egress_get failed ", FILE_FUNC_LINE);
    return 0;
}

int bcm_dax_vlan_copy_intf_change_notify(u32 vlan, u32 ingress_if)
{
    const SdkSemaphoreGuard lock(m_semVlancopy);
    FAIL_IF(!lock, Mcast, "sal_sem_take error!");
    for (L2McGroupNode& stream : m_lstL3Ipmc) {
        if (stream.key.vlan != vlan || stream.ingress_if == ingress_if)
            continue;
        FAIL_IF(bcm_lom_mcast_vlan_copy_repl_change_notify(ingress_if, stream) != 0, Route,
                " bcm_lom_mcast_vlan_copy_repl_change_notify fail\r\n");
        stream.ingress_if = ingress_if;
    }
    return 0;
}

} // namespace dax
