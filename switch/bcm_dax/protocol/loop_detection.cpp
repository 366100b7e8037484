// The probes of loop detection, on their way back to the CPU.
#include "bcm_dax/core/core.h"
#include "bcm_dax/protocol/rules.h"
#include "bcm_dax/trunk/trunk.h"

namespace dax {
namespace {

constexpr u32 every_vlan = 0;

struct ProbeKey {
    int unit;
    int port;
    u32 vlan;

    bool operator==(const ProbeKey&) const = default;
};

RuleRecords<ProbeKey> m_lstLbdVlanAclid;

int trap_probes(const ProbeKey& key, u32& acl_id)
{
    constexpr s32 priority = 10;
    const auto rule = new_ingress_rule(RuleType::System, priority);
    if (!rule)
        return -1;
    rule->match_in_ports(key.unit, PortBitmap::of(key.port)).match_ether_type(ethertype::loop_detection);
    if (key.vlan != every_vlan)
        rule->match_outer_vlan(key.vlan);
    rule->drop().with(FpAction::GpCopyToCpu).set_cpu_queue(cpu_queue_of(CpuPacket::Lbd));
    return set_rule(*rule, acl_id);
}

int bcm_lbd_to_cpu_vlan_acl_set(int unit, int port, u32 vlan, bool enable)
{
    const ProbeKey key = {unit, port, vlan};
    auto* const node = enable ? m_lstLbdVlanAclid.find_or_add(key) : m_lstLbdVlanAclid.find(key);
    if (!node)
        return enable ? -1 : 0;
    const int status = enable ? trap_probes(key, node->value) : bcm_dax_acl_rule_delete(node->value);
    DAX_NOTICE(Syscfg, "lbd set: unit=%d, bcmport=%d, vlanid=%d, enable=%d, aclid=%lu, rv=%d", unit, port, vlan, enable,
               node->value, status);
    m_lstLbdVlanAclid.remove_if_gone(*node);
    return status;
}

int bcm_lbd_to_cpu_ap_car_set(int unit, int port, const LbdVlanRequest& request, bool enable)
{
    if (request.vlans.empty())
        return bcm_lbd_to_cpu_vlan_acl_set(unit, port, every_vlan, enable);
    for (const u32 vlan : request.vlans)
        TRY(bcm_lbd_to_cpu_vlan_acl_set(unit, port, vlan, enable));
    return 0;
}

} // namespace

int bcm_lom_lbd_to_cpu_set(const net_device& dev, bool enable)
{
    if (is_port(dev))
        return bcm_lom_protocol_enable_set(Protocol::LoopDetection, dev.ifindex, enable);
    if (!is_group(dev))
        return 0;
    for (const net_device& port : all_devices()) {
        if (is_port(port) && priv_of(port)->trunk_id == priv_of(dev)->trunk_id)
            TRY(bcm_lom_protocol_enable_set(Protocol::LoopDetection, port.ifindex, enable));
    }
    return 0;
}

int bcm_lom_lbd_to_cpu_car_set(const net_device& dev, const LbdVlanRequest* request, bool enable)
{
    if (!request)
        return -1;
    DAX_NOTICE(Syscfg, "lbd set: ifindex=%u, enable=%d", dev.ifindex, enable);
    if (is_local_port(dev))
        return bcm_lbd_to_cpu_ap_car_set(priv_of(dev)->swi_unit, priv_of(dev)->swi_port, *request, enable);
    if (!is_group(dev))
        return 0;
    return for_each_member_port(
        dev, [&](int unit, int port) { return bcm_lbd_to_cpu_ap_car_set(unit, port, *request, enable); });
}

int bcm_lom_lbd_vlan_no_cpu(LbdBlockRequest& request, bool enable)
{
    constexpr s32 above_the_traps = 200;
    DAX_NOTICE(Syscfg, " lbd block vlan no cpu vid %ld enable %lu daxcontext %lu", request.vlan, enable,
               request.acl_id);
    const DeviceRef dev = device_by_index(request.ifindex);
    FAIL_IF(!dev, Hwapi, "net dev is NULL, ifindex=%ld", request.ifindex);
    if (!is_local_port(*dev))
        return is_port(*dev) ? 0 : -1;

    const auto rule = new_ingress_rule(RuleType::System, above_the_traps);
    FAIL_IF(!rule, Syscfg, "MALLOC FAIL.");
    rule->match_in_ports(*priv_of(*dev)).match_outer_vlan(request.vlan).match_ether_type(ethertype::loop_detection);
    return set_or_delete_for_kel(rule->cancel_switch_to_cpu().drop(), request.acl_id, enable);
}

} // namespace dax
