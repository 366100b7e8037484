// Ports that speak HiGig: the links between a board's chips, and front ports that KEL turns into stacking ports.
#include "bcm_dax/port/port.h"
#include "bcm_dax/protocol/protocol.h"
#include "bcm_dax/trunk/internal.h"
#include "bcm_dax/vlan/vlan.h"
#include "common/list.h"
#include "common/memory.h"
#include "sdk/port.h"
#include "sdk/port_mode.h"
#include "sdk/stack.h"
#include "sdk/vlan.h"

namespace dax {

namespace {

constexpr int chip_link_trunk = 128;
constexpr u32 ethernet_port_vlan = 1;

// What it means is the SDK's: 0 on a stacking port, 1 on one that is back to Ethernet.
constexpr int port_control_ethernet = 18;

// The protocols whose rules list every Ethernet port and no stacking port.
constexpr Protocol per_port_protocols[] = {
    Protocol::Goose,
    Protocol::SampledValues,
    Protocol::RipV1,
    Protocol::OwnSource,
    Protocol::GroupSource,
    Protocol::Ering,
    Protocol::Vtpp,
    Protocol::VtppBroadcast,
    Protocol::Vcgp,
    Protocol::VcgpSecond,
    Protocol::Snmp,
    Protocol::Ssh,
    Protocol::TelnetToSwitch,
    Protocol::Tcp,
    Protocol::BpduDiscard,
    Protocol::LacpDiscard,
    Protocol::LldpDiscard,
    Protocol::LinkOamDiscard,
    Protocol::OspfDesignated,
    Protocol::IsisLevel1,
    Protocol::IsisLevel2,
    Protocol::IsisAll,
    Protocol::BgpToSwitch,
    Protocol::BgpFromSwitch,
    Protocol::RipV2,
    Protocol::Ripng,
    Protocol::OspfAllRouters,
    Protocol::Ospfv3AllRouters,
    Protocol::Ospfv3Designated,
    Protocol::BfdMultiHop,
    Protocol::BfdSingleHop,
};

struct EncapChangeNode {
    ListLink<EncapChangeNode> link;
    EncapChangeHandler handler;
};
static_assert(sizeof(EncapChangeNode) == 3 * sizeof(void*));

constinit List<EncapChangeNode> m_port_encap_callback{};

EncapChangeNode* node_of(EncapChangeHandler handler)
{
    return m_port_encap_callback.find([&](const EncapChangeNode& node) { return node.handler == handler; });
}

bcm_port_encap_t encap_to_bcm(u32 code)
{
    switch (code) {
    case hg_code_ethernet: return BCM_ENCAP_ETHERNET;
    case hg_code_higig: return BCM_ENCAP_HIGIG;
    case hg_code_3: return BCM_ENCAP_OF_CODE_3;
    case hg_code_higig2: return BCM_ENCAP_HIGIG2;
    case hg_code_5: return BCM_ENCAP_OF_CODE_5;
    default: printk("no match mode"); return BCM_ENCAP_ETHERNET;
    }
}

// The trunk exists already for all but a unit's first link.
int join_chip_link_trunk(int unit, int port)
{
    bcm_trunk_create(unit, BCM_TRUNK_WITH_ID, chip_link_trunk);
    bcm_trunk_member_t member;
    TRY(bcm_port_gport_get(unit, port, &member.gport));
    return bcm_trunk_member_add(unit, chip_link_trunk, &member);
}

int start_chip_link(const dev_priv_t& link)
{
    const int unit = link.swi_unit;
    const int port = link.swi_port;
    TRY_SDK_AS(rv, bcm_port_encap_set(unit, port, encap_to_bcm(link.hg_encap)), Stack,
               "bcm_esw_port_encap_set error, rv = %d\r\n\n", rv);
    if (const int status = bcm_port_autoneg_set(unit, port, 0); status < 0) {
        printk("bcm_esw_port_autoneg_set error, rv = %d\r\n", status);
        DAX_ERR(Stack, "bcm_esw_port_autoneg_set error, rv = %d\r\n", status);
        return status;
    }
    TRY_SDK_AS(rv, bcm_port_speed_set(unit, port, link.max_speed), Stack, "bcm_esw_port_speed_set error, rv = %d\r\n\n",
               rv);
    TRY_SDK_AS(rv, join_chip_link_trunk(unit, port), Stack, "bcm_esw_port_enable_set error,  %p\r\n\n", bcm_errmsg(rv));
    TRY_SDK(bcm_stk_port_set(unit, port, BCM_STK_STACKING_PORT), Stack, "port call error code: %s.", bcm_errmsg(rv));
    return 0;
}

void mark_stacking(net_device& dev, bool stacking)
{
    dev.ifflags = stacking ? dev.ifflags | IFF_KIND_STACK : dev.ifflags & ~IFF_KIND_STACK;
}

int make_stacking_port(net_device& dev, const dev_priv_t& port)
{
    bcm_dax_all_vlan_port_add(dev, Tagging::Tagged);
    TRY_PORT(bcm_port_encap_set(port.swi_unit, port.swi_port, BCM_ENCAP_HIGIG2));
    TRY_PORT(bcm_stk_port_set(port.swi_unit, port.swi_port, BCM_STK_STACKING_PORT));
    return 0;
}

int make_ethernet_port(net_device& dev, const dev_priv_t& port)
{
    const PortBitmap ports = PortBitmap::of(port.swi_port);
    TRY_PORT(bcm_stk_port_set(port.swi_unit, port.swi_port, 0));
    TRY_PORT(bcm_vlan_port_add(port.swi_unit, ethernet_port_vlan, ports, ports));
    TRY_PORT(bcm_port_encap_set(port.swi_unit, port.swi_port, BCM_ENCAP_ETHERNET));
    if (port.max_speed == speed_1g) {
        bcm_dax_port_stp_set(dev, stp_forwarding);
        bcm_dax_port_frame_max_set(dev, default_frame_size);
    }
    return 0;
}

// A change of encapsulation resets the port's speed and what it knew of its module.
void set_medium_up_again(net_device& dev, dev_priv_t& port)
{
    if_media_t& medium = current_medium(port);
    medium.IF_APPLY_PENDING = 1;
    if (medium.IF_IS_SFP && has_module(dev))
        com_dax_sfp_detect(dev, SfpChange::Inserted);
}

} // namespace

int bcm_stack_init()
{
    for (const net_device& dev : all_devices()) {
        if (is_stacking(dev))
            TRY(start_chip_link(*priv_of(dev)));
    }
    if (dax_switch_num_get() > 1)
        bcm_stack_topology_set();
    return 0;
}

int encap_mode_set(u32 code)
{
    const HigigDesc* const links = dax_get()->higig_desc;
    if (!links) {
        printk("This device have no HG port!\r\n");
        return 0;
    }
    for (const HigigDesc& link : std::span(links + 1, higig_rows)) {
        if (link.valid)
            bcm_port_encap_set(link.unit, link.chip_port, encap_to_bcm(code));
    }
    return 0;
}

int bcm_dax_port_encap_set(net_device& dev, dev_priv_t& port, PortEncap mode)
{
    DAX_NOTICE(Port, "%s, encap mode: %lu.", dev.name, mode);
    const bool stacking = mode == PortEncap::Stacking;
    // A link between the chips, or a stack trunk, would lose the flag that makes it what it is.
    FAIL_IF(!is_port(dev) && stacking != is_stacking(dev), Port, "%s is not a port", dev.name);
    if (!is_local_port(dev)) {
        mark_stacking(dev, stacking);
        return 0;
    }
    if (stacking || mode == PortEncap::Ethernet) {
        bcm_dax_vlan_port_protected_stack_del_callback();
        TRY(stacking ? make_stacking_port(dev, port) : make_ethernet_port(dev, port));
        mark_stacking(dev, stacking);
        bcm_dax_port_encap_change_callback(dev, mode);
    }
    set_medium_up_again(dev, port);
    return 0;
}

int bcm_dax_port_encap_change_callback(net_device& dev, PortEncap mode)
{
    const dev_priv_t& port = *priv_of(dev);
    const bool is_ethernet = mode != PortEncap::Stacking;
    int status = 0;
    for (const Protocol protocol : per_port_protocols) {
        if (sys_acl_info[static_cast<u32>(protocol)] != 0)
            status |= bcm_lom_protocol_enable_set(protocol, dev.ifindex, is_ethernet);
    }
    status |= bcm_port_control_set(port.swi_unit, port.swi_port, port_control_ethernet, is_ethernet);
    for (const EncapChangeNode& node : m_port_encap_callback)
        node.handler(dev, mode);
    bcm_dax_vlan_port_protected_stack_add_callback();
    return status;
}

int bcm_dax_port_encap_change_register(EncapChangeHandler handler)
{
    if (node_of(handler))
        return 0;
    Owned<EncapChangeNode> node = allocate<EncapChangeNode>(Tag::EncapHandler);
    FAIL_IF(!node, Port, "malloc error.");
    node->handler = handler;
    m_port_encap_callback.push_back(*node.release());
    return 0;
}

int bcm_dax_port_encap_change_unregister(EncapChangeHandler handler)
{
    if (EncapChangeNode* const node = node_of(handler)) {
        m_port_encap_callback.remove(*node);
        destroy(*node);
    }
    return 0;
}

int bcm_dax_port_stack_support(const net_device& dev, const dev_priv_t& port, u32& supported)
{
    DAX_NOTICE(Port, "%s, unit %d port %d.", dev.name, port.swi_unit, port.swi_port);
    supported = 0;
    bcm_port_ability_t ability{};
    TRY_PORT(bcm_port_ability_local_get(port.swi_unit, port.swi_port, &ability));
    supported = (ability.encap & BCM_ABILITY_ENCAP_HIGIG2) != 0;
    DAX_NOTICE(Port, "%s, support %ld.", dev.name, supported);
    return 0;
}

} // namespace dax
