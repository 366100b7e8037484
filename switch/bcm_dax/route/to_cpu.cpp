// What routing wants the CPU to see: ARP requests for its addresses, and the groups of its protocols.
#include "bcm_dax/acl/acl.h"
#include "bcm_dax/net/net.h"
#include "bcm_dax/protocol/protocol.h"
#include "bcm_dax/route/internal.h"
#include "bcm_dax/vlan/vlan.h"
#include "common/config.h"
#include "common/index.h"
#include "common/wire_ids.h"

namespace dax {
namespace {

constexpr char arp_mode_key[] = "arp_request_to_cpu_mode";
constexpr s32 arp_rule_priority = 200;

struct ArpToCpuRecord {
    IndexLink<ArpToCpuRecord> index_link;
    u32 ulDaxContext; // the rule's ACL id
    ArpToCpuRequest request;
};

constinit Index<ArpToCpuRecord, &ArpToCpuRecord::request, 512> m_lstarpRequstToCpuInfo;
u32 g_arp_request_to_cpu_mode = config_mode_unread;

// IS-IS has no IP group: KEL packs the first three bytes and the last of its MAC address into the word.
constexpr std::array<u32, 3> isis_addresses = {0x09002b05, 0x0180c214, 0x0180c215};
constexpr std::array ospf_and_rip_groups = {ipv4_address(224, 0, 0, 5), ipv4_address(224, 0, 0, 6),
                                            ipv4_address(224, 0, 0, 9)};

bool all_requests_reach_the_cpu()
{
    return bcm_route_debug_arp_request_to_cpu_mode_get() == 1;
}

void match_routed_port_or_group(fp_rule_param_t& rule, const net_device& dev)
{
    if (is_port(dev))
        DAX_NOTICE(Route, "ap dev.ulVlan=%lu\r\n", routed_port_vlan);
    else if (is_group(dev))
        DAX_NOTICE(Route, "ag dev.ulVlan=%lu tgid=%d\r\n", routed_port_vlan, priv_of(dev)->trunk_id);
    match_port_or_group(rule, dev);
}

// False if this box needs no rule for the interface.
bool match_interface(fp_rule_param_t& rule, const net_device& dev)
{
    if (is_remote_port(dev)) {
        DAX_NOTICE(Route, "not local port");
        return false;
    }
    if (is_port(dev) || is_group(dev)) {
        match_routed_port_or_group(rule, dev);
    } else if (is_vlan_interface(dev)) {
        DAX_NOTICE(Route, "vlan dev.ulVlan=%lu\r\n", ifm_vlan_vid_get(&dev));
        rule.match_not_dropped();
    } else if (!is_subinterface(dev)) {
        DAX_NOTICE(Route, "unknown dev type. \r\n");
        return false;
    } else if (const net_device* const parent = ifm_vlan_realdev_get(&dev)) {
        if (is_remote_port(*parent)) {
            DAX_NOTICE(Route, "_is_l3_sub_dev is not local port");
            return false;
        }
        match_routed_port_or_group(rule, *parent);
    }
    return true;
}

int install_arp_rule(fp_rule_param_t& rule, const ArpToCpuRequest& request)
{
    Owned<ArpToCpuRecord> record = allocate<ArpToCpuRecord>(Tag::ArpRequest);
    FAIL_IF(!record, Route, "arp_requst_info is NULL.\r\n");

    DAX_NOTICE(Route, "match IP and mac.\r\n");
    rule.match_ether_type(ethertype::arp).match_arp_target_ip(request.ip, request.mask).match_dst_mac(broadcast_mac);
    rule.copy_to_cpu(cpu_queue_of(CpuPacket::ArpBroadcast));
    if (const int status = bcm_dax_acl_rule_set(rule); status != 0) {
        DAX_ERR(Route, "ACL set unsuccessfully. rc=%d\r\n", status);
        bcm_dax_acl_rule_delete(rule);
        return -1;
    }
    DAX_NOTICE(Route, "ulDaxContext=%lu", rule.acl_id);

    record->ulDaxContext = rule.acl_id;
    record->request = request;
    m_lstarpRequstToCpuInfo.insert(*record.release());
    return 0;
}

// The low 23 bits of the group go behind the prefix.
MacAddress group_address(u8 first, u8 second, u8 third, u32 group)
{
    return {
        first, second, third, static_cast<u8>(group >> 16 & 0x7f), static_cast<u8>(group >> 8), static_cast<u8>(group)};
}

bool is_among(std::span<const u32> addresses, u32 address)
{
    return std::find(addresses.begin(), addresses.end(), address) != addresses.end();
}

} // namespace

u32 bcm_route_debug_arp_request_to_cpu_mode_get()
{
    return dax_config_mode_get(arp_mode_key, g_arp_request_to_cpu_mode);
}

int bcm_route_debug_arp_request_to_cpu_mode_set(u32 value)
{
    return dax_config_mode_set(arp_mode_key, value, g_arp_request_to_cpu_mode);
}

int bcm_dax_arp_request_tocpu_set(const ArpToCpuRequest& request)
{
    if (all_requests_reach_the_cpu())
        return 0;
    if (m_lstarpRequstToCpuInfo.find(request)) {
        DAX_NOTICE(Route, "the list record has the same IP and ifindex and acl has existed.");
        return 0;
    }
    const DeviceRef dev = device_by_index(request.ifindex);
    FAIL_IF(!dev, Route, "dev null !");
    if (text_of(dev->name) == management_port_name)
        return 0;

    const auto rule = new_fp_rule(Tag::TemporaryRule, FpStage::Ingress, RuleType::Arp, arp_rule_priority);
    FAIL_IF(!rule, Route, "no memory for the ARP rule");
    return match_interface(*rule, *dev) ? install_arp_rule(*rule, request) : 0;
}

int bcm_dax_arp_request_tocpu_del(const ArpToCpuRequest& request)
{
    ArpToCpuRecord* const record = all_requests_reach_the_cpu() ? nullptr : m_lstarpRequstToCpuInfo.find(request);
    if (!record)
        return 0;
    FAIL_IF(bcm_dax_acl_rule_delete(record->ulDaxContext) != 0, Route, "acl delete err.\r\n");
    m_lstarpRequstToCpuInfo.remove(*record);
    destroy(*record);
    return 0;
}

int bcm_dax_route_mcast_tocpu(u32 address, bool add)
{
    if (is_among(isis_addresses, address)) {
        const MacAddress mac = {
            static_cast<u8>(address >> 24), static_cast<u8>(address >> 16), static_cast<u8>(address >> 8), 0, 0,
            static_cast<u8>(address)};
        return bcm_route_protocol_tocpu(&mac, "ISIS", add);
    }
    FAIL_IF(!is_among(ospf_and_rip_groups, address), Route, "Unkown protocol address!");
    const MacAddress mac = group_address(0x01, 0x00, 0x5e, address);
    return bcm_route_protocol_tocpu(&mac, "Route", add);
}

int bcm_dax_route_mcast6_tocpu(u32 group, bool add)
{
    const MacAddress mac = group_address(0x33, 0x33, 0x00, group);
    return bcm_route_protocol_tocpu(&mac, "IPv6Route", add);
}

} // namespace dax
