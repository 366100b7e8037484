// Private VLANs: a port is forced into its VLAN, and the secondary VLAN shares the primary one's addresses.
#include "bcm_dax/mac/mac.h"
#include "bcm_dax/vlan/internal.h"
#include "common/undo.h"
#include "sdk/switch.h"
#include "sdk/vlan.h"
#include "sdk/vlan_classify.h"

namespace dax {

namespace {

// Switches shared VLAN learning. What the SDK makes of its values 1 and -1 is not known.
constexpr int shared_learning_control = 285;

// The local ports whose `pvlan_enable` is kel_enabled.
u32 pvlan_en_cnt;

int force_vlan(const dev_priv_t& port, u32 vlan, u32 flags)
{
    return bcm_port_force_vlan_set(port.swi_unit, port.swi_port, vlan, keep_priority, flags);
}

int bind_port(net_device& dev, dev_priv_t& port, const PrivateVlanRequest& request)
{
    if (request.pvid == PrivateVlanPvid::KeepOnEnable)
        return force_vlan(port, port.vlan.pvid, BCM_PORT_FORCE_KEPT_PVID);
    const u32 pvid =
        request.mode == PrivateVlanMode::Primary ? request.vlans.primary : static_cast<u16>(request.vlans.secondary);
    TRY(bcm_dax_pvid_set(dev, port, pvid));
    return force_vlan(port, pvid, BCM_PORT_FORCE_NEW_PVID);
}

int release_port(net_device& dev, dev_priv_t& port, const PrivateVlanRequest& request)
{
    const u32 old_pvid = port.vlan.pvid;
    if (request.pvid == PrivateVlanPvid::ResetOnDisable)
        TRY(bcm_dax_pvid_set(dev, port, default_vlan));
    return force_vlan(port, old_pvid, BCM_PORT_FORCE_OFF);
}

int change_forcing(net_device& dev, dev_priv_t& port, const PrivateVlanRequest& request, bool enable)
{
    if (enable)
        TRY_SDK(bind_port(dev, port, request), Vlan, "Error, set pvlan enable failed!");
    else
        TRY_SDK(release_port(dev, port, request), Vlan, "Error, set pvlan disable failed!");
    return 0;
}

int leave_secondary_vlan(const dev_priv_t& port, u32 vlan)
{
    TRY_SDK(bcm_vlan_port_remove(port.swi_unit, vlan, PortBitmap::of(port.swi_port)), Vlan,
            "vlan %ld del port failed, return:%d", vlan, rv);
    FAIL_IF(bcm_dax_vlan_member_change_callback(port.swi_unit, vlan, port.swi_port, false) != 0, Vlan,
            "bcm_dax_vlan_member_change_callback fail %ld %d", vlan, port.swi_port);
    return 0;
}

// What was learnt under the old way of learning is of no more use.
int set_shared_learning(const dev_priv_t& port, bool enable, Range<int> on_units)
{
    int old_value = 0;
    TRY_SDK(bcm_switch_control_port_get(port.swi_unit, port.swi_port, shared_learning_control, &old_value), Vlan,
            "Error, bcm_switch_control_port_get() failed!");
    int value = enable && old_value == 0 ? 1 : -1;
    if (pvlan_en_cnt == 0)
        value = 0;
    for (const int unit : on_units)
        TRY_SDK(bcm_switch_control_port_set(unit, port.swi_port, shared_learning_control, value), Vlan,
                "Error, set svl disable failed!");
    TRY_SDK(bcm_dax_mac_clr(MacClearKind::AllDynamic, 0), Vlan, "Error, bcm_lom_all_mac_del() failed!");
    return 0;
}

// The secondary VLAN's control record on a unit, as it is to be with or without the association.
int prepare_association(int unit, const PrivateVlanPair& vlans, bool associated, bcm_vlan_control_vlan_t& control)
{
    TRY_SDK(bcm_vlan_control_vlan_get(unit, static_cast<u16>(vlans.secondary), &control), Vlan,
            "Error, secondary vlan: %lu, get vlan association failed!", vlans.secondary);
    control.forwarding_vlan = static_cast<u16>(associated ? vlans.primary : vlans.secondary);
    return 0;
}

int associate_on_unit(int unit, const PrivateVlanPair& vlans, bool associated)
{
    bcm_vlan_control_vlan_t control{};
    TRY(prepare_association(unit, vlans, associated, control));
    TRY_SDK(bcm_vlan_control_vlan_set(unit, static_cast<u16>(vlans.secondary), control), Vlan,
            "Error, unit=%d secondary vlan: %lu, set vlan association failed", unit, vlans.secondary);
    return 0;
}

int associate_on_all_units(const PrivateVlanPair& vlans, bool associated)
{
    bcm_vlan_control_vlan_t control{};
    TRY(prepare_association(0, vlans, associated, control));
    for (const int unit : units()) {
        const bool failed = bcm_vlan_control_vlan_set(unit, static_cast<u16>(vlans.secondary), control) < 0;
        FAIL_IF(failed && associated, Vlan, "Error, secondary vlan: %lu, set vlan association failed, unit=%d",
                vlans.secondary, unit);
        FAIL_IF(failed, Vlan, "Error, secondary vlan: %lu, delete vlan association failed, unit=%d", vlans.secondary,
                unit);
    }
    return 0;
}

int report_no_change()
{
    DAX_NOTICE(Vlan, "ulVal is not change");
    return 0;
}

// `program` runs for a local port only, and sees the count as it will be if it succeeds.
template<typename Program>
int change_state(const net_device& dev, dev_priv_t& port, u32 state, Program program)
{
    if (state == port.vlan.pvlan_enable)
        return report_no_change();
    if (is_local_port(dev)) {
        Undo restore_count([old_count = pvlan_en_cnt] { pvlan_en_cnt = old_count; });
        if (state == kel_enabled)
            ++pvlan_en_cnt;
        else if (port.vlan.pvlan_enable == kel_enabled)
            --pvlan_en_cnt;
        TRY(program(state == kel_enabled));
        restore_count.cancel();
    }
    port.vlan.pvlan_enable = state;
    return 0;
}

} // namespace

int bcm_dax_pvlan_vlan_port_set(net_device& dev, dev_priv_t& port, const PrivateVlanRequest* request, u32 state)
{
    if (!request)
        return report_no_change();
    return change_state(dev, port, state, [&](bool enable) {
        if (request->mode == PrivateVlanMode::LeaveSecondary)
            TRY(leave_secondary_vlan(port, static_cast<u16>(request->vlans.secondary)));
        TRY(change_forcing(dev, port, *request, enable));
        TRY(set_shared_learning(port, enable, {port.swi_unit, port.swi_unit + 1}));
        return request->vlans.secondary != 0 ? associate_on_unit(port.swi_unit, request->vlans, enable) : 0;
    });
}

int bcm_dax_pvlan_enable(net_device& dev, u32 state)
{
    // Called from outside the dispatch, so it looks for the record itself.
    dev_priv_t* const record = priv_of(dev);
    if (!record)
        return -1;
    dev_priv_t& port = *record;
    return change_state(dev, port, state, [&](bool enable) {
        TRY(change_forcing(dev, port, {.pvid = PrivateVlanPvid::KeepOnEnable}, enable));
        return set_shared_learning(port, enable, units());
    });
}

int bcm_dax_pvlan_vlan_association_set(const PrivateVlanPair& vlans)
{
    return associate_on_all_units(vlans, true);
}

int bcm_dax_pvlan_vlan_association_del(const PrivateVlanPair& vlans)
{
    return associate_on_all_units(vlans, false);
}

} // namespace dax
