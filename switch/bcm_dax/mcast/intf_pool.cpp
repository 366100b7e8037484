// The layer-3 interfaces through which multicast is replicated into a VLAN.
#include "bcm_dax/mcast/internal.h"
#include "common/index.h"
#include "common/undo.h"

namespace dax {

namespace {

// One node for each VLAN with an interface. The kinds of use are counted apart, and the interface
// may go only when all three counts are 0.
struct L3IntfNode {
    IndexLink<L3IntfNode> index_link;
    bcm_if_t intf;
    u32 vlan;
    u32 mcast_uses;
    u32 shared_uses; // the opened one and those that joined it
    u32 second_uses;
};

constinit Index<L3IntfNode, &L3IntfNode::vlan, 256> m_lstL3Intf;

bool check_arguments(u32 vlan, bool has_result = true)
{
    const bool valid = has_result && vlan >= VlanList::first_vlan && vlan <= routed_port_vlan;
    if (!valid)
        DAX_WARN(Mcast, "Invalid Parameter!");
    return valid;
}

// The units hand out equal ids, as they are always asked in step.
int _bcm_l3_intf_set(u32 vlan, bcm_if_t& intf)
{
    for (const int unit : units()) {
        bcm_l3_intf_t record{.l3a_mac_addr = sys_info.system_mac, .l3a_vid = static_cast<u16>(vlan)};
        if (bcm_l3_intf_create(unit, &record) < 0) {
            DAX_ERR(Mcast, "Error! iL3IntfIdx:%d", record.l3a_intf_id);
            // The failed create gave no usable id, so the one from the unit before is put in. It
            // fits all earlier units, as their ids are equal. On unit 0 nothing has been made yet,
            // and the loop is empty.
            record.l3a_intf_id = intf;
            for (const int earlier : Range(0, unit))
                bcm_l3_intf_delete(earlier, &record);
            return -1;
        }
        intf = record.l3a_intf_id;
    }
    return 0;
}

int count_use(L3IntfNode& node, IntfUse kind)
{
    switch (kind) {
    case DAX_MCAST_INTF_USE: ++node.mcast_uses; return 0;
    case intf_use_second: ++node.second_uses; return 0;
    // Opening raises 0 to 1 and leaves a higher count alone. Open, join, join gives 3, another
    // open still 3, and a close drops it to 0 whatever has joined.
    case intf_use_open: node.shared_uses = std::max(node.shared_uses, 1U); return 0;
    case intf_use_join:
        if (node.shared_uses == 0)
            return -1;
        ++node.shared_uses;
        return 0;
    default: DAX_ERR(Mcast, "FLag Error!"); return -1;
    }
}

int drop_use(L3IntfNode& node, IntfUse kind)
{
    // Stops at 0, since a surplus release would wrap the count round and keep the interface in
    // use.
    const auto count_down = [](u32& uses) { uses -= uses != 0; };
    switch (kind) {
    case DAX_MCAST_INTF_USE: count_down(node.mcast_uses); return 0;
    case intf_use_second: count_down(node.second_uses); return 0;
    case intf_use_join: count_down(node.shared_uses); return 0;
    case intf_use_close: node.shared_uses = 0; return 0;
    default: DAX_ERR(Mcast, "FLag Error!"); return -1;
    }
}

bool is_unused(const L3IntfNode& node)
{
    return node.mcast_uses == 0 && node.shared_uses == 0 && node.second_uses == 0;
}

int take_first_use(u32 vlan, bcm_if_t& result, IntfUse kind)
{
    // A join needs an opened use, which a new node cannot have; refusing it here spares creating
    // and deleting an interface.
    FAIL_IF(kind == intf_use_join, Mcast, "intf not found!");
    bcm_if_t intf = 0;
    FAIL_IF(_bcm_l3_intf_set(vlan, intf) != 0, Mcast, "_bcm_l3_intf_set error!");
    // Deletes the interface again if the allocation or count_use fails. The index gets the node
    // only after both, so a refused kind leaves no trace in it.
    Undo creation([&] { _bcm_l3_intf_del(intf); });
    auto node = allocate<L3IntfNode>(Tag::Mcast);
    FAIL_IF(!node, Mcast, "malloc pL3Intf error!");
    *node = {.intf = intf, .vlan = vlan};
    TRY(count_use(*node, kind));

    creation.cancel();
    m_lstL3Intf.insert(*node.release());
    result = intf;
    return 0;
}

} // namespace

int _bcm_l3_intf_del(u32 intf)
{
    const bcm_l3_intf_t record{.l3a_intf_id = static_cast<bcm_if_t>(intf)};
    // A unit may have lost it to an earlier attempt that failed on the next.
    for (const int unit : units())
        TRY_SDK(unless_gone(bcm_l3_intf_delete(unit, &record)), Mcast, "bcm_l3_interface_destroy error:%d", rv);
    return 0;
}

int _bcm_l3_intf_resource_add(u32 vlan, bcm_if_t* intf, IntfUse kind)
{
    if (!check_arguments(vlan, intf != nullptr))
        return -1;
    const SdkSemaphoreGuard lock(m_semMcast);
    FAIL_IF(!lock, Mcast, "sal_sem_take error!");
    L3IntfNode* node = m_lstL3Intf.find(vlan);
    if (node && is_unused(*node)) {
        // A deletion that failed on a later unit has left the interface on only some units: finish it first.
        TRY_SDK(_bcm_l3_intf_del(node->intf), Mcast, "_bcm_l3_intf_del error:%d", rv);
        m_lstL3Intf.remove(*node);
        destroy(*node);
        node = nullptr;
    }
    if (!node)
        return log_exit(take_first_use(vlan, *intf, kind));
    *intf = node->intf;
    return log_exit(count_use(*node, kind));
}

int _bcm_l3_intf_resource_release(u32 vlan, IntfUse kind)
{
    if (!check_arguments(vlan))
        return -1;
    const SdkSemaphoreGuard lock(m_semMcast);
    L3IntfNode* const node = m_lstL3Intf.find(vlan);
    if (!node)
        return -1;
    const int status = drop_use(*node, kind);
    // A node left unused by a deletion that failed gets past this test too, so another release
    // tries again.
    if (!is_unused(*node))
        return status;

    // A failure returns before the node is removed, so it stays with no uses and the interface id
    // is not lost. The next add or release for the VLAN tries the deletion again.
    TRY_SDK(_bcm_l3_intf_del(node->intf), Mcast, "_bcm_l3_intf_del error:%d", rv);
    m_lstL3Intf.remove(*node);
    destroy(*node);
    return 0;
}

int _bcm_l3intf_get_by_replvlan(u32 vlan, std::optional<bcm_if_t>* intf)
{
    if (!check_arguments(vlan, intf != nullptr))
        return -1;
    // The lock keeps the node from being destroyed between finding it and reading it.
    const SdkSemaphoreGuard lock(m_semMcast);
    if (const L3IntfNode* const node = m_lstL3Intf.find(vlan))
        *intf = node->intf;
    return 0;
}

} // namespace dax
