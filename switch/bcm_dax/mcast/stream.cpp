// The records of streams, and the SDK groups that live as long as they do.
#include "bcm_dax/mcast/stream.h"

#include "common/undo.h"

#include <span>

namespace dax {

// This list owns the records: create_stream puts them in and forget_stream frees them.
constinit List<L2McGroupNode> m_lstL3Ipmc;

namespace {

// Holds the same records as the list. Both must change together, or a lookup could return a freed
// stream.
constinit Index<L2McGroupNode, &L2McGroupNode::key, mcast_gid_count> streams_by_key;

// The limit is exclusive: after a failure on unit 2 the group is destroyed on units 0 and 1. The
// id stays allocated, and freeing it is up to the caller.
void take_back_group(bcm_multicast_t group, int unit_limit)
{
    for (const int unit : Range(0, unit_limit))
        bcm_multicast_destroy(unit, group);
}

int create_group(StreamOrigin origin, bcm_multicast_t& group)
{
    u32 id = 0;
    if (bcm_mcast_gid_alloc(id) != 0)
        return -1;
    // The id is chosen once and then used on every unit, so the record needs just one group
    // number.
    group = static_cast<bcm_multicast_t>(id);
    for (const int unit : units()) {
        const int rc = bcm_multicast_create(unit, ipmc_group_flags, &group);
        if (rc >= 0)
            continue;
        if (origin == StreamOrigin::Snooping)
            DAX_ERR(Mcast, "%s-%s-%d goup id failed ", FILE_FUNC_LINE);
        else
            DAX_ERR(Mcast, "rc =%d dax_gid =%d goup id failed ", rc, id);
        take_back_group(group, unit);
        // KEL chooses the ids of routes without the allocator. One of those stays marked, so that the next stream
        // gets another.
        if (rc != BCM_E_EXISTS)
            bcm_mcast_gid_free(group);
        return -1;
    }
    return 0;
}

// Touches neither the chip nor the member records, so the stream's ports must have been moved out
// before.
void forget_stream(L2McGroupNode& stream)
{
    m_lstL3Ipmc.remove(stream);
    streams_by_key.remove(stream);
    destroy(stream);
}

// The entry goes before the group it points to. If the destroy fails, the early return runs
// `removal`, which adds the entry again.
int remove_from_unit(int unit, const bcm_ipmc_addr_t& entry)
{
    TRY_SDK(bcm_ipmc_remove(unit, &entry), Mcast, "%s-%s-%d bcm_ipmc_remove failed,rc=%d ", FILE_FUNC_LINE, rv);
    // The entry is the only way by which another attempt finds the group.
    Undo removal([&] { bcm_ipmc_add(unit, &entry); });
    TRY_SDK(bcm_multicast_destroy(unit, entry.group), Mcast, "%s-%s-%d bcm_multicast_destroy failed,rc=%d ",
            FILE_FUNC_LINE, rv);
    removal.cancel();
    return 0;
}

// In a VLAN with a layer-3 interface, snooping and VLAN copy each have an entry for a stream that they share. Neither
// may outlive the group, whose id goes to the next stream. The stream's interface is known only once VLAN copy has set
// it, and then any id, 0 too, may be it.
void remove_other_entries(const L2McGroupNode& stream, u32 deleted_ingress_if)
{
    // For VLAN 10 with interface 5, deleting under 5 also removes the entry under 10, and deleting
    // under 10 removes the one under 5 if VLAN copy has set the stream.
    const u32 ingress_ifs[] = {stream.key.vlan, stream.ingress_if};
    for (const u32 ingress_if : std::span(ingress_ifs).first(stream.is_copied ? 2 : 1)) {
        if (ingress_if == deleted_ingress_if)
            continue;
        const bcm_ipmc_addr_t entry = ipmc_entry_for(stream.key.flow, ingress_if, stream.group);
        for (const int unit : units()) {
            if (has_own_entry(unit, stream, ingress_if))
                bcm_ipmc_remove(unit, &entry);
        }
    }
}

} // namespace

void RetiredPorts::take(L2McGroupNode& stream, L2McPortNode& port)
{
    // The record has a single link, so it must leave the stream's list before it can enter this
    // one.
    stream.ports.remove(port);
    m_ports.push_back(port);
}

int RetiredPorts::release()
{
    int status = 0;
    // A pool failure does not stop the loop: every record is freed and the error is told at the
    // end. The list is then empty, so the destructor's call after an early release does nothing.
    while (L2McPortNode* const port = m_ports.pop_front()) {
        if (const u32 vlan = port->member.replication_vlan; vlan != 0)
            status |= _bcm_l3_intf_resource_release(vlan, DAX_MCAST_INTF_USE);
        destroy(*port);
    }
    FAIL_IF(status != 0, Mcast, "%s-%s-%d l3 resource del failed ", FILE_FUNC_LINE);
    return 0;
}

L2McGroupNode* _bcm_l3_group_node_find(const StreamKey& key)
{
    return streams_by_key.find(key);
}

L2McPortNode* find_member(const L2McGroupNode& stream, const StreamMember& member)
{
    // All four fields count. Snooping and a copy within the VLAN can thus have two records for one
    // egress, differing in the replication VLAN.
    return stream.ports.find([&](const L2McPortNode& port) { return port.member == member; });
}

L2McGroupNode* create_stream(const StreamKey& key, StreamOrigin origin)
{
    auto stream = allocate<L2McGroupNode>(Tag::Mcast);
    if (!stream) {
        if (origin == StreamOrigin::Snooping)
            DAX_ERR(Mcast, "%s-%d-%s malloc pL3Intf  error", FILE_LINE_FUNC);
        else
            DAX_ERR(Mcast, "%s-%d-%s malloc pL3group error", FILE_LINE_FUNC);
        return nullptr;
    }
    // Nothing is listed yet, so on failure the owning pointer only has to free the record.
    if (create_group(origin, stream->group) != 0)
        return nullptr;
    stream->key = key;
    stream->origin = origin;
    // Starts at 1 for the member that the stream is made for; join_stream therefore counts up only
    // for a stream that was already known.
    stream->port_count = 1;
    m_lstL3Ipmc.push_back(*stream);
    streams_by_key.insert(*stream);
    return stream.release();
}

void discard_stream(L2McGroupNode& stream)
{
    take_back_group(stream.group, dax_switch_num_get());
    bcm_mcast_gid_free(stream.group);
    // This comes last because the two calls before it still read the group from the record.
    forget_stream(stream);
}

void take_back_egress(const L2McGroupNode& stream, const StreamMember& member)
{
    if (!stream.ports.find([&](const L2McPortNode& port) { return port.member.is_same_egress(member); }))
        bcm_multicast_egress_delete(member.unit, stream.group, member.gport, member.encapsulation);
}

bool has_own_entry(int unit, const L2McGroupNode& stream, u32 ingress_if)
{
    bcm_ipmc_addr_t entry = ipmc_entry_for(stream.key.flow, ingress_if);
    // The find fills in the group. Any error counts as having no entry of its own.
    return bcm_ipmc_find(unit, &entry) == BCM_E_NONE && entry.group == stream.group;
}

int delete_stream(const StreamKey& key, u32 ingress_if, RetiredPorts& retired)
{
    std::optional<bcm_multicast_t> group;
    for (const int unit : units()) {
        bcm_ipmc_addr_t entry = ipmc_entry_for(key.flow, ingress_if);
        const int rc = bcm_ipmc_find(unit, &entry);
        if (rc == BCM_E_NOT_FOUND)
            continue;
        FAIL_IF(rc < 0, Mcast, "%s-%s-%d bcm_ipmc_find failed rc =%d", FILE_FUNC_LINE, rc);
        TRY(remove_from_unit(unit, entry));
        // Taken from the entry, not the record, which an earlier call that failed halfway may
        // already have freed.
        group = entry.group;

        // The record goes with the first unit that had the entry. On later units this finds
        // nothing, and only their entry and group are removed.
        if (L2McGroupNode* const stream = _bcm_l3_group_node_find(key)) {
            remove_other_entries(*stream, ingress_if);
            for (L2McPortNode& port : stream->ports)
                retired.take(*stream, port);
            forget_stream(*stream);
        }
    }
    if (!group)
        return BCM_E_NOT_FOUND;
    // The id is freed only when every unit is done, so no new stream can get it while a unit still
    // has the old group.
    bcm_mcast_gid_free(*group);
    return 0;
}

// Works from the listed streams, not from the allocator: with groups 0, 1 and 3 in use the answer
// is 2. It reserves nothing, so a second call gives the same id until a stream takes it.
int _bcm_l3_group_resource_add(u32& group)
{
    BitSet<mcast_gid_count> used{};
    for (const L2McGroupNode& stream : m_lstL3Ipmc)
        used.add(static_cast<u32>(stream.group));
    if (used.first_free() == mcast_gid_count) {
        printk("exceed mcast group\r\n");
        return -1;
    }
    group = used.first_free();
    return 0;
}

} // namespace dax
