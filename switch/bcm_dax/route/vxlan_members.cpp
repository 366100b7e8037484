// The lists of tunnel bindings and access ports, and their indexes.
#include "bcm_dax/route/vxlan.h"

namespace dax {

// Keeps access ports in one list and bindings in a list per tunnel, with each record also in two
// indexes: one for lookups by VNI, one for lookups by VPN. The enlist functions take ownership and
// put a record in all three places; the take functions undo that and hand the record back for the
// caller to free. The indexes read the key out of the record itself, so its key fields need their
// final values before it is enlisted and must keep them until it is taken.
constinit List<VxlanAccPortRecord> m_lstVxlanPortInfo;

namespace {

struct MemberKey {
    u32 network; // a VNI or a VPN
    u32 member;  // an interface index or a virtual port

    bool operator==(const MemberKey&) const = default;
};

template<auto Network, auto Member, typename Record>
MemberKey member_key(const Record& record)
{
    // The cast gives interface indexes and virtual ports one key type; access_port_by_virtual_port
    // casts the same way, so both sides agree.
    return {record.*Network, static_cast<u32>(record.*Member)};
}

constexpr u32 bucket_count = 1024;

template<typename Record, auto Network, auto Member, auto Link>
using MemberIndex = Index<Record, &member_key<Network, Member, Record>, bucket_count, Link>;

using Binding = VxlanBindRecord;
using Access = VxlanAccPortRecord;

constinit MemberIndex<Binding, &Binding::vni, &Binding::tunnel_ifindex, &Binding::vni_link> bindings_by_vni;
constinit MemberIndex<Binding, &Binding::vpn, &Binding::tunnel_ifindex, &Binding::vpn_link> bindings_by_vpn;
constinit MemberIndex<Access, &Access::vni, &Access::ifindex, &Access::interface_link> access_by_interface;
constinit MemberIndex<Access, &Access::vpn, &Access::virtual_port, &Access::virtual_port_link> access_by_virtual_port;

} // namespace

void enlist_binding(VxlanTunnelRecord& tunnel, Owned<VxlanBindRecord> binding)
{
    // Both indexes use tunnel_ifindex in their keys, so it is set before the inserts.
    binding->tunnel_ifindex = tunnel.ifindex;
    bindings_by_vni.insert(*binding);
    bindings_by_vpn.insert(*binding);
    tunnel.bindings.push_back(*binding.release());
}

VxlanBindRecord& take_binding(VxlanTunnelRecord& tunnel, VxlanBindRecord& binding)
{
    bindings_by_vni.remove(binding);
    bindings_by_vpn.remove(binding);
    tunnel.bindings.remove(binding);
    return binding;
}

void enlist_access_port(Owned<VxlanAccPortRecord> access)
{
    access_by_interface.insert(*access);
    access_by_virtual_port.insert(*access);
    m_lstVxlanPortInfo.push_back(*access.release());
}

VxlanAccPortRecord& take_access_port(VxlanAccPortRecord& access)
{
    access_by_interface.remove(access);
    access_by_virtual_port.remove(access);
    m_lstVxlanPortInfo.remove(access);
    return access;
}

VxlanBindRecord* binding_by_vni(const VxlanTunnelRecord& tunnel, u32 vni)
{
    return bindings_by_vni.find({vni, tunnel.ifindex});
}

VxlanBindRecord* binding_by_vpn(const VxlanTunnelRecord& tunnel, u32 vpn)
{
    return bindings_by_vpn.find({vpn, tunnel.ifindex});
}

VxlanAccPortRecord* bcm_dax_acc_vxlan_port_get(u32 vni, u32 ifindex)
{
    return access_by_interface.find({vni, ifindex});
}

VxlanAccPortRecord* access_port_by_virtual_port(u32 vpn, bcm_gport_t virtual_port)
{
    return access_by_virtual_port.find({vpn, static_cast<u32>(virtual_port)});
}

} // namespace dax
