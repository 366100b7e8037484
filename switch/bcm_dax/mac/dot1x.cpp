// An 802.1X port has a rule that drops everything, and every permission is a rule of higher priority. Rules of one kind
// share an ACL among their ports. Only hwapi handlers come here, so there is no lock.
#include "bcm_dax/mac/internal.h"
#include "common/memory.h"
#include "common/undo.h"
#include "common/wire_ids.h"
#include "kernel/memory.h"

#include <optional>

namespace dax {
namespace {

constexpr s32 priority_default_drop = 0;
constexpr s32 priority_before_authentication = 10;
constexpr s32 priority_authorized = 100;
constexpr s32 priority_free_ip = 300;

enum class ProtocolRule : u32 { DefaultDrop, Dhcp, Arp, Count };
constexpr u32 protocol_rule_count = static_cast<u32>(ProtocolRule::Count);

struct AuthMacNode {
    ListLink<AuthMacNode> link;
    MacAddress mac;
    u32 acl_id;
};

struct FreeIpNode {
    ListLink<FreeIpNode> link;
    u32 ip;
    u32 mask;
    u32 acl_id;
};

struct PortInfo {
    Dot1xMethod method;
    u32 enable;
    u32 state;
    List<AuthMacNode> authorized_macs;
    u32 permits; // the arp and dhcp flags of Dot1xAccessRequest that are in force

    bool is_authorized() const { return state == dot1x_authorized; }
};

template<typename T>
using PerChipPort = std::array<std::array<T, max_chip_ports>, max_units>;

constinit PerChipPort<PortInfo> m_IfDot1xInfo{};
PerChipPort<u32> m_ulDot1xGstVlanAclId;
PerChipPort<u32> authmethod_free_acl;
std::array<u32, protocol_rule_count> m_ulDot1xAclId;
List<FreeIpNode> m_lstFreeIpHead;

template<typename T>
T& slot_of(PerChipPort<T>& table, const net_device& dev)
{
    const dev_priv_t& port = *priv_of(dev);
    return table[port.swi_unit][port.swi_port];
}

constexpr bool is_stack_trunk(const net_device& dev)
{
    return is_group(dev) && is_stacking(dev);
}

int leave_to_its_own_box()
{
    DAX_NOTICE(Dot1x, "Not a local ap!");
    return 0;
}

// The answer for a device that has no slot of its own in the tables.
std::optional<int> refusal_for(const net_device* dev)
{
    FAIL_IF(!dev || !priv_of(*dev), Dot1x, "dev is invalid!");
    if (is_remote_port(*dev) || is_stack_trunk(*dev))
        return leave_to_its_own_box();
    return std::nullopt;
}

// Rules.

// Puts the interface into the ACL of this one rule, or takes it out.
int apply_rule(AclRuleRec& rule, u32 ifindex, u32& acl_id, bool set)
{
    AclGroupDesc acl = AclGroupDesc::ingress(ifindex, acl_id);
    const int status = set ? bcm_dax_acl_set(acl, rule) : bcm_dax_acl_delete(acl);
    // A set that fails can take the ACL with it, and its id then goes to someone else.
    if (status == 0 || acl.acl_id == 0)
        acl_id = acl.acl_id;
    return status == 0 ? 0 : -1;
}

int bcm_dax_dot1x_protocol_enable_set(ProtocolRule kind, u32 ifindex, bool enable)
{
    AclRuleRec rule{};
    switch (kind) {
    case ProtocolRule::DefaultDrop: rule.start(RuleType::Mac, priority_default_drop).drop(); break;
    case ProtocolRule::Dhcp:
        rule.start(RuleType::System, priority_before_authentication).permit();
        rule.match_ether_type(ethertype::ipv4).match_ip_protocol(ip_proto::udp);
        rule.match_l4_src_port(l4_port::dhcp_client).match_l4_dst_port(l4_port::dhcp_server);
        break;
    case ProtocolRule::Arp:
        rule.start(RuleType::Mac, priority_before_authentication).match_ether_type(ethertype::arp).permit();
        break;
    default: return -1;
    }
    FAIL_IF(apply_rule(rule, ifindex, m_ulDot1xAclId[static_cast<u32>(kind)], enable) != 0, Dot1x,
            "bcm_dax_dot1x_protocol_enable_set failed!");
    return 0;
}

int set_default_drop(const net_device& dev, bool drop)
{
    return bcm_dax_dot1x_protocol_enable_set(ProtocolRule::DefaultDrop, dev.ifindex, drop);
}

int bcm_dax_dot1x_auth_mac_acl_set(AuthMacNode& node, u32 ifindex, bool enable)
{
    AclRuleRec rule = AclRuleRec::of(RuleType::Mac, priority_authorized);
    FAIL_IF(apply_rule(rule.match_src_mac(node.mac).permit(), ifindex, node.acl_id, enable) != 0, Dot1x,
            "bcm_dax_dot1x_auth_mac_acl_set failed!");
    return 0;
}

int apply_vlan_rule(const net_device& dev, u32 vlan, s32 priority, u32& acl_id, bool set)
{
    AclRuleRec rule = AclRuleRec::of(RuleType::Mac, priority);
    return apply_rule(rule.match_outer_vlan(vlan).permit(), dev.ifindex, acl_id, set);
}

int bcm_dax_dot1x_guest_vlan_acl_set(const net_device& dev, u32 vlan, bool enable)
{
    return apply_vlan_rule(dev, vlan, priority_before_authentication, slot_of(m_ulDot1xGstVlanAclId, dev), enable);
}

int apply_free_ip_rule(FreeIpNode& node, u32 ifindex, bool set)
{
    AclRuleRec rule = AclRuleRec::of(RuleType::System, priority_free_ip);
    FAIL_IF(apply_rule(rule.match_dst_ip(node.ip, node.mask).permit(), ifindex, node.acl_id, set) != 0, Dot1x,
            "FreeIp 0x%lx Mask 0x%lx: the acl failed!", node.ip, node.mask);
    return 0;
}

// Authorised stations.

int admit_station(List<AuthMacNode>& stations, const MacAddress& mac, u32 ifindex)
{
    Owned<AuthMacNode> node = allocate<AuthMacNode>(Tag::Mac);
    if (!node)
        return -1;
    node->mac = mac;
    TRY(bcm_dax_dot1x_auth_mac_acl_set(*node, ifindex, true));
    stations.push_back(*node.release());
    return 0;
}

int expel_station(List<AuthMacNode>& stations, AuthMacNode& node, u32 ifindex)
{
    TRY(bcm_dax_dot1x_auth_mac_acl_set(node, ifindex, false));
    stations.remove(node);
    destroy(node);
    return 0;
}

// Without a MAC it concerns all of the port's stations, which can only be sent away.
int bcm_dax_dot1x_mac_authorize_set(const net_device& dev, const MacAddress* mac, bool authorize)
{
    List<AuthMacNode>& stations = slot_of(m_IfDot1xInfo, dev).authorized_macs;
    if (!mac) {
        if (authorize)
            return -1;
        for (AuthMacNode& node : stations)
            TRY(expel_station(stations, node, dev.ifindex));
        return 0;
    }
    if (AuthMacNode* const node = stations.find([&](const AuthMacNode& listed) { return listed.mac == *mac; }))
        return authorize ? 0 : expel_station(stations, *node, dev.ifindex);
    return authorize ? admit_station(stations, *mac, dev.ifindex) : 0;
}

int authorize_stations(const net_device& dev, const MacAddress* mac, bool authorize)
{
    FAIL_IF(bcm_dax_dot1x_mac_authorize_set(dev, mac, authorize) != 0, Dot1x,
            "bcm_dax_dot1x_mac_authorize_set failed!");
    return 0;
}

// Takes an authorised port back to where it was when it was enabled.
int withdraw_authorization(const net_device& dev, PortInfo& port)
{
    TRY(port.method == Dot1xMethod::MacBased ? authorize_stations(dev, nullptr, false) : set_default_drop(dev, true));
    port.state = 0;
    return 0;
}

int disable_port(const net_device& dev, PortInfo& port)
{
    if (port.is_authorized() && port.method == Dot1xMethod::PortBased) {
        port.state = 0; // its drop rule is off already
        return 0;
    }
    if (port.is_authorized())
        TRY(withdraw_authorization(dev, port));
    return set_default_drop(dev, false);
}

// Access before authentication.

struct Permit {
    u32 flag;
    ProtocolRule rule;
};
constexpr Permit arp_permit{Dot1xAccessRequest::arp, ProtocolRule::Arp};
constexpr Permit dhcp_permit{Dot1xAccessRequest::dhcp, ProtocolRule::Dhcp};

// Sets or removes the permit, if it is among the flags.
int apply_permit(const Permit& permit, u32 flags, const net_device& dev, bool set)
{
    if (!(flags & permit.flag))
        return 0;
    TRY(bcm_dax_dot1x_protocol_enable_set(permit.rule, dev.ifindex, set));
    if (is_local_port(dev)) {
        u32& permits = slot_of(m_IfDot1xInfo, dev).permits;
        permits = set ? permits | permit.flag : permits & ~permit.flag;
    }
    return 0;
}

// The permits of a request that are not yet as it wants them. Only a local port's are known.
u32 permits_to_change(const net_device& dev, u32 flags, bool set)
{
    if (!is_local_port(dev))
        return flags;
    const u32 in_force = slot_of(m_IfDot1xInfo, dev).permits;
    return flags & (set ? ~in_force : in_force);
}

int add_free_ip(const Dot1xAccessRequest& access, u32 ifindex)
{
    Owned<FreeIpNode> node = allocate<FreeIpNode>(Tag::Mac);
    if (!node)
        return -1;
    node->ip = access.ip;
    node->mask = access.mask;
    TRY(apply_free_ip_rule(*node, ifindex, true));
    m_lstFreeIpHead.push_back(*node.release());
    return 0;
}

int set_free_ip(const Dot1xAccessRequest& access, u32 ifindex, bool set)
{
    FreeIpNode* const node = m_lstFreeIpHead.find([&](const FreeIpNode& listed) { return listed.ip == access.ip; });
    if (!node) {
        FAIL_IF(!set, Dot1x, "FreeIp 0x%lx Mask 0x%lx is not found, del acl failed!", access.ip, access.mask);
        return add_free_ip(access, ifindex);
    }
    TRY(apply_free_ip_rule(*node, ifindex, set));
    if (!set && node->acl_id == 0) {
        m_lstFreeIpHead.remove(*node);
        destroy(*node);
    }
    return 0;
}

// KEL's own ACLs.

void copy_host_rule(AclRuleRec& rule, const Dot1xHostRule& given)
{
    rule.start(given.type, priority_authorized);
    rule.match = given.match;
    rule.action = given.action;
    rule.ace_id = given.number;
    rule.key = given.key;
    rule.ulErrFlag = given.error;
}

int set_host_acl(AclGroupDesc& acl, const Dot1xAclGroup& group)
{
    const u32 count = group.rule_count;
    if (count == 0)
        return bcm_dax_acl_set(acl, {});
    const auto* const given = static_cast<const Dot1xHostRule*>(
        count <= UINT32_MAX / sizeof(AclRuleRec)
            ? kernel_address_to_pointer(group.rules_address, count * sizeof(Dot1xHostRule))
            : nullptr);
    FAIL_IF(!given, Dot1x, "no %lu rules at 0x%lx", count, group.rules_address);

    const Owned<AclRuleRec> rules = allocate<AclRuleRec>(Tag::Mac, count);
    if (!rules)
        return -1;
    for (const u32 i : Range(0U, count))
        copy_host_rule(rules[i], given[i]);
    return bcm_dax_acl_set(acl, {rules.get(), count});
}

} // namespace

void dot1x_init()
{
    for (auto& unit : m_IfDot1xInfo)
        unit.fill({.method = Dot1xMethod::PortBased});
}

int bcm_dax_dot1x_enable_set(const net_device* dev, u32 enable)
{
    if (const std::optional<int> answer = refusal_for(dev))
        return *answer;
    FAIL_IF(enable > 1, Dot1x, "error, ulEnable=%lu!", enable);
    PortInfo& port = slot_of(m_IfDot1xInfo, *dev);
    if (enable != port.enable)
        TRY(enable ? set_default_drop(*dev, true) : disable_port(*dev, port));
    port.enable = enable;
    return 0;
}

int bcm_dax_dot1x_authmethod_set(const net_device* dev, Dot1xMethod method)
{
    if (const std::optional<int> answer = refusal_for(dev))
        return *answer;
    FAIL_IF(method != Dot1xMethod::PortBased && method != Dot1xMethod::MacBased, Dot1x, "error, ulMethod=%lu!", method);
    PortInfo& port = slot_of(m_IfDot1xInfo, *dev);
    if (method != port.method && port.enable && port.is_authorized())
        TRY(withdraw_authorization(*dev, port));
    port.method = method;
    return 0;
}

int bcm_dax_dot1x_authorize_set(const net_device* dev, const Dot1xAuthInfo* stAuthInfo)
{
    if (const std::optional<int> answer = refusal_for(dev))
        return *answer;
    FAIL_IF(!stAuthInfo, Dot1x, "stAuthInfo is invalid!");
    PortInfo& port = slot_of(m_IfDot1xInfo, *dev);
    FAIL_IF(stAuthInfo->method != port.method, Dot1x, "authorized method is invalid!");
    FAIL_IF(!port.enable, Dot1x, "dot1x is disable!");

    const bool authorized = stAuthInfo->state == dot1x_authorized;
    if (port.method == Dot1xMethod::MacBased)
        TRY(authorize_stations(*dev, &stAuthInfo->mac, authorized));
    else if (stAuthInfo->state != port.state)
        TRY(set_default_drop(*dev, !authorized));
    if (authorized || port.authorized_macs.empty())
        port.state = stAuthInfo->state;
    return 0;
}

int bcm_dax_dot1x_access_set(const net_device* dev, const Dot1xAccessRequest* access, bool set)
{
    FAIL_IF(!dev, Dot1x, "dev is invalid!");
    FAIL_IF(!access, Dot1x, "access is invalid!");
    const u32 changing = permits_to_change(*dev, access->flags, set);

    TRY(apply_permit(arp_permit, access->flags, *dev, set));
    Undo arp([&] { apply_permit(arp_permit, changing, *dev, !set); });
    TRY(apply_permit(dhcp_permit, access->flags, *dev, set));
    Undo dhcp([&] { apply_permit(dhcp_permit, changing, *dev, !set); });
    if (access->flags & Dot1xAccessRequest::free_ip)
        TRY(set_free_ip(*access, dev->ifindex, set));
    dhcp.cancel();
    arp.cancel();
    return 0;
}

int bcm_dax_dot1x_guest_vlan_set(const net_device* dev, const Dot1xGuestVlanInfo* stGuestVlanInfo, bool set)
{
    FAIL_IF(!dev, Dot1x, "dev is invalid!");
    FAIL_IF(!stGuestVlanInfo, Dot1x, "stGuestVlanInfo is invalid!");
    if (!is_local_port(*dev))
        return leave_to_its_own_box();

    const u32 vlan = stGuestVlanInfo->vlan;
    const u32& acl_id = slot_of(m_ulDot1xGstVlanAclId, *dev);
    if (!set || acl_id != 0)
        TRY_SDK(bcm_dax_dot1x_guest_vlan_acl_set(*dev, vlan, false), Dot1x, "del acl failed, rv=%d!", rv);
    if (set)
        TRY_SDK(bcm_dax_dot1x_guest_vlan_acl_set(*dev, vlan, true), Dot1x, "add acl failed, rv=%d!", rv);
    DAX_NOTICE(Dot1x, "acl set ok, aclid=%lu.", acl_id);
    return 0;
}

int bcm_dax_dot1x_authmethod_free_set(const net_device* dev, u32 vlan, bool set)
{
    if (const std::optional<int> answer = refusal_for(dev))
        return *answer;
    u32& acl_id = slot_of(authmethod_free_acl, *dev);
    TRY_SDK(apply_vlan_rule(*dev, vlan, priority_authorized, acl_id, set), Dot1x, "auth free set failed ! rv: %d", rv);
    DAX_NOTICE(Dot1x, "Succeed, acl id=%lu.", acl_id);
    return 0;
}

int bcm_dax_port_dot1x_acl_set(const Dot1xAclGroup& group, bool set)
{
    AclGroupDesc acl{.rule_count = group.rule_count,
                     .ulIfIndex = group.ifindex,
                     .direction = group.direction,
                     .acl_id = group.acl_id,
                     .context = group.context};
    return set ? set_host_acl(acl, group) : bcm_dax_acl_delete(acl);
}

void bcm_dax_dot1x_ifinfo_get(u32 unit, u32 port)
{
    if (unit >= max_units) {
        printk("<6>Error, unit %d is invalid!\n", unit);
        return;
    }
    if (port >= max_chip_ports) {
        printk("<6>Error, bcmport %d is invalid!\n", port);
        return;
    }
    const PortInfo& info = m_IfDot1xInfo[unit][port];
    printk("<6>\nDot1x: unit %d bcmport %d\n", unit, port);
    printk("<6>AuthMethod: %s\n", info.method == Dot1xMethod::PortBased ? "portbased" : "macbased");
    printk("<6>Dot1xEnable: %s\n", info.enable ? "enable" : "disable");
    printk("<6>AuthState: %s\n", info.is_authorized() ? "authorized" : "unauthorized");
    printk("<6>Authorized Mac: %s\n", info.authorized_macs.empty() ? "NULL" : "");
    for (const AuthMacNode& node : info.authorized_macs)
        printk("<6>    mac " MAC_TEXT " aclid %lu\n", MAC_BYTES(node.mac), node.acl_id);
    printk("<6>Free Ip: %s\n", m_lstFreeIpHead.empty() ? "NULL" : "");
    for (const FreeIpNode& node : m_lstFreeIpHead)
        printk("<6>    ip 0x%lx mask 0x%lx aclid %lu\n", node.ip, node.mask, node.acl_id);
}

} // namespace dax
