// The streams that snooping and VLAN copy share: a (source, group) of one VLAN, and the ports that want it.
//
// Each of the two features works on them under its own semaphore. What keeps them apart is that KEL sends one command
// at a time.
#pragma once

#include "bcm_dax/mcast/internal.h"
#include "common/index.h"
#include "common/list.h"

namespace dax {

struct StreamMember {
    int unit;
    bcm_gport_t gport;
    int encapsulation;
    u32 replication_vlan; // 0 for snooping; else the member's record holds one use of this VLAN's pooled interface

    bool is_same_egress(const StreamMember& other) const
    {
        return gport == other.gport && encapsulation == other.encapsulation;
    }
    bool operator==(const StreamMember&) const = default;
};

struct L2McPortNode {
    ListLink<L2McPortNode> link;
    StreamMember member;
};

struct StreamKey {
    Flow flow;
    u32 vlan;

    bool operator==(const StreamKey&) const = default;
};

enum class StreamOrigin { Snooping, VlanCopy };

struct L2McGroupNode {
    ListLink<L2McGroupNode> link;
    IndexLink<L2McGroupNode> index_link;
    StreamKey key;
    StreamOrigin origin;   // only a stream that VLAN copy made follows its VLAN's ingress interface
    bool is_snooped;       // snooping has set it, and finds it by the entry under the VLAN id
    bool is_copied;        // VLAN copy has set it
    bcm_multicast_t group; // from the allocator, and the same on every unit
    u32 ingress_if;        // the VLAN's, as VLAN copy last saw it
    List<L2McPortNode> ports;
    u32 port_count; // only for the log: snooping's leaves do not count down
};

extern constinit List<L2McGroupNode> m_lstL3Ipmc;

// Frees the port records that were handed to it, with their pool uses, at the end of its scope. That scope must
// outlast any hold on m_semMcast, which the pool takes.
class RetiredPorts {
public:
    RetiredPorts() = default;
    RetiredPorts(const RetiredPorts&) = delete;
    ~RetiredPorts() { release(); }

    void take(L2McGroupNode& stream, L2McPortNode& port);
    // Early, for a caller that wants to know whether the pool failed.
    int release();

private:
    List<L2McPortNode> m_ports;
};

L2McGroupNode* _bcm_l3_group_node_find(const StreamKey& key);
L2McPortNode* find_member(const L2McGroupNode& stream, const StreamMember& member);

// A listed stream without members, with its group on every unit; null, with nothing left behind, on failure.
L2McGroupNode* create_stream(const StreamKey& key, StreamOrigin origin);
// Takes that back, for a stream that has no members and no entries.
void discard_stream(L2McGroupNode& stream);

// Takes a member that has no record out of the chip, unless another member stands for the same egress.
void take_back_egress(const L2McGroupNode& stream, const StreamMember& member);

// A multicast route of the same source and group may have the same key, with another group.
bool has_own_entry(int unit, const L2McGroupNode& stream, u32 ingress_if);

// Removes the stream's entry under `ingress_if`, its group and its record. 0, -1, or BCM_E_NOT_FOUND if no unit has the
// entry. After a failure a second call does the rest.
int delete_stream(const StreamKey& key, u32 ingress_if, RetiredPorts& retired);

// The lowest group id that no stream has.
int _bcm_l3_group_resource_add(u32& group);

} // namespace dax
