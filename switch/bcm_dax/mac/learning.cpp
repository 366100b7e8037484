// How ports learn: on or off, limits, MAC security and station moves.
#include "bcm_dax/mac/internal.h"
#include "bcm_dax/vlan/vlan.h"
#include "common/wire.h"
#include "kel/event.h"
#include "sdk/port.h"
#include "sdk/switch.h"

#include <optional>

#define TRY_NAMED(call) TRY_SDK(call, Mac, "call %s err code:%d.", #call, rv)

namespace dax {
namespace {

constexpr u32 neither_learn_nor_forward = 0;
constexpr u32 hold_for_cpu = BCM_PORT_LEARN_ADDRESS | BCM_PORT_LEARN_PENDING | BCM_PORT_LEARN_TO_CPU;

constexpr u32 learn_value_of(u32 mode)
{
    return mode == kel_enabled ? learn_and_forward : forward_only;
}

constexpr std::optional<u32> learn_value_of(MacSecurityMode mode)
{
    switch (mode) {
    case MacSecurityMode::Off:
    case MacSecurityMode::Learn: return learn_and_forward;
    case MacSecurityMode::Pending: return hold_for_cpu;
    case MacSecurityMode::Drop: return neither_learn_nor_forward;
    }
    return std::nullopt;
}

int set_control(const dev_priv_t& port, int control, u32 value)
{
    return bcm_port_control_set(port.swi_unit, port.swi_port, control, static_cast<int>(value));
}

int flush_learnt(const net_device& dev)
{
    return bcm_dax_mac_clr(MacClearKind::PortDynamic, dev.ifindex);
}

bcm_l2_learn_limit_t learn_limit(u32 scope, u32 limit)
{
    if (limit == 0)
        return {.flags = scope, .limit = BCM_L2_NO_LIMIT};
    return {.flags = scope | BCM_L2_LIMIT_DROP, .limit = static_cast<int>(limit)};
}

// `bcm_port_cml_set` refuses a requester other than the three; one would be taken as the third.
u32& cml_word(CmlWords& words, CmlRequester requester)
{
    switch (requester) {
    case CmlRequester::First: return words.first;
    case CmlRequester::MacSecurity: return words.mac_security;
    case CmlRequester::Third: break;
    }
    return words.third;
}

// Any requester can ask for a copy to the CPU; learning and forwarding need the consent of all.
u32 combined_learn_value(const dev_priv_t& port, CmlRequester requester, u32 value)
{
    CmlWords words = port.cml_words;
    cml_word(words, requester) = value;
    const u32 any = words.first | words.mac_security | words.third;
    const u32 all = words.first & words.mac_security & words.third;
    return (any & BCM_PORT_LEARN_TO_CPU) | (all & learn_and_forward);
}

int program_cml(const dev_priv_t& port, CmlRequester requester, u32 value)
{
    if (requester == CmlRequester::MacSecurity) {
        TRY(set_control(port, bcmPortControlL2Learn, value));
        return set_control(port, bcmPortControlL2Move, value);
    }
    // Each of the other two has one value that overrides the rest.
    const bool is_first = requester == CmlRequester::First;
    if (value == (is_first ? neither_learn_nor_forward : forward_only))
        return set_control(port, bcmPortControlL2Learn, value);
    if (is_first && port.cml_mode == kel_disabled)
        return set_control(port, bcmPortControlL2Learn, forward_only);
    return set_control(port, bcmPortControlL2Learn, combined_learn_value(port, requester, value));
}

void report_source(u32 event, const u8* frame, const pkt_info_t& info)
{
    const MacEntry station{.mac = load_mac(frame + frame_offset::source), .vlan = info.usVlan, .ifindex = info.apindex};
    KEL_hwEventInvoke(event, &station, sizeof(station));
}

} // namespace

int bcm_dax_port_learn_set(net_device& dev, u32 mode)
{
    // Also called for routed ports from outside the dispatch.
    if (!priv_of(dev))
        return -1;
    dev_priv_t& port = *priv_of(dev);
    if (is_local_port(dev)) {
        const u32 value = learn_value_of(mode);
        TRY_SDK(bcm_port_learn_set(port.swi_unit, port.swi_port, value), Cml, "bcm_port_learn_set failed!");
        // A port that drops moved stations goes on doing so.
        int on_move = 0;
        bcm_port_control_get(port.swi_unit, port.swi_port, bcmPortControlL2Move, &on_move);
        if (on_move != 0)
            set_control(port, bcmPortControlL2Move, value);
    }
    port.cml_mode = mode;
    FAIL_IF(mode == kel_disabled && flush_learnt(dev) != 0, Cml, "bcm_dax_mac_clr failed!");
    return 0;
}

int bcm_dax_mac_limit_set(net_device& dev, dev_priv_t& port, const MacLimitRequest& request)
{
    if (is_local_port(dev)) {
        bcm_l2_learn_limit_t limit = learn_limit(BCM_L2_LIMIT_PORT, request.limit);
        limit.port = port.swi_port;
        TRY_SDK(bcm_l2_learn_limit_set(port.swi_unit, &limit), Mac, "bcm_l2_learn_limit_set failed!");
    }
    FAIL_IF(request.limit != 0 && flush_learnt(dev) != 0, Mac, "bcm_dax_mac_clr failed!");
    port.mac.mac_limit = request.limit;
    return 0;
}

int bcm_dax_vlan_mac_limit_set(const MacLimitRequest& request)
{
    bcm_l2_learn_limit_t limit = learn_limit(BCM_L2_LIMIT_VLAN, request.limit);
    limit.vlan = static_cast<u16>(request.vlan);
    for (const int unit : units())
        TRY_SDK(bcm_l2_learn_limit_set(unit, &limit), Mac, "bcm_l2_learn_limit_set failed!");
    FAIL_IF(request.limit != 0 && bcm_dax_mac_clr(MacClearKind::VlanDynamic, 0, request.vlan) != 0, Mac,
            "bcm_dax_mac_clr failed!");
    return 0;
}

int bcm_dax_macsec_cml_set(net_device& dev, dev_priv_t& port, MacSecurityMode mode)
{
    FAIL_IF(port.mac.mac_limit != 0, Mac, "Mac Threshold has been enabled!");
    const std::optional<u32> value = learn_value_of(mode);
    FAIL_IF(!value, Mac, "valid iCml!");
    if (port.cml_mode == kel_disabled) {
        port.cml_words.mac_security = *value;
        DAX_NOTICE(Mac, "not learn return");
        return 0;
    }

    // Another member's port is programmed by its own box; the receive path here needs only its state.
    if (is_local_port(dev)) {
        TRY_NAMED(set_control(port, bcmPortControlL2Learn, *value));
        TRY_NAMED(set_control(port, bcmPortControlL2Move, *value));
    }
    TRY_NAMED(flush_learnt(dev));
    const bool secured = mode != MacSecurityMode::Off;
    port.mac.mac_sec = secured ? kel_enabled : kel_disabled;
    TRY_NAMED(bcmx_switch_control_set(bcmSwitchL2StaticMoveToCpu, secured));
    port.cml_words.mac_security = *value;
    return 0;
}

int bcm_port_cml_set(net_device& dev, u32 value, CmlRequester requester)
{
    dev_priv_t& port = *priv_of(dev);
    if (!is_local_port(dev)) {
        port.cml_words.third = value;
        return 0;
    }
    FAIL_IF(requester > CmlRequester::Third, Cml, "Error, valid para iModule!");
    if (requester == CmlRequester::MacSecurity && port.cml_mode == kel_disabled)
        return 0;
    TRY_SDK(program_cml(port, requester, value), Cml, "bcm_port_learn_set failed! iModule=%d", requester);
    cml_word(port.cml_words, requester) = value;
    return 0;
}

// kel_disabled lets stations move unreported; any other mode drops a moved station's frames and reports them.
int bcm_dax_mac_move_restrain_set(u32 mode)
{
    const bool may_move = mode == kel_disabled;
    for (const net_device& dev : all_devices()) {
        if (!is_local_port(dev))
            continue;
        const dev_priv_t& port = *priv_of(dev);
        set_control(port, bcmPortControlL2Move, may_move ? learn_value_of(port.cml_mode) : neither_learn_nor_forward);
    }
    return bcmx_switch_control_set(bcmSwitchL2MoveToCpu, !may_move);
}

int bcm_dax_mac_move_notification_set(u32 enable)
{
    return bcmx_switch_control_set(bcmSwitchL2MoveToCpu, enable == kel_enabled);
}

int bcm_dax_mac_move_event(const u8* frame, const sk_buff* skb)
{
    if (!frame || !skb)
        return -1;
    report_source(KEL_HW_EVENT_MAC_MOVE, frame, skb->pkt_info);
    return 0;
}

int bcm_dax_mac_sec_event(const u8* frame, const sk_buff* skb)
{
    if (!frame || !skb)
        return -1;
    if (const u16 vlan = skb->pkt_info.usVlan; !vlanbmp.has(vlan)) {
        DAX_WARN(Mac, "vlan %d not active", vlan);
        return -1;
    }
    report_source(KEL_HW_EVENT_MAC_SECURITY, frame, skb->pkt_info);
    return 0;
}

} // namespace dax
