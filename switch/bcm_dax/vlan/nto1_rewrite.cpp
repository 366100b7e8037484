// N:1 translation on chips without virtual ports. An ingress entry rewrites each customer VLAN; the way back is a rule
// for each station, which KEL asks for when it has heard of the station.
#include "bcm_dax/acl/acl.h"
#include "bcm_dax/mac/mac.h"
#include "bcm_dax/vlan/xlate.h"
#include "common/undo.h"
#include "kel/event.h"
#include "sdk/l2.h"
#include "sdk/port.h"

namespace dax {

namespace {

struct VlanNto1PortNode {
    IndexLink<VlanNto1PortNode> index_link;
    u32 ifindex;
    VlanList vlans; // those that are translated
};

struct Rewrite {
    u32 ifindex;
    u32 old_vlan;
    u32 new_vlan;

    bool operator==(const Rewrite&) const = default;
};

struct VlanNto1XlateNode {
    IndexLink<VlanNto1XlateNode> index_link;
    Rewrite rewrite;
    int return_id;
};

// Changed under nto1_semaphore, which is never held over a rewrite or a MAC clear: those take semaphores themselves.
// The ports change with interrupts off too, because the receive path reads them and cannot wait.
constinit Index<VlanNto1PortNode, &VlanNto1PortNode::ifindex, 64> nto1_vlan_list_head{};
constinit Index<VlanNto1XlateNode, &VlanNto1XlateNode::rewrite, 1024> nto1_vlan_aclid{};

template<typename Nodes, typename Key>
auto* find_node(const Nodes& nodes, const Key& key)
{
    const SdkSemaphoreGuard lock(nto1_semaphore);
    return nodes.find(key);
}

template<typename Nodes, typename Node>
Node& insert_node(Nodes& nodes, Owned<Node> node)
{
    const SdkSemaphoreGuard lock(nto1_semaphore);
    const InterruptsOff no_receive;
    nodes.insert(*node);
    return *node.release();
}

template<typename Nodes, typename Node>
void remove_node(Nodes& nodes, Node& node)
{
    const Owned<Node> owner(&node);
    const SdkSemaphoreGuard lock(nto1_semaphore);
    const InterruptsOff no_receive;
    nodes.remove(node);
}

// One rewrite.

// May answer with the SDK's result.
int bcm_dax_vlan_mapping_ingress_ap_add(const net_device& dev, const Rewrite& rewrite, s32& return_id)
{
    const std::optional<XlateTarget> target = XlateTarget::of_port(dev);
    if (!target)
        return 0;
    return_id = no_return_id;
    TRY(take_return_id(return_id));
    Undo release_id([&] { bcm_vlan_mapping_id_free(std::exchange(return_id, no_return_id)); });
    Owned<VlanXlateEntry> entry = allocate<VlanXlateEntry>(Tag::Vlan);
    FAIL_IF(!entry, Qinq, "Error, memory alloc failed!");
    *entry = {
        .place = {return_id, 0},
        .ifindex = rewrite.ifindex,
        .direction = XlateDirection::Ingress,
        .rule = {.key_type = bcmVlanTranslateKeyPortOuter, .svlan = rewrite.old_vlan, .outer_vlan = rewrite.new_vlan}};

    bcm_vlan_action_set_t action = new_tags(rewrite.new_vlan, 0);
    action.ot_outer = action.dt_outer = bcmVlanActionReplace;
    TRY_SDK_AS(rv, target->add(entry->direction, entry->rule, action), Qinq, "Error, add vlan_xlate error, rv=%d", rv);
    record_entry(std::move(entry));
    release_id.cancel();
    return 0;
}

int bcm_dax_vlan_mapping_ingress_ap_del(const net_device& dev, const Rewrite& rewrite, int return_id)
{
    const std::optional<XlateTarget> target = XlateTarget::of_port(dev);
    return target ? delete_single_entry(*target, rewrite.ifindex, return_id) : 0;
}

// A port's VLANs.

int check_arguments(const net_device* dev, const VlanMappingRequest* request)
{
    FAIL_IF(!dev || !request, Qinq, "Error, parameter is invalid: vlan_trans=%p, dev=%p", request, dev);
    FAIL_IF(!is_port(*dev), Qinq, "Error, is not a ap dev");
    return 0;
}

// While a port translates, the CPU gets a copy of each frame from a new station.
int report_new_stations(const net_device& dev, bool report)
{
    if (!is_local_port(dev))
        return 0;
    const u32 learning = BCM_PORT_LEARN_ADDRESS | BCM_PORT_LEARN_FORWARD | (report ? BCM_PORT_LEARN_TO_CPU : 0);
    TRY_SDK(bcm_port_control_set(priv_of(dev)->swi_unit, priv_of(dev)->swi_port, bcmPortControlL2Learn,
                                 static_cast<int>(learning)),
            Qinq, "Error, bcm_port_control_set failed, rc=%d", rv);
    return 0;
}

// The stations that are known already have to be learnt again, or KEL would not hear of them.
void mark_translated(VlanNto1PortNode& node, u32 vlan)
{
    node.vlans.add(vlan);
    if (bcm_dax_mac_clr(MacClearKind::VlanOnPortDynamic, node.ifindex, vlan) != 0)
        DAX_WARN(Qinq, "Warning, clear vlan %d mac failed", vlan);
}

int add_rewrite(const net_device& dev, const Rewrite& rewrite)
{
    Owned<VlanNto1XlateNode> node = allocate<VlanNto1XlateNode>(Tag::Vlan);
    FAIL_IF(!node, Qinq, "Error, aclnode malloc failed, vid=%d", rewrite.old_vlan);
    node->rewrite = rewrite;
    TRY_SDK_AS(rv, bcm_dax_vlan_mapping_ingress_ap_add(dev, rewrite, node->return_id), Qinq,
               "Error, acl set failed, vid=%d, rc=%d", rewrite.old_vlan, rv);
    insert_node(nto1_vlan_aclid, std::move(node));
    return 0;
}

int delete_rewrite(const net_device& dev, const Rewrite& rewrite)
{
    VlanNto1XlateNode* const node = find_node(nto1_vlan_aclid, rewrite);
    if (!node)
        return 0;
    TRY_SDK(bcm_dax_vlan_mapping_ingress_ap_del(dev, rewrite, node->return_id), Qinq,
            "Error, acl del failed, vid=%d, rc=%d", rewrite.old_vlan, rv);
    remove_node(nto1_vlan_aclid, *node);
    return 0;
}

// The port's node goes with its last VLAN. A VLAN whose rewrite cannot be deleted stays marked, for another try.
int stop_translating(const net_device& dev, VlanNto1PortNode& node, const VlanList& vlans, u32 svlan)
{
    for (const u32 vlan : vlans) {
        if (node.vlans.has(vlan))
            TRY(delete_rewrite(dev, {dev.ifindex, vlan, svlan}));
        node.vlans.remove(vlan);
    }
    if (!node.vlans.empty())
        return 0;
    remove_node(nto1_vlan_list_head, node);
    return report_new_stations(dev, false);
}

// The rule for one station.

struct StationRule {
    u32 ifindex; // 0: any port
    std::optional<u32> vlan;
    std::optional<MacAddress> destination;
    u32 new_vlan;
};

int bcm_dax_port_nto1_vlan_acl_enable_set(const StationRule& wanted, u16& acl_id, bool enable)
{
    const auto rule = new_fp_rule(Tag::Vlan, FpStage::Ingress, RuleType::Mac);
    FAIL_IF(!rule, Qinq, "Error, memory malloc error");
    rule->with_acl_id(acl_id).set_outer_vlan(wanted.new_vlan);
    if (wanted.ifindex != 0) {
        const DeviceRef dev = device_by_index(wanted.ifindex);
        FAIL_IF(!dev || !has_chip_port(*dev), Qinq, "Error, dev is NULL, ifindex=%d", wanted.ifindex);
        rule->match_in_ports(*priv_of(*dev));
    }
    if (wanted.vlan)
        rule->match_outer_vlan(*wanted.vlan);
    if (wanted.destination)
        rule->match_dst_mac(*wanted.destination);

    TRY_SDK(enable ? bcm_dax_acl_rule_set(*rule) : bcm_dax_acl_rule_delete(*rule), Qinq,
            "Error, acl set failed, aclid=%u, rc=%d", acl_id, rv);
    acl_id = static_cast<u16>(rule->acl_id);
    DAX_NOTICE(Qinq, "Success, acl set succeed, aclid=%u", acl_id);
    return 0;
}

bool is_translated(u32 ifindex, u32 vlan)
{
    const InterruptsOff no_change;
    const VlanNto1PortNode* const node = nto1_vlan_list_head.find(ifindex);
    return node && node->vlans.has(vlan);
}

} // namespace

int bcm_dax_port_nto1_vlan_by_acl_set(const net_device* dev, const VlanMappingRequest* request)
{
    TRY(check_arguments(dev, request));
    VlanNto1PortNode* node = find_node(nto1_vlan_list_head, dev->ifindex);
    const bool is_first = node == nullptr;
    if (is_first) {
        Owned<VlanNto1PortNode> fresh = allocate<VlanNto1PortNode>(Tag::Vlan);
        FAIL_IF(!fresh, Qinq, "Error, vlan_list_node malloc failed");
        fresh->ifindex = dev->ifindex;
        node = &insert_node(nto1_vlan_list_head, std::move(fresh));
    }

    VlanList added{};
    Undo take_back([&] { stop_translating(*dev, *node, added, request->outer_vid); });
    if (is_first)
        TRY(report_new_stations(*dev, true));
    for (const u32 vlan : request->svlans) {
        const Rewrite rewrite{dev->ifindex, vlan, request->outer_vid};
        if (find_node(nto1_vlan_aclid, rewrite))
            continue;
        if (is_local_port(*dev))
            TRY(add_rewrite(*dev, rewrite));
        added.add(vlan);
        mark_translated(*node, vlan);
    }
    take_back.cancel();
    return 0;
}

int bcm_dax_port_nto1_vlan_by_acl_del(const net_device* dev, const VlanMappingRequest* request)
{
    TRY(check_arguments(dev, request));
    if (VlanNto1PortNode* const node = find_node(nto1_vlan_list_head, dev->ifindex))
        return stop_translating(*dev, *node, request->svlans, request->outer_vid);
    DAX_WARN(Qinq, "Warning, port do not enable vlan translate");
    return 0;
}

int bcm_dax_port_nto1_vlan_trans_acl_set(Nto1AclRequest* request, bool enable)
{
    FAIL_IF(!request, Qinq, "Error, parameter is invalid: vlan_trans=%p", request);
    const StationRule rule{
        .vlan = request->ulOuterVlan, .destination = request->ucDmac, .new_vlan = request->ulNewVlan};
    u16 acl_id = enable ? 0 : static_cast<u16>(request->ulDaxContext);
    TRY_SDK(bcm_dax_port_nto1_vlan_acl_enable_set(rule, acl_id, enable), Qinq, "Error, acl set failed: aclid=%u, rc=%d",
            acl_id, rv);
    request->ulDaxContext = acl_id;
    DAX_NOTICE(Qinq, "Success, acl set succeed: ulDaxContext=%lu", request->ulDaxContext);
    return 0;
}

int bcm_dax_port_nto1_mac_event(const u8* frame, const sk_buff* skb)
{
    FAIL_IF(!frame || !skb, Qinq, "Error, parameter is invalid: pkt=%p, skb=%p", frame, skb);
    const Nto1MacEvent event{.source = load_mac(frame + frame_offset::source),
                             .vlan = u32{skb->pkt_info.usVlan} & vlan_id_mask,
                             .ifindex = skb->pkt_info.apindex};
    if (!is_translated(event.ifindex, event.vlan))
        return 0;
    const int status = KEL_hwEventInvoke(KEL_HW_EVENT_QINQ_VLAN_TRANS, &event, sizeof(event));
    DAX_NOTICE(Qinq, "KEL_HW_EVENT_QINQ_VLAN_TRANS, rc=%d", status);
    return status;
}

} // namespace dax
