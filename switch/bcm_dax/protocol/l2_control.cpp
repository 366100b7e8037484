// What a port does with each layer-2 control protocol: to the CPU, through the switch, or drop.
#include "bcm_dax/protocol/protocol_table.h"
#include "bcm_dax/protocol/rules.h"

namespace dax {
namespace {

// What becomes of a protocol's frames when a port's setting is removed.
enum class Unset { Switched, Discarded };

struct ControlProtocol {
    u32 code;
    u32 subtype; // counts for the slow protocols only
    Protocol to_cpu;
    Protocol discard;
    Unset unset = Unset::Switched;
    std::optional<Protocol> pass{}; // without one, a frame is forwarded by being in neither of the others
};

using P = Protocol;

// clang-format off
constexpr ControlProtocol control_protocols[] = {
    {l2cp_code::bpdu,           0,                      P::Bpdu,        P::BpduDiscard,        Unset::Discarded},
    {ethertype::private_bpdu,   0,                      P::PrivateBpdu, P::PrivateBpduDiscard, Unset::Discarded},
    {ethertype::slow_protocols, slow_subtype::lacp,     P::Lacp,        P::LacpDiscard,        Unset::Discarded},
    {ethertype::slow_protocols, slow_subtype::link_oam, P::LinkOam,     P::LinkOamDiscard,     Unset::Discarded},
    {ethertype::slow_protocols, slow_subtype::marker,   P::Marker,      P::MarkerDiscard},
    {ethertype::slow_protocols, slow_subtype::esmc,     P::Esmc,        P::EsmcDiscard},
    {ethertype::lldp,           0,                      P::Lldp,        P::LldpDiscard,        Unset::Discarded},
    {ethertype::eapol,          0,                      P::Eapol,       P::EapolDiscard},
    {ethertype::elmi,           0,                      P::Elmi,        P::ElmiDiscard},
    {ethertype::pvst,           0,                      P::Pvst,        P::PvstDiscard,        Unset::Switched, P::PvstPass},
    {ethertype::pagp,           0,                      P::Pagp,        P::PagpDiscard,        Unset::Switched, P::PagpPass},
    {ethertype::cdp,            0,                      P::Cdp,         P::CdpDiscard},
    {ethertype::vtp,            0,                      P::Vtp,         P::VtpDiscard},
    {ethertype::udld,           0,                      P::Udld,        P::UdldDiscard},
    {l2cp_code::gvrp,           0,                      P::Gvrp,        P::GvrpDiscard},
    {l2cp_code::gmrp,           0,                      P::Gmrp,        P::GmrpDiscard},
};
// clang-format on

const ControlProtocol* control_protocol_of(const L2cpRequest& request)
{
    for (const ControlProtocol& row : control_protocols) {
        if (row.code == request.code && (row.code != ethertype::slow_protocols || row.subtype == request.subtype))
            return &row;
    }
    return nullptr;
}

using MaybeProtocol = std::optional<Protocol>;

// KEL is told only how the last change went.
int move_port(u32 ifindex, std::initializer_list<MaybeProtocol> out_of, MaybeProtocol into)
{
    int status = 0;
    for (const MaybeProtocol protocol : out_of) {
        if (protocol && shared_acl_id(*protocol) != 0)
            status = bcm_lom_protocol_enable_set(*protocol, ifindex, false);
    }
    return into ? bcm_lom_protocol_enable_set(*into, ifindex, true) : status;
}

int _bcm_dax_l2cp_set(const ControlProtocol& row, const net_device& port, L2cpAction action, bool enable)
{
    if (!enable && row.unset == Unset::Switched)
        return move_port(port.ifindex, {row.to_cpu, row.pass, row.discard}, {});
    if (!enable)
        return move_port(port.ifindex, {row.to_cpu}, is_stacking(port) ? MaybeProtocol() : row.discard);

    switch (action) {
    case L2cpAction::ToCpu: return move_port(port.ifindex, {row.discard, row.pass}, row.to_cpu);
    case L2cpAction::Forward: return move_port(port.ifindex, {row.to_cpu, row.discard}, row.pass);
    case L2cpAction::Drop: return move_port(port.ifindex, {row.to_cpu, row.pass}, row.discard);
    default: return 0;
    }
}

// Names the ACL, so that set and delete meet without a kept id. Of the address only the last byte counts.
AclDaxContext_t get_kel_id_para(const L2cpUserMacRequest& request)
{
    const u8 parts[] = {static_cast<u8>(request.kind), request.mac.back(), static_cast<u8>(request.ssap),
                        static_cast<u8>(request.dsap)};
    return {request.ulPort, load_be32(parts), request.ether_type << 16 | request.vlan,
            static_cast<u32>(Tag::SystemRule)};
}

int install_user_mac(const L2cpUserMacRequest& request, u32 actions, AclGroupDesc& acl)
{
    const Owned<AclRuleRec> rule = new_system_host_rule(usual_priority);
    if (!rule)
        return -1;
    rule->match_dst_mac(request.mac, request.mask).with(actions);
    if (request.kind == L2cpMatchKind::EtherType)
        rule->match_ether_type(request.ether_type);
    if (request.kind == L2cpMatchKind::Llc) {
        // The SAPs go along without a match bit, so only the address is compared.
        rule->user_window(sizeof(u16), 2).match.stAclUdf[0].data = {static_cast<u8>(request.dsap),
                                                                    static_cast<u8>(request.ssap)};
        rule->action.cos = cpu_queue_of(CpuPacket::Lacp);
    }
    return bcm_dax_acl_set(acl, *rule);
}

int bcm_dax_l2cp_usrdef_mac_acl_set(const L2cpUserMacRequest& request, u32 actions, bool enable)
{
    DAX_NOTICE(Syscfg, "port: 0x%lx mac: %pM/%pM kind: %d protocol: 0x%lx ssap: 0x%lx dsap: 0x%lx vlan: %lu enable: %d",
               request.ulPort, request.mac.data(), request.mask.data(), request.kind, request.ether_type, request.ssap,
               request.dsap, request.vlan, enable);
    AclGroupDesc acl = AclGroupDesc::ingress(request.ulPort);
    acl.context = get_kel_id_para(request);
    TRY_SDK(enable ? install_user_mac(request, actions, acl) : bcm_dax_acl_delete(acl), Syscfg, "acl failed!rc = %d.",
            rv);
    return 0;
}

// An installed rule keeps its actions, so the old one has to go first.
int replace_user_mac(const L2cpUserMacRequest& request, u32 actions)
{
    bcm_dax_l2cp_usrdef_mac_acl_set(request, 0, false);
    return bcm_dax_l2cp_usrdef_mac_acl_set(request, actions, true);
}

int bcm_gvrp_2cpu_set()
{
    return set_address_to_cpu(group_mac::gvrp, "garp", true);
}

int bcm_gvrp_2cpu_del()
{
    return set_address_to_cpu(group_mac::gvrp, "garp", false);
}

int bcm_gmrp_2cpu_set()
{
    return set_address_to_cpu(group_mac::gmrp, "garp", true);
}

int bcm_gmrp_2cpu_del()
{
    return set_address_to_cpu(group_mac::gmrp, "garp", false);
}

} // namespace

int bcm_dax_l2cp_set(const net_device* dev, const L2cpRequest* request, bool enable)
{
    FAIL_IF(!request || (request->ulPort == 0 && !dev), Syscfg, "param error bpductrl:%p,ndev:%p ,bpductrl->ulPort:%ld",
            request, dev, 0);
    const DeviceRef port = device_by_index(request->ulPort);
    FAIL_IF(!port, Syscfg, "dev is null");
    if (!is_local_port(*port))
        return 0;
    DAX_NOTICE(Syscfg, "Entry interface: %s protocol: 0x%x subtype: %lu flag: %ld enable: %d", port->name,
               request->code, request->subtype, request->action, enable);
    const ControlProtocol* const row = control_protocol_of(*request);
    return row ? _bcm_dax_l2cp_set(*row, *port, request->action, enable) : 0;
}

int bcm_dax_l2cp_usrdef_mac_set(const net_device* dev, const L2cpUserMacRequest* request, bool enable)
{
    FAIL_IF(!request || (request->ulPort == 0 && !dev), Syscfg, "param error bpductrl:%p,ndev:%p ,bpductrl->ulPort:%lu",
            request, dev, 0);
    const DeviceRef port = device_by_index(request->ulPort);
    FAIL_IF(!port, Syscfg, "dev is null");
    if (!is_local_port(*port))
        return 0;
    switch (enable ? L2cpAction{request->action} : L2cpAction::Forward) {
    case L2cpAction::ToCpu: return replace_user_mac(*request, trap_actions);
    case L2cpAction::Drop: return replace_user_mac(*request, discard_actions);
    case L2cpAction::Forward: return bcm_dax_l2cp_usrdef_mac_acl_set(*request, 0, false);
    default: return 0;
    }
}

int bcm_gvrp_rule_set(u32 mode)
{
    if (!is_on_or_off(mode))
        return -1;
    return mode == kel_enabled ? bcm_gvrp_2cpu_set() : bcm_gvrp_2cpu_del();
}

int bcm_gmrp_rule_set(u32 mode)
{
    if (!is_on_or_off(mode))
        return -1;
    return mode == kel_enabled ? bcm_gmrp_2cpu_set() : bcm_gmrp_2cpu_del();
}

} // namespace dax
