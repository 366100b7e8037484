// uRPF is a mode of each port, under one switch for the whole chip. That switch changes how the chip uses its route
// table, so all routes are installed again when it is thrown.
#include "bcm_dax/core/core.h"
#include "bcm_dax/route/route.h"
#include "common/device.h"
#include "common/index.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/status.h"
#include "sdk/switch.h"
#include "sdk/vlan.h"

namespace dax {

namespace {

constexpr int urpf_port_mode = 262;
constexpr int urpf_default_route_check = 263;

constexpr u32 state_on = 1;
constexpr int last_vlan_port = 30;

// An interface that has uRPF on.
struct UrpfStateNode {
    ListLink<UrpfStateNode> link;
    IndexLink<UrpfStateNode> index_link;
    u32 ifindex;
    u32 state; // state_on, so an interface has one node at most
};

// The settings of a VLAN interface, for the ports that join its VLAN later.
struct VlanUrpfNode {
    IndexLink<VlanUrpfNode> index_link;
    u32 vlan;
    UrpfModeRequest request;
};

constinit List<UrpfStateNode> urpf_state_info_list{};
constinit Index<UrpfStateNode, &UrpfStateNode::ifindex, 256> states_by_ifindex{};
constinit Index<VlanUrpfNode, &VlanUrpfNode::vlan, 256> vlan_urpf_info_list{};

bool bcm_port_urpf_state_is_exist()
{
    if (!urpf_state_info_list.find([](const UrpfStateNode& node) { return node.state == state_on; }))
        return false;
    DAX_NOTICE(L3Packet, "port urpf state info exist");
    return true;
}

int bcm_port_urpf_state_info_list_set(u32 ifindex, u32 state)
{
    if (const UrpfStateNode* const known = states_by_ifindex.find(ifindex); known && known->state == state) {
        DAX_NOTICE(L3Packet, "port urpf state info exist <ifinex: 0x%lx, state: %d>", ifindex, state);
        return 0;
    }
    DAX_NOTICE(L3Packet, "add the record");
    Owned<UrpfStateNode> node = allocate<UrpfStateNode>(Tag::Port);
    FAIL_IF(!node, L3Packet, "malloc urpf_state_info error");
    *node = {.ifindex = ifindex, .state = state};
    states_by_ifindex.insert(*node);
    urpf_state_info_list.push_back(*node.release());
    return 0;
}

void bcm_port_urpf_state_info_list_del(u32 ifindex)
{
    UrpfStateNode* const node = states_by_ifindex.find(ifindex);
    if (!node)
        return;
    DAX_NOTICE(L3Packet, "del port urpf state info <ifinex: 0x%lx, state: %d>", ifindex, node->state);
    states_by_ifindex.remove(*node);
    urpf_state_info_list.remove(*node);
    destroy(*node);
}

void forget(VlanUrpfNode& node)
{
    vlan_urpf_info_list.remove(node);
    destroy(node);
}

int bcm_port_vlan_urpf_info_list_set(u32 vlan, const UrpfModeRequest& request)
{
    if (VlanUrpfNode* const old = vlan_urpf_info_list.find(vlan)) {
        if (old->request.EnableStatus == request.EnableStatus && old->request.DefaultRoute == request.DefaultRoute) {
            DAX_NOTICE(L3Packet, "vlan_dev same record exist <vlan: %ld, enable status: %ld, default route: %d>", vlan,
                       request.EnableStatus, request.DefaultRoute);
            return 0;
        }
        DAX_NOTICE(L3Packet, "delete vlan_dev exist record");
        forget(*old);
    }
    DAX_NOTICE(L3Packet, "vlan_dev add the record");
    Owned<VlanUrpfNode> node = allocate<VlanUrpfNode>(Tag::Port);
    FAIL_IF(!node, L3Packet, "malloc vlan_urpf_info error");
    *node = {.vlan = vlan, .request = request};
    vlan_urpf_info_list.insert(*node.release());
    return 0;
}

void bcm_port_vlan_urpf_info_list_del(u32 vlan)
{
    if (VlanUrpfNode* const node = vlan_urpf_info_list.find(vlan)) {
        DAX_NOTICE(L3Packet, "delete vlan_dev record");
        forget(*node);
    }
}

struct PortMode {
    u32 mode = 0;
    bool checks_default_route = false;
};

constexpr PortMode mode_of(const UrpfModeRequest& request)
{
    return {request.EnableStatus, request.DefaultRoute != kel_enabled};
}

// Answers with the SDK's first failure, after which nothing more is written.
int write_mode(int unit, int port, PortMode setting)
{
    const int status = bcm_switch_control_port_set(unit, port, urpf_default_route_check, setting.checks_default_route);
    if (status < 0)
        return status;
    return bcm_switch_control_port_set(unit, port, urpf_port_mode, static_cast<int>(setting.mode));
}

int set_port(int unit, int port, const UrpfModeRequest& request)
{
    TRY_SDK(write_mode(unit, port, mode_of(request)), L3Packet, "urpf set err: %d", rv);
    return 0;
}

int bcm_port_urpf_avl_traverse(void* /*tree_data*/, void* record, void* /*walk_data*/)
{
    return route_reinstall(*static_cast<const RouteInfo*>(record)) == 0 ? 0 : -1;
}

int reinstall_routes()
{
    return dax_avl_traverse(route_avl, bcm_port_urpf_avl_traverse, nullptr) < 0 ? -1 : 0;
}

// Each route goes to all chips at once, so all must have been switched first.
int switch_on(u32 ifindex, int port)
{
    for (const int unit : units())
        TRY_CALL(bcm_switch_control_port_set(unit, port, bcmSwitchUrpfEnable, 1), L3Packet);
    const bool was_on = bcm_port_urpf_state_is_exist();
    TRY(bcm_port_urpf_state_info_list_set(ifindex, state_on));
    return was_on ? 0 : reinstall_routes();
}

int switch_off(u32 ifindex, int port)
{
    bcm_port_urpf_state_info_list_del(ifindex);
    if (bcm_port_urpf_state_is_exist())
        return 0;
    for (const int unit : units()) {
        TRY_CALL(bcm_switch_control_port_set(unit, port, bcmSwitchUrpfEnable, 0), L3Packet);
        TRY(reinstall_routes());
    }
    return 0;
}

// The SDK wants a port also for the switch of the whole chip.
int switch_chips(const UrpfModeRequest& request, int port = 0)
{
    return request.EnableStatus != 0 ? switch_on(request.ifindex, port) : switch_off(request.ifindex, port);
}

int set_local_port(const net_device& dev, const UrpfModeRequest& request)
{
    const dev_priv_t& port = *priv_of(dev);
    TRY(set_port(port.swi_unit, port.swi_port, request));
    return switch_chips(request, port.swi_port);
}

int set_routed_port(const net_device& dev, const UrpfModeRequest& request)
{
    if (!is_local_port(dev)) {
        DAX_WARN(L3Packet, "not local ap dev: %s(0x%x)", dev.name, dev.ifindex);
        return 0;
    }
    DAX_NOTICE(L3Packet, "ap dev: %s(0x%x)", dev.name, dev.ifindex);
    return set_local_port(dev, request);
}

int set_subinterface(const net_device& dev, const UrpfModeRequest& request)
{
    DAX_NOTICE(L3Packet, "l3 sub dev: %s(0x%x)", dev.name, dev.ifindex);
    const net_device* const parent = ifm_vlan_realdev_get(&dev);
    if (!parent || !is_port(*parent))
        return switch_chips(request);
    if (is_local_port(*parent))
        return set_local_port(*parent, request);
    DAX_NOTICE(L3Packet, "_is_l3_sub_dev is not local port");
    return 0;
}

// Goes on where the members cannot be read: a VLAN that is gone must still be able to switch uRPF off.
int set_vlan_interface(const net_device& dev, const UrpfModeRequest& request)
{
    const auto vlan = static_cast<u32>(ifm_vlan_vid_get(&dev));
    DAX_NOTICE(L3Packet, "vlan dev: %s(0x%x), vlan id=%lu", dev.name, dev.ifindex, vlan);
    int first_failure = 0;
    for (const int unit : units()) {
        PortBitmap members;
        PortBitmap untagged;
        if (const int status = bcm_vlan_port_get(unit, vlan, &members, &untagged); status < 0) {
            first_failure = first_failure != 0 ? first_failure : status;
            continue;
        }
        for (const int port : members) {
            if (port <= last_vlan_port)
                TRY(set_port(unit, port, request));
        }
    }
    TRY(switch_chips(request));
    if (request.EnableStatus != 0)
        TRY(bcm_port_vlan_urpf_info_list_set(vlan, request));
    else
        bcm_port_vlan_urpf_info_list_del(vlan);
    return first_failure;
}

int set_interface(const net_device& dev, const UrpfModeRequest& request)
{
    if (is_port(dev))
        return set_routed_port(dev, request);
    if (is_vlan_interface(dev))
        return set_vlan_interface(dev, request);
    return is_subinterface(dev) ? set_subinterface(dev, request) : switch_chips(request);
}

} // namespace

int bcm_dax_port_urpf_mode_set(const net_device& dev, const UrpfModeRequest& request)
{
    DAX_NOTICE(L3Packet, "ifindex: 0x%lx, EnableStatus: %lu, DefaultRoute: %d", request.ifindex, request.EnableStatus,
               request.DefaultRoute);
    const int status = set_interface(dev, request);
    DAX_NOTICE(L3Packet, "exit.");
    return status;
}

int bcm_dax_urpf_vlan_memeber_change_notify(int unit, u32 vlan, int port, bool added)
{
    DAX_NOTICE(L3Packet, "port %d vid :%d; unit:%d bAdd:%d", port, vlan, unit, added);
    const VlanUrpfNode* const node = vlan_urpf_info_list.find(vlan);
    if (!node)
        return 0;
    DAX_NOTICE(L3Packet, "find the vlan_dev record");
    TRY_SDK(write_mode(unit, port, added ? mode_of(node->request) : PortMode{}), L3Packet, "urpf set err <rc: %d>", rv);
    DAX_NOTICE(L3Packet, "exit.");
    return 0;
}

} // namespace dax
