// The control frames of ring and linear protection: a static multicast address for the ring's ports, and a rule for
// the CPU. Both halves are always attempted, and neither is taken back when the other fails.
#include "bcm_dax/mac/mac.h"
#include "bcm_dax/mcast/mcast.h"
#include "bcm_dax/protocol/rules.h"

namespace dax {
namespace {

constexpr u32 last_ring = 64;
constexpr MacAddress mrp_macs[] = {{0x01, 0x15, 0x4e, 0x00, 0x00, 0x01}, {0x01, 0x15, 0x4e, 0x00, 0x00, 0x02}};

// ACL ids, by ring less one and by VLAN.
std::array<u32, last_ring> erps_aclrecord;
std::array<u32, VlanList::last_vlan + 1> m_ulElpsAclId;

L2McastPortListRequest multicast_entry(const MacAddress& mac, u32 vlan, std::span<const u8> port_data = {})
{
    L2McastPortListRequest entry{};
    entry.mac = mac;
    entry.vlan = static_cast<u16>(vlan);
    std::copy_n(port_data.begin(), std::min(port_data.size(), entry.unread.size()), entry.unread.begin());
    return entry;
}

// The request, with the interface indexes behind it. Empty when memory is short.
Owned<L2McastPortListRequest> new_port_list(const MacAddress& mac, u32 vlan, std::span<const u32> ports)
{
    constexpr size_t head_bytes = sizeof(L2McastPortListRequest);
    Owned<L2McastPortListRequest> request =
        allocate<L2McastPortListRequest>(Tag::SystemRule, 1 + (ports.size_bytes() + head_bytes - 1) / head_bytes);
    if (request) {
        *request = multicast_entry(mac, vlan);
        request->port_count = static_cast<u16>(ports.size());
        request->ports_offset = head_bytes;
        std::copy(ports.begin(), ports.end(), reinterpret_cast<u32*>(request.get() + 1));
    }
    return request;
}

int delete_multicast_entry(const MacAddress& mac, u32 vlan)
{
    const L2McastPortListRequest entry = multicast_entry(mac, vlan);
    return bcm_lom_l2_mcast_entry_del(&entry);
}

int trap_aps(u32 vlan, u32 ifindex, u32& acl_id)
{
    constexpr s32 priority = 200;
    const Owned<AclRuleRec> rule = new_host_rule(Tag::SystemRule, RuleType::System, priority);
    FAIL_IF(!rule, Exps, "Error, acl_rule is NULL");
    rule->match_dst_mac(group_mac::cfm_class1(0), group_mac::any_cfm_level_mask).match_outer_vlan(vlan);
    rule->match_ether_type(ethertype::cfm).match_opcode(cfm_opcode::aps);
    return join_acl(ifindex, acl_id, rule->copy_to_cpu(cpu_queue_of(CpuPacket::Elps)).drop());
}

} // namespace

int bcm_dax_erps_acl_set(u32 ring, u32 mode)
{
    if (ring < 1 || ring > last_ring)
        return -1;
    u32& acl_id = erps_aclrecord[ring - 1];
    if (mode != kel_enabled)
        return mode == kel_disabled ? bcm_dax_acl_rule_delete(acl_id) : 0;

    const auto rule = new_vlan_stage_rule(RuleType::System);
    if (!rule)
        return -1;
    rule->match_dst_mac(group_mac::erps(ring)).copy_to_cpu(cpu_queue_of(CpuPacket::Erps)).do_not_learn();
    return set_rule(*rule, acl_id);
}

int bcm_lom_exps_frame_to_cpu_set(const ErpsRequest* pst)
{
    REQUIRE_AS("NULL != pst", pst);
    DAX_NOTICE(Exps, "Entry:pulRingId = %lu pulVlanId = %lu  pst->usPortCount %d", pst->ring, pst->vlan,
               pst->usPortCount);
    const std::span<const u32> ports = words_behind(*pst, pst->ports_offset, pst->usPortCount);
    const auto request = new_port_list(group_mac::erps(pst->ring), pst->vlan, ports);
    if (!request)
        return -1;
    int status = bcm_lom_l2_mcast_dest_portlist_set(request.get(), L2McastSetType::Erps);
    status |= bcm_dax_erps_acl_set(pst->ring, kel_enabled);
    if (status != 0)
        DAX_WARN(Exps, "bcm_lom_exps_Create failed!rc = %d", status);
    return status;
}

int bcm_lom_exps_frame_to_cpu_del(const ErpsRequest* pst)
{
    REQUIRE_AS("NULL != pst", pst);
    const int status = delete_multicast_entry(group_mac::erps(pst->ring), pst->vlan);
    return status | bcm_dax_erps_acl_set(pst->ring, kel_disabled);
}

int bcm_erps_2cpu_set()
{
    const L2CacheUserReq every_ring = {
        .flags = BCM_L2_CACHE_NO_LEARNING, .mac = group_mac::erps(0), .mac_mask = group_mac::any_erps_ring_mask};
    return bcm_dax_l2cache_add(&every_ring, "erps");
}

int bcm_lom_erps_ag_port_change_notify(u32 /*group_ifindex*/)
{
    return 0;
}

int bcm_dax_elps_acl_set(u32 vlan, u32 ifindex, u32 mode)
{
    DAX_NOTICE(Exps, "Entry: ifindex=%lu, vlan=%lu, enable=%d, mac=<%.2x:%.2x:%.2x:%.2x:%.2x:%.2x>", ifindex, vlan,
               mode, MAC_BYTES(group_mac::cfm_class1(0)));
    FAIL_IF(!VlanList::is_vlan(vlan), Exps, "Error, vlan=%lu is invalid", vlan);
    FAIL_IF(!is_on_or_off(mode), Exps, "Error, enable=%d is invalid", mode);
    u32& acl_id = m_ulElpsAclId[vlan];
    TRY_SDK(mode == kel_enabled ? trap_aps(vlan, ifindex, acl_id) : leave_acl(ifindex, acl_id), Exps,
            "Error, acl failed, rv=%d", rv);
    DAX_NOTICE(Exps, "Success, vlan=%lu, acl id=%lu", vlan, acl_id);
    return 0;
}

int bcm_lom_elps_frame_to_cpu_set(const ElpsRequest* pst)
{
    REQUIRE_AS("NULL != pst", pst);
    DAX_NOTICE(Exps, "Entry: ulLevel=%lu, ulVlanId=%lu, ulIfIndex=%lu, ulIdx=%lu", pst->ulLevel, pst->ulVlanId,
               pst->ulIfIndex, pst->ulIdx);
    const auto request = new_port_list(group_mac::cfm_class1(pst->ulLevel), pst->ulVlanId, {&pst->ulIfIndex, 1});
    if (!request)
        return -1;
    const int status = bcm_lom_l2_mcast_dest_portlist_set(request.get(), L2McastSetType::Elps);
    return status | bcm_dax_elps_acl_set(pst->ulVlanId, pst->ulIfIndex, kel_enabled);
}

int bcm_lom_elps_frame_to_cpu_del(const ElpsRequest* pst)
{
    REQUIRE_AS("NULL != pst", pst);
    const int status = delete_multicast_entry(group_mac::cfm_class1(pst->ulLevel), pst->ulVlanId);
    return status | bcm_dax_elps_acl_set(pst->ulVlanId, pst->ulIfIndex, kel_disabled);
}

int bcm_lom_ering_create(const MacAddress& mac, const RingPortData& ports, u32 vlan)
{
    DAX_NOTICE(Ering, "Entry: vlan=%d MAC=<%02x:%02x:%02x:%02x:%02x:%02x>", vlan, MAC_BYTES(mac));
    const L2McastPortListRequest entry = multicast_entry(mac, vlan, ports);
    TRY_SDK(bcm_lom_l2_mcast_dest_portlist_set(&entry, L2McastSetType::Ering), Ering,
            "bcm_lom_exps_Create failed!rc = %d", rv);
    return 0;
}

int bcm_lom_ering_delete(const MacAddress& mac, u32 vlan, const RingPortData& ports)
{
    const L2McastPortListRequest entry = multicast_entry(mac, vlan, ports);
    TRY_SDK(bcm_lom_l2_mcast_entry_del(&entry), Ering, "bcm_lom_ering_delete failed!rc = %d", rv);
    return 0;
}

int bcm_lom_mrp_mcast_set(const MrpRing& ring, u32 mode)
{
    int status = 0;
    for (const MacAddress& mac : mrp_macs) {
        const L2McastPortListRequest entry = multicast_entry(mac, ring.vlan, {ring.port_data, ring.port_data_length});
        status |= mode == kel_enabled ? bcm_lom_l2_mcast_dest_portlist_set(&entry, L2McastSetType::Mrp)
                                      : bcm_lom_l2_mcast_entry_del(&entry);
    }
    return status;
}

int bcm_dax_mrp_tocpu(const MrpRing& /*ring*/, u32 /*mode*/)
{
    return 0;
}

int bcm_dax_mrp_enable(const MrpRing& ring, u32 mode)
{
    int status = bcm_dax_mrp_tocpu(ring, mode);
    if (ring.state == MrpRing::has_multicast_entries)
        status |= bcm_lom_mrp_mcast_set(ring, mode);
    return status;
}

} // namespace dax
