// ND snooping, the rules for the hosts that it has learnt, and RA guard.
#include "bcm_dax/protocol/rules.h"
#include "sdk/switch.h"

namespace dax {
namespace {

constexpr std::array guarded_types = {nd_type::neighbour_advertisement, nd_type::neighbour_solicitation,
                                      nd_type::router_solicitation};
using GuardAclIds = std::array<u32, guarded_types.size()>;

// By KEL's ACL number.
RuleRecords<u32, GuardAclIds> m_ndsnooping_guard_info;

// A port, or else a VLAN.
struct NdScope {
    const net_device* port;
    u32 vlan;

    int set(Protocol protocol, bool enable) const
    {
        return port ? bcm_lom_protocol_enable_set(protocol, port->ifindex, enable)
                    : bcm_lom_protocol_vlanid_enable_set(protocol, vlan, enable);
    }

    int swap(Protocol removed, Protocol other, bool enable_other) const
    {
        const int status = set(removed, false);
        return status | set(other, enable_other);
    }
};

int set_message_state(const NdScope& scope, NdState state, Protocol snooped, Protocol forwarded)
{
    switch (state) {
    case NdState::Snoop: return scope.swap(forwarded, snooped, true);
    case NdState::Off: return scope.swap(snooped, forwarded, false);
    case NdState::Forward: return scope.swap(snooped, forwarded, true);
    default: return 0;
    }
}

bool is_served(const net_device& dev)
{
    if (!is_local_port(dev))
        DAX_NOTICE(Sec, "exit, not local ap.");
    return is_local_port(dev);
}

// It outranks the snooping rule in their group, so the host's message is forwarded.
int set_guard_rule(const NdGuardRequest& host, const dev_priv_t& port, u8 type, u32& acl_id)
{
    constexpr s32 priority = 300;
    const auto rule = new_ingress_rule(RuleType::Ipv6SourceGuard, priority);
    FAIL_IF(!rule, Sec, "dax_malloc failed!");
    rule->match_in_ports(port).match_src_ipv6(host.address);
    rule->match_next_header(ip_proto::icmpv6).match_message_type(type);
    if (host.vlan != 0)
        rule->match_outer_vlan(host.vlan);
    if (!is_zero(host.mac))
        rule->match_src_mac(host.mac);
    rule->copy_to_cpu(cpu_queue_of(CpuPacket::Icmp)).count();
    FAIL_IF(set_rule(*rule, acl_id) != 0, Sec, "create error.");
    return 0;
}

int delete_guard_rules(GuardAclIds& acl_ids)
{
    int status = 0;
    for (u32& acl_id : acl_ids)
        status |= bcm_dax_acl_rule_delete(acl_id);
    return status;
}

} // namespace

int bcm_lom_nd_snooping_trust(const net_device* dev, Trust state)
{
    FAIL_IF(!dev, Sec, "DEV IS NULL.");
    if (!is_served(*dev))
        return 0;
    FAIL_IF(state != Trust::Trusted && state != Trust::Untrusted, Sec, "Error, input invalid state: %lu!", state);
    const int status = set_protocols(
        {Protocol::NaTrusted, Protocol::NsTrusted, Protocol::RsTrusted, Protocol::RaTrusted, Protocol::RedirectTrusted},
        dev->ifindex, state == Trust::Trusted);
    DAX_NOTICE(Sec, "exit, rc =%d.", status);
    return status;
}

int bcm_lom_nd_snooping_enable(const net_device* dev, const NdSnoopingRequest* request)
{
    FAIL_IF(!request || (!dev && request->vlan == 0), Sec, "Input param is error.");
    DAX_NOTICE(Sec, "entry, vlan:%lu, state: RARR %lu RS %lu NS %lu NA %lu.", request->vlan, request->ra_and_redirect,
               request->rs, request->ns, request->na);
    if (dev && !is_served(*dev))
        return 0;

    const NdScope scope = {dev, request->vlan};
    int status = 0;
    if (request->ra_and_redirect != NdState::Unchanged) {
        for (const Protocol protocol : {Protocol::RaSnooped, Protocol::RedirectSnooped})
            status |= scope.set(protocol, request->ra_and_redirect == NdState::Snoop);
    }
    status |= set_message_state(scope, request->ns, Protocol::NsSnooped, Protocol::NsForwarded);
    status |= set_message_state(scope, request->na, Protocol::NaSnooped, Protocol::NaForwarded);
    status |= set_message_state(scope, request->rs, Protocol::RsSnooped, Protocol::RsForwarded);
    DAX_NOTICE(Sec, "exit, rc =%d.", status);
    return status;
}

int bcm_lom_nd_snooping_guard_add(const NdGuardRequest* request)
{
    FAIL_IF(!request, Sec, "Error, input pItem is NULL.");
    const AclDaxContext_t& key = request->key;
    DAX_NOTICE(Sec, "vlan: %lu, ifindex: 0x%lx, mac: %pM, address: %pI6, key: 0x%lx %lu %lu 0x%lx", request->vlan,
               request->ifindex, request->mac.data(), request->address.data(), key.ulifindex, key.aclnum, key.direction,
               key.modid);
    const DeviceRef dev = device_by_index(request->ifindex);
    FAIL_IF(!dev, Sec, "ifindex %lu dev NULL", request->ifindex);
    if (!is_local_port(*dev)) {
        DAX_NOTICE(Sec, "dev is not lacol port");
        return 0;
    }
    if (m_ndsnooping_guard_info.find(key.aclnum)) {
        DAX_NOTICE(Sec, "exist acl.");
        return 0;
    }

    auto* const node = m_ndsnooping_guard_info.add(key.aclnum);
    FAIL_IF(!node, Sec, "malloc error.");
    for (size_t i = 0; i < guarded_types.size(); ++i) {
        if (set_guard_rule(*request, *priv_of(*dev), guarded_types[i], node->value[i]) != 0) {
            delete_guard_rules(node->value);
            m_ndsnooping_guard_info.remove(*node);
            return -1;
        }
    }
    DAX_NOTICE(Sec, "Exit, OK.");
    return 0;
}

int bcm_lom_nd_snooping_guard_del(const AclDaxContext_t& key)
{
    DAX_NOTICE(Sec, "ulIfindex: 0x%lx, ulAclNum=%lu, ulDirection=%lu, ulMid=0x%lu ", key.ulifindex, key.aclnum,
               key.direction, key.modid);
    auto* const node = m_ndsnooping_guard_info.find(key.aclnum);
    FAIL_IF(!node, Sec, "not exist acl.");
    const int status = delete_guard_rules(node->value);
    if (status == 0)
        m_ndsnooping_guard_info.remove(*node);
    DAX_NOTICE(Sec, "Exit, rc=%d.", status);
    return status;
}

int bcm_lom_RA_rule_set(const RaGuardRequest& request)
{
    const DeviceRef dev = device_or_complaint(request.ifindex, Complaint::Exclaimed);
    if (!dev)
        return -1;
    FAIL_IF(request.status != Trust::Trusted && request.status != Trust::Untrusted, Sec, "Status = %lu.",
            request.status);
    return set_on_port_or_group(*dev, Protocol::RaGuard, request.status == Trust::Untrusted);
}

// The switch needs these packets either way, so on and off do the same.
int bcm_lom_ndp_pkt_tocpu(u32 mode)
{
    constexpr int nd_cleared_control = 90; // meaning unknown
    DAX_NOTICE(Ndp, "Entry:state is %lu.", mode);
    FAIL_IF(!is_on_or_off(mode), Ndp, "Invalid state:%lu!", mode);
    const int status = bcmx_switch_control_set(nd_to_cpu_control, 1);
    return status | bcmx_switch_control_set(nd_cleared_control, 0);
}

} // namespace dax
