// What becomes of multicast that no entry claims. No lock: KEL sends one command at a time.
#include "bcm_dax/mcast/commcast.h"
#include "bcm_dax/mcast/internal.h"
#include "bcm_dax/protocol/protocol.h"
#include "common/text.h"
#include "sdk/switch.h"
#include "sdk/vlan.h"

namespace dax {

namespace {

// The drop requests that no forward request has taken back, whatever their VLANs. The drop rules exist while there are
// any.
u32 unkown_vlan_count;
// Beyond this, drop requests still succeed but are no longer counted.
constexpr u32 max_drop_requests = 4096;

// Remembers the last reserved mode for switch_drop_rules, which leaves the IPv6 pass setting alone
// when the drop rules come on while this is true.
bool m_resvd_unknown_mc_drop;

// These go by VLAN - 1.
std::array<u32, VlanList::last_vlan> m_iVlanMrouteNum;
using ToCpuCounts = std::array<u32, routed_port_vlan>;
// The enable requests outstanding for each VLAN, for IPv4 here and for IPv6 below. The flag in the
// chips is cleared only when the count is back at 0.
ToCpuCounts m_iVlanV4ToCpuCnt;
ToCpuCounts m_iVlanV6ToCpuCnt;

// The chip floods in both modes: it is a rule on the class that drops. Answers with the SDK's result.
int set_vlan_class(int unit, u32 vlan, bool drop)
{
    TRY(bcm_vlan_mcast_flood_set(unit, vlan, BCM_VLAN_MCAST_FLOOD_UNKNOWN));
    bcm_vlan_control_vlan_t control{};
    TRY(bcm_vlan_control_vlan_get(unit, vlan, &control));
    // The control was read first so that the VLAN's other settings survive. Forwarding does not
    // take this flag away but puts the VLAN in class 0.
    control.flags |= BCM_VLAN_WITH_MCAST_CLASS;
    control.if_class = drop ? unknown_multicast_drop_class : 0;
    return bcm_vlan_control_vlan_set(unit, vlan, control);
}

int switch_drop_rules(u32 vlan, bool drop)
{
    if (!drop || !m_resvd_unknown_mc_drop)
        FAIL_IF(bcm_dax_Ipv6_soft_reserve_multicast_pass_set(drop) != 0, Mcast,
                "bcm_dax_Ipv6_soft_reserve_multicast_pass_set error. ResvdMCflood =%d", drop);
    if (bcm_dax_unknow_multicast_drop_set(drop) != 0) {
        DAX_ERR(Mcast, "bcm_dax_unknow_multicast_drop_set error. ResvdMCflood =%d", drop);
        // Takes back the pass setting, so that a failed drop request does not leave half of the
        // rules on. A failure while switching off needs no such step, as false has been set
        // already.
        if (drop && bcm_dax_Ipv6_soft_reserve_multicast_pass_set(false) != 0)
            DAX_ERR(Mcast, "bcm_dax_Ipv6_soft_reserve_multicast_pass_set reset error. !ResvdMCflood =%d", !drop);
        return -1;
    }
    // The value is the same in both modes, as the dropping is done by the rules above and not by
    // the flood mode.
    for (const int unit : units())
        TRY_SDK(bcm_switch_control_set(unit, bcmSwitchMcastFloodDefault, BCM_VLAN_MCAST_FLOOD_UNKNOWN), Mcast,
                "SwitchMcastFloodDefault error:%d, vlanid =%d", rv, vlan);
    return 0;
}

int set_flood_mode(u32 vlan, UnknownMcastMode mode)
{
    // Goes through the public handler, so the first and last route of a VLAN also count among the
    // drop requests: forwarding takes one back, dropping adds one.
    const VlanFloodRequest request{static_cast<u16>(vlan), mode};
    TRY_SDK(bcm_lom_mcast_vlan_flood_enable(&request), Mcast, "bcm_lom_mcast_vlan_flood_enable error:%d, vlanid =%lu",
            rv, vlan);
    return 0;
}

int write_block(int unit, u32 vlan, const bcm_vlan_block_t& block)
{
    TRY_SDK(bcm_vlan_block_set(unit, vlan, &block), Mcast, "bcm_esw_vlan_block_set error:%d, vlanid =%lu", rv, vlan);
    return 0;
}

int block_all_ports(u32 vlan)
{
    for (const int unit : units()) {
        PortBitmap ports;
        for (const net_device& dev : all_devices()) {
            // Ports of the other unit are left out, since port numbers mean something only within
            // their own unit.
            if (is_local_port(dev) && priv_of(dev)->swi_unit == unit)
                ports.add(priv_of(dev)->swi_port);
        }
        TRY(write_block(unit, vlan, {.unknown_multicast = ports}));
    }
    return 0;
}

int block_input_port(const UnknownMrouteRequest& request, bool blocked)
{
    const DeviceRef dev = device_by_index(request.input_ifindex);
    FAIL_IF(!dev, Mcast, "dev null !");
    if (!is_local_port(*dev))
        return -1;
    const dev_priv_t& port = *priv_of(*dev);
    bcm_vlan_block_t block{};
    TRY_SDK(bcm_vlan_block_get(port.swi_unit, request.vlan, &block), Mcast, "bcm_vlan_block_get error:%d, vlanid =%lu",
            rv, request.vlan);
    // Starts from the block in the chip, so that ports opened for the VLAN's other routes stay
    // open.
    PortBitmap ports = block.unknown_multicast;
    block.unknown_multicast = blocked ? ports.add(port.swi_port) : ports.remove(port.swi_port);
    return write_block(port.swi_unit, request.vlan, block);
}

int change_vlan_flags(u32 vlan, u32 to_set, u32 to_clear)
{
    for (const int unit : units()) {
        bcm_vlan_control_vlan_t control{};
        TRY_SDK(bcm_vlan_control_vlan_get(unit, vlan, &control), Mcast, "bcm_vlan_control_vlan_get err :%d !", rv);
        control.flags = (control.flags | to_set) & ~to_clear;
        TRY_SDK(bcm_vlan_control_vlan_set(unit, vlan, control), Mcast, "bcm_vlan_control_vlan_set err :%d !", rv);
    }
    return 0;
}

// Several interfaces can ask for the same VLAN, so each enable sets the flag, but only a count of
// 0 clears it. From 2, one disable gives 1 and writes the flags back unchanged, and the next gives
// 0 and clears the flag. A surplus disable stays at 0 instead of wrapping round.
int count_to_cpu(u32 vlan, bool enable, u32 flag, u32& count)
{
    if (enable) {
        ++count;
        DAX_DEBUG(Mcast, "enable,cnt[%ld-1]:%d !", vlan, count);
        return change_vlan_flags(vlan, flag, 0);
    }
    count -= count != 0;
    if (count == 0)
        DAX_DEBUG(Mcast, "disable,cnt[%ld-1]:%d !", vlan, count);
    else
        DAX_DEBUG(Mcast, "not disable,cnt[%ld-1]:%d !", vlan, count);
    return change_vlan_flags(vlan, 0, count == 0 ? flag : 0);
}

int set_unknown_to_cpu(const UnknownToCpuRequest& request, u32 flag, ToCpuCounts& counts)
{
    const DeviceRef dev = device_by_index(request.ifindex);
    if (!dev)
        return -1;
    if (text_of(dev->name).starts_with("loopback"))
        return 0;
    FAIL_IF(!is_on_or_off(request.state), Mcast, "bad param !");

    // An interface of another kind has no VLANs, and that is no error here.
    VlanSet vlans{};
    internal_common_dax_vlan_id_get(*dev, vlans);
    for (const u32 bit : vlans)
        TRY(count_to_cpu(vlan_of_bit(bit), request.state == kel_enabled, flag, counts[bit]));
    return 0;
}

} // namespace

int bcm_lom_mcast_vlan_flood_enable(const VlanFloodRequest* request)
{
    FAIL_IF(!request, Mcast, "Invalid Parameter!");
    const auto [vlan, mode] = *request;
    DAX_NOTICE(Mcast, "Entry: usMVlan=%d,floodMode=%d", vlan, mode);
    const bool drop = mode == UnknownMcastMode::Drop;
    // Besides the VLAN range this catches a mode that is neither Drop nor Forward, which would
    // otherwise be taken for forwarding.
    FAIL_IF(!VlanList::is_vlan(vlan) || (!drop && mode != UnknownMcastMode::Forward), Mcast, "Invalid Parameter!");

    for (const int unit : units())
        TRY_SDK(set_vlan_class(unit, vlan, drop), Mcast, "bcm_vlan_mcast_flood_set error:%d, vlanid =%d", rv, vlan);
    // A forward request is taken off before the test below and a drop request is added after it,
    // so the rules are switched by the first drop and the last forward. For two drops and then two
    // forwards the test sees 0, 1, 1 and 0: rules on, no change, no change, rules off.
    if (!drop && unkown_vlan_count > 0)
        --unkown_vlan_count;
    if (unkown_vlan_count == 0)
        TRY(switch_drop_rules(vlan, drop));
    // Counted only once the rules are in place, so a failed first drop leaves 0 and the next one
    // tries again.
    if (drop && unkown_vlan_count < max_drop_requests)
        ++unkown_vlan_count;
    return log_exit(0);
}

int bcm_lom_mcast_reserve_enable(ReservedMcastMode mode)
{
    DAX_NOTICE(Mcast, "Entry: reserveMode =%lu", mode);
    const bool flood = mode == ReservedMcastMode::Flood;
    FAIL_IF(!flood && mode != ReservedMcastMode::Drop, Mcast, "Invalid Parameter!");
    m_resvd_unknown_mc_drop = !flood;
    bcm_dax_Ipv6_soft_reserve_multicast_pass_set(flood);
    set_switch_controls({bcmSwitchReservedMcastFlood, bcmSwitchReservedMcastFloodSecond}, flood);
    return 0;
}

int bcm_lom_mcast_flood_enable(u32 state)
{
    FAIL_IF(!is_on_or_off(state), Mcast, "Error:Invalid state:%lu!", state);
    const int mode = state == kel_enabled ? BCM_VLAN_MCAST_FLOOD_UNKNOWN : BCM_VLAN_MCAST_FLOOD_NONE;
    int status = 0;
    for (const int unit : units()) {
        bcm_switch_control_set(unit, bcmSwitchReservedMcastFlood, state == kel_disabled);
        for (const u32 vlan : all_vlan_ids)
            bcm_vlan_mcast_flood_set(unit, vlan, mode);
        status = bcm_switch_control_set(unit, bcmSwitchMcastFloodDefault, mode);
        if (status < 0)
            DAX_ERR(Mcast, "bcm_switch_control_set error:%d!", status);
    }
    return status < 0 ? -1 : 0;
}

// While a VLAN has routes, its unknown multicast is forwarded, but only to their input ports.
int bcm_lom_mcast_unknow_mroute_add(const UnknownMrouteRequest& request)
{
    const u32 vlan = request.vlan;
    FAIL_IF(!VlanList::is_vlan(vlan), Mcast, "Invalid Parameter!");
    u32& routes = m_iVlanMrouteNum[vlan - 1];
    if (routes == 0) {
        DAX_DEBUG(Mcast, "ulVlanx:%lu first mroute", vlan);
        // Blocking comes before forwarding, or unknown multicast could flood to all ports of the
        // VLAN for a moment. If either step fails, the count is still 0 and the next route starts
        // again from here.
        TRY(block_all_ports(vlan));
        TRY(set_flood_mode(vlan, UnknownMcastMode::Forward));
    }
    ++routes;
    DAX_DEBUG(Mcast, "ulVlanx:%lu. mroute num:%lu.", vlan, routes);
    return block_input_port(request, false);
}

int bcm_lom_mcast_unknow_mroute_del(const UnknownMrouteRequest& request)
{
    const u32 vlan = request.vlan;
    FAIL_IF(!VlanList::is_vlan(vlan), Mcast, "Invalid Parameter!");
    u32& routes = m_iVlanMrouteNum[vlan - 1];
    if (routes == 0) {
        DAX_DEBUG(Mcast, "no need to del.");
        return 0;
    }
    // Other routes remain, so the VLAN keeps forwarding and only this input port is closed.
    if (--routes > 0)
        return block_input_port(request, true);

    DAX_DEBUG(Mcast, "ulVlanx:%lu last mroute", vlan);
    // The reverse of the first route: dropping is on before the empty block opens all ports again.
    TRY(set_flood_mode(vlan, UnknownMcastMode::Drop));
    for (const int unit : units())
        TRY(write_block(unit, vlan, {}));
    return 0;
}

int bcm_lom_ipmc_ipv4_unknown_tocpu_enable(const UnknownToCpuRequest& request)
{
    // Counted apart from IPv6, as the two flags are independent: turning one family off leaves the
    // other alone.
    return set_unknown_to_cpu(request, BCM_VLAN_UNKNOWN_IPV4_MCAST_TO_CPU, m_iVlanV4ToCpuCnt);
}

int bcm_lom_ipmc_ipv6_unknown_tocpu_enable(const UnknownToCpuRequest& request)
{
    return set_unknown_to_cpu(request, BCM_VLAN_UNKNOWN_IPV6_MCAST_TO_CPU, m_iVlanV6ToCpuCnt);
}

} // namespace dax
