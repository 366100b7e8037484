// What the switch does before KEL has asked for anything: frame size, flooding and the default rules.
#include "bcm_dax/core/core.h"
#include "bcm_dax/protocol/protocol_table.h"
#include "bcm_dax/protocol/rules.h"
#include "bcm_dax/qos/qos.h"
#include "bcm_dax/route/route.h"
#include "sdk/l2.h"
#include "sdk/port_mask.h"
#include "sdk/port_mode.h"
#include "sdk/soc.h"
#include "sdk/switch.h"

namespace dax {
namespace {

u32 m_ulL2Mtu;
s32 m_iL2DlfEnable;

constexpr int arp_request_to_cpu_control = 86;

// The control plane depends on these. What each one means is the SDK's knowledge.
constexpr ControlSetting control_plane_settings[] = {
    {84, 1}, {nd_to_cpu_control, 1}, {43, 1}, {60, 16384}, {62, 16384}, {57, 1}, {224, 1}, {61, 1},
};
constexpr ControlSetting setting_after_default_rules = {47, 1};

using P = Protocol;

// Among rules of one type and priority the oldest wins, so the order counts.
constexpr Protocol default_protocols[] = {
    P::Goose,
    P::SampledValues,
    P::RipV1,
    P::OwnSource,
    P::GroupSource,
    P::Ering,
    P::Vtpp,
    P::VtppBroadcast,
    P::Vcgp,
    P::VcgpSecond,
    P::Icmp,
    P::Snmp,
    P::Ssh,
    P::TelnetToSwitch,
    P::TelnetFromSwitch,
    P::BgpToSwitch,
    P::BgpFromSwitch,
    P::StackScra,
    P::StackScraSecond,
    P::StackIbc,
    P::Stack,
    P::BpduDiscard,
    P::LacpDiscard,
    P::LldpDiscard,
    P::LinkOamDiscard,
    P::OspfQueue,
    P::Ospfv3Queue,
    P::Ntp,
    P::NaQueue,
    P::NsQueue,
};

int _bcm_acl_rules_init()
{
    int status = 0;
    for (const Protocol protocol : default_protocols) {
        status |= cpu_queue_rule_of(protocol) ? bcm_dax_protocol_cpu_queue_set(protocol)
                                              : bcm_lom_protocol_enable_set(protocol, whole_switch, true);
    }
    return status;
}

int set_control_plane_controls()
{
    int status = 0;
    if (bcm_route_debug_arp_request_to_cpu_mode_get() == 1)
        status |= bcmx_switch_control_set(arp_request_to_cpu_control, 1);
    for (const auto [control, value] : control_plane_settings)
        status |= bcmx_switch_control_set(control, value);
    return status;
}

int block_floods(int unit, int ingress, int egress, u32 kinds, bool block)
{
    u32 flags = 0;
    TRY_SDK(bcm_port_flood_block_get(unit, ingress, egress, &flags), Sec, "Error:bcm_port_flood_block_get, rc:%d.", rv);
    flags = block ? flags | kinds : flags & ~kinds;
    TRY_SDK(bcm_port_flood_block_set(unit, ingress, egress, flags), Sec, "Error:bcm_port_flood_block_set, rc:%d.", rv);
    return 0;
}

int block_floods_to_cpu_and_back()
{
    constexpr u32 every_kind =
        BCM_PORT_FLOOD_BLOCK_BCAST | BCM_PORT_FLOOD_BLOCK_UNKNOWN_UCAST | BCM_PORT_FLOOD_BLOCK_UNKNOWN_MCAST;
    int status = 0;
    for (const int unit : units()) {
        for (const int port : PortBitmap(soc_pbmp_all(unit))) {
            status |= block_floods(unit, port, soc_cpu_port(unit), every_kind, true);
            status |= block_floods(unit, port, port, every_kind, true);
        }
    }
    return status;
}

int set_floods_to_cpu(u32 kind, u32 enable)
{
    for (const int unit : units()) {
        for (const int port : PortBitmap(soc_pbmp_all(unit)))
            TRY(block_floods(unit, port, soc_cpu_port(unit), kind, enable != kel_enabled));
    }
    return 0;
}

} // namespace

int bcm_lom_syscfg_init()
{
    DAX_NOTICE(Syscfg, "entry");
    bcm_lom_max_frame_size_set(default_frame_size);

    int status = set_control_plane_controls();
    status |= block_floods_to_cpu_and_back();
    status |= bcm_lom_dlf_forwarding_enable_set(kel_enabled);
    status |= _bcm_sec_staticmove_filter(kel_disabled);
    status |= bcm_lom_cpupro_init();
    status |= _bcm_acl_rules_init();
    bcmx_switch_control_set(setting_after_default_rules.control, setting_after_default_rules.value);
    status |= bcm_bfd_rule_set(kel_enabled);
    if (sys_info.stk_mode == 1)
        status |= bcm_dax_remote_cpu_init();

    if (status != 0) {
        DAX_BANNER("bcm_lom_syscfg_init err!");
        return -1;
    }
    return 0;
}

int bcm_lom_max_frame_size_set(u32 bytes)
{
    int status = 0;
    for (const int unit : units()) {
        for (const int port : PortBitmap(soc_pbmp_ports(unit)))
            status |= bcm_port_frame_max_set(unit, port, static_cast<int>(bytes));
    }
    m_ulL2Mtu = bytes;
    return status != 0 ? -1 : 0;
}

int bcm_lom_max_frame_size_get(u32& bytes)
{
    bytes = m_ulL2Mtu;
    return 0;
}

int bcm_lom_dlf_forwarding_enable_set(s32 enable)
{
    DAX_NOTICE(Syscfg, "entry ulEnable = %ld", enable);
    int status = 0;
    for (const int unit : units()) {
        const PortBitmap ports = soc_pbmp_ports(unit);
        const PortBitmap exits = ports - soc_pbmp_stacking(unit);
        for (const int ingress : ports) {
            for (const int egress : exits - PortBitmap::of(ingress))
                status |= block_floods(unit, ingress, egress, BCM_PORT_FLOOD_BLOCK_UNKNOWN_UCAST, enable != 1);
        }
    }
    if (status == 0)
        m_iL2DlfEnable = enable;
    return status;
}

int bcm_lom_dlf_forwarding_enable_get(s32& enable)
{
    enable = m_iL2DlfEnable;
    return 0;
}

int _bcm_sec_staticmove_filter(u32 mode)
{
    return bcmx_switch_control_set(bcmSwitchL2StaticMoveToCpu, mode == kel_enabled) != 0 ? -1 : 0;
}

int _bcm_sec_bcast_to_cpu(u32 enable)
{
    return set_floods_to_cpu(BCM_PORT_FLOOD_BLOCK_BCAST, enable);
}

int _bcm_sec_dlf_to_cpu(u32 enable)
{
    return set_floods_to_cpu(BCM_PORT_FLOOD_BLOCK_UNKNOWN_UCAST, enable);
}

int _bcm_sec_unknown_mcast_to_cpu(u32 enable)
{
    return set_floods_to_cpu(BCM_PORT_FLOOD_BLOCK_UNKNOWN_MCAST, enable);
}

} // namespace dax
