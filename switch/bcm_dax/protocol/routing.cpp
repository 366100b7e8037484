// The packets of the routing protocols, of PIM, BFD and VRRP.
#include "bcm_dax/core/core.h"
#include "bcm_dax/mac/mac.h"
#include "bcm_dax/protocol/rules.h"
#include "bcm_dax/vlan/vlan.h"
#include "sdk/soc.h"

namespace dax {
namespace {

RuleRecords<u32> m_lstOspfaclInfo;      // by interface index
std::array<u32, 256> m_iVrrpGroupIndex; // ACL ids

int set_switch_wide(Protocol protocol, u32 enable)
{
    return bcm_lom_protocol_enable_set(protocol, whole_switch, enable == kel_enabled);
}

int set_isis(Protocol protocol, const char* level, u32 enable)
{
    DAX_NOTICE(L3Packet, "ISIS %s packet  enable state is :%d", level, enable);
    return set_switch_wide(protocol, enable);
}

bool match_local_port_or_group(const net_device& dev, fp_rule_param_t& rule)
{
    if (!is_local_port(dev) && !is_group(dev))
        return false;
    match_port_or_group(rule, dev);
    return true;
}

// False if the interface's packets do not enter this box.
bool match_interface(const net_device& dev, fp_rule_param_t& rule)
{
    if (is_port(dev) || is_group(dev))
        return match_local_port_or_group(dev, rule);
    if (is_vlan_interface(dev)) {
        rule.match_outer_vlan(ifm_vlan_vid_get(&dev));
    } else if (is_subinterface(dev)) {
        const net_device* const parent = ifm_vlan_realdev_get(&dev);
        if (parent && is_local_port(*parent))
            DAX_NOTICE(Syscfg, "_is_l3_sub_dev is ap dev.bcmport=%d", priv_of(*parent)->swi_port);
        return parent && match_local_port_or_group(*parent, rule);
    }
    return true;
}

int enable_ospf(u32 ifindex)
{
    constexpr s32 priority = 200;
    // Takes in both groups of OSPF routers.
    constexpr Masked<u32> routers = {ipv4_address(224, 0, 0, 5), ipv4_address(255, 255, 255, 252)};

    if (m_lstOspfaclInfo.find(ifindex))
        return 0;
    const DeviceRef dev = device_by_index(ifindex);
    const auto rule = new_ingress_rule(RuleType::System, priority);
    if (!dev || !rule)
        return -1;
    if (!match_interface(*dev, *rule))
        return 0;
    rule->match_dst_ip(routers.value, routers.mask).match_ip_protocol(ip_proto::ospf);
    rule->copy_to_cpu(cpu_queue_of(CpuPacket::Ospf));

    auto* const node = m_lstOspfaclInfo.add(ifindex);
    if (!node)
        return -1;
    const int status = set_rule(*rule, node->value);
    if (status == 0)
        DAX_NOTICE(Syscfg, "acl set ok.rc:%d ulDaxContext:%lu", status, node->value);
    m_lstOspfaclInfo.remove_if_gone(*node);
    return status;
}

int disable_ospf(u32 ifindex)
{
    auto* const node = m_lstOspfaclInfo.find(ifindex);
    if (!node)
        return 0;
    const int status = bcm_dax_acl_rule_delete(node->value);
    m_lstOspfaclInfo.remove_if_gone(*node);
    return status;
}

int set_pim(Protocol protocol, const PimRequest& request)
{
    const DeviceRef dev = device_by_index(request.ifindex);
    FAIL_IF(!dev, Igmp, "dev err");
    if (text_of(dev->name).starts_with("loopback"))
        return 0;
    const bool enable = request.enable == kel_enabled;
    if (is_port(*dev)) {
        TRY_SDK(bcm_lom_protocol_enable_set(protocol, request.ifindex, enable), Igmp,
                "bcm_lom_protocol_enable_set err\r\n");
    } else {
        TRY_SDK(bcm_lom_protocol_ag_vlan_enable_set(protocol, request.ifindex, enable), Igmp,
                "bcm_lom_protocol_ag_vlan_enable_set err\r\n");
    }
    return 0;
}

int trap_vrrp(u8 group, u32& acl_id)
{
    constexpr MacAddress vrrp_routers = group_mac::ipv4_local(18);
    const Owned<AclRuleRec> rule = new_rule_from_template(Protocol::Vrrp);
    if (!rule)
        return -1;
    const MacAddress virtual_router = {0x00, 0x00, 0x5e, 0x00, 0x01, group};
    rule->match_dst_mac(vrrp_routers).match_src_mac(virtual_router);
    return join_acl(whole_switch, acl_id, *rule) != 0 ? -1 : 0;
}

int vlan_of(const net_device& dev, u32& vlan)
{
    TRY_SDK(bcm_ifm_vlan_get(dev, vlan), Syscfg, "call %s err code:%d.", "bcm_ifm_vlan_get(dev, &vlan)", rv);
    return 0;
}

} // namespace

int bcm_rip_rule_set(u32 enable)
{
    DAX_NOTICE(L3Packet, "RIP enable state is :%d", enable);
    return set_switch_wide(Protocol::RipV2, enable);
}

int bcm_ripng_rule_set(u32 enable)
{
    DAX_NOTICE(L3Packet, "RIPNG enable state is :%d", enable);
    return set_switch_wide(Protocol::Ripng, enable);
}

int bcm_bfd_rule_set(u32 enable)
{
    DAX_NOTICE(L3Packet, "BFD enable state is :%d", enable);
    return set_protocols(
        {Protocol::BfdSingleHop, Protocol::BfdMultiHop, Protocol::BfdSingleHopQueue, Protocol::BfdMultiHopQueue},
        whole_switch, enable == kel_enabled);
}

int bcm_ospfv3_rule_set(const Ospfv3Request& request)
{
    DAX_NOTICE(L3Packet, "OSPFv3 kind %lu enable state is :%d", request.group, request.enable);
    switch (request.group) {
    case Ospfv3Group::AllRouters: return set_switch_wide(Protocol::Ospfv3AllRouters, request.enable);
    case Ospfv3Group::DesignatedRouters: return set_switch_wide(Protocol::Ospfv3Designated, request.enable);
    default: return -1;
    }
}

int bcm_isis_rule_set(const IsisRequest& request)
{
    switch (request.level) {
    case IsisLevel::Level1: return set_isis(Protocol::IsisLevel1, "L1", request.enable);
    case IsisLevel::Level2: return set_isis(Protocol::IsisLevel2, "L2", request.enable);
    case IsisLevel::All: return set_isis(Protocol::IsisAll, "ALL", request.enable);
    default: return -1;
    }
}

int bcm_ospf_rule_set(const OspfRequest& request)
{
    const bool enable = request.enable == kel_enabled;
    DAX_NOTICE(Syscfg, "entry! ifindex%lu   enable state is :%d enable=%lu", request.ifindex, request.enable, enable);
    TRY(enable ? enable_ospf(request.ifindex) : disable_ospf(request.ifindex));
    DAX_NOTICE(Syscfg, "exit! enable state is :%d", request.enable);
    return 0;
}

int bcm_port_pim_policy_set(const PimRequest& request)
{
    return set_pim(Protocol::Pim, request);
}

int bcm_port_pimv6_policy_set(const PimRequest& request)
{
    return set_pim(Protocol::Pim6, request);
}

int bcm_vrrp_rule_set(const VrrpRequest* request)
{
    if (!request)
        return -1;
    const u32 group = request->group;
    FAIL_IF(group >= m_iVrrpGroupIndex.size(), L3Packet, "vrrp id excees! %lu", group);
    DAX_NOTICE(L3Packet, "VRRP  group  %lu  enable state is :%lu", group, request->enable);

    u32& acl_id = m_iVrrpGroupIndex[group];
    const bool enable = request->enable == kel_enabled;
    if (enable && acl_id != 0) {
        DAX_NOTICE(L3Packet, "VRRP  group  %lu  have enable", group);
        return 0;
    }
    TRY(enable ? trap_vrrp(static_cast<u8>(group), acl_id) : leave_acl(whole_switch, acl_id));
    DAX_NOTICE(L3Packet, "VRRP  group  %lu  index is :%d", group, acl_id);
    return 0;
}

int bcm_vrrp_virtual_mac_set(const net_device& dev, const MacAddress& mac)
{
    u32 vlan = 0;
    TRY(vlan_of(dev, vlan));
    DAX_NOTICE(Syscfg, "ifindex:0x%X,vlan:%u,mac:%02x:%02x:%02x:%02x:%02x:%02x", dev.ifindex, vlan, MAC_BYTES(mac));
    bcm_l2_addr_t address;
    bcm_l2_addr_t_init(&address, mac, static_cast<u16>(vlan));
    address.flags = BCM_L2_ADDED_BY_HOST | BCM_L2_STATIC | BCM_L2_INTERFACE_ADDRESS;
    for (const int unit : units()) {
        address.modid = static_cast<int>(module_id(unit));
        address.port = soc_cpu_port(unit);
        TRY_SDK(bcm_l2_addr_add(unit, &address), Syscfg, "call %s err code:%d.", "bcm_l2_addr_add(unit, &l2addr)", rv);
    }
    return 0;
}

int bcm_vrrp_virtual_mac_del(const net_device& dev, const MacAddress& mac)
{
    u32 vlan = 0;
    TRY(vlan_of(dev, vlan));
    TRY_SDK(bcmx_l2_addr_delete(mac, static_cast<u16>(vlan)), Syscfg, "call %s err code:%d.",
            "bcmx_l2_addr_delete(kel_vrrp->aucMacAddr, vlan)", rv);
    return 0;
}

int bcm_route_protocol_tocpu(const MacAddress* mac, const char* name, bool enable)
{
    REQUIRE_AS("mac", mac);
    return set_address_to_cpu(*mac, name, enable);
}

} // namespace dax
