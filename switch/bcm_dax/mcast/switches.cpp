// The multicast start-up, and the switches of snooping and of the IP-multicast engine.
#include "bcm_dax/mcast/group_id.h"
#include "bcm_dax/mcast/internal.h"
#include "sdk/soc.h"
#include "sdk/switch.h"

namespace dax {

namespace {

// These numbers go to bcm_switch_control_set as they are, so they must match the SDK in use.
constexpr int bcmSwitchIgmpSnooping = 92;
constexpr int bcmSwitchIgmpSnoopingLayer2 = 93;
constexpr int bcmSwitchIgmpSnoopingSecond = 215;
constexpr int bcmSwitchMldSnooping = 96;
constexpr int bcmSwitchMldSnoopingSecond = 97;
constexpr int bcmSwitchSetAtMcastStart = 364; // its meaning is not known

// The port controls of the query and report filters, by PortFilterRequest::flag.
using FilterControls = std::array<int, 2>;
// The flag is the index: for IGMP, flag 0 selects control 107 and flag 1 selects 104.
constexpr FilterControls igmp_filters = {107, 104};
constexpr FilterControls mld_filters = {116, 113};

// Set only after every step of the start-up has succeeded, so a call after a failure tries again.
bool m_bMcastInited;

// The two users of the IP-multicast engine, which runs while either needs it.
bool m_pim_status;
bool m_vlan_copy_status;

// Answers with the OR of the SDK's results that count.
int init_unit(int unit)
{
    const ChipFamily family = bcm_dax_switch_name_cmp();
    // The results of these controls are dropped, so a chip that refuses one of them still comes
    // up.
    for (const int control : {bcmSwitchReservedMcastFlood, bcmSwitchReservedMcastFloodSecond, bcmSwitchVlanCopy})
        bcm_switch_control_set(unit, control, 1);
    if (family == ChipFamily::Bcm56860)
        sh_process_command(unit, "m MC_CONTROL_4 IPMC_TTL_ZERO_ONE_ADD_L3_BITMAP=1");

    // The engine starts switched off, in line with both status flags being false; the first user
    // to be enabled turns it on.
    int status = bcm_ipmc_enable(unit, 0);
    if (family == ChipFamily::Bcm56334 || family == ChipFamily::Bcm56860)
        status |= bcm_switch_control_set(unit, bcmSwitchSetAtMcastStart, 1);
    return status;
}

} // namespace

int bcm_lom_mcast_init()
{
    if (m_bMcastInited)
        return 0;
    m_semMcast = sal_sem_create("bcm_mcast_sem", sal_sem_binary, 1);
    FAIL_IF(!m_semMcast, Mcast, "Create m_semMcast failed!");
    m_semMrt = sal_sem_create("bcm_mrt_sem", sal_sem_binary, 1);
    FAIL_IF(!m_semMrt, Mcast, "Create m_semMrt failed!");
    m_semVlancopy = sal_sem_create("bcm_vlancopy_sem", sal_sem_binary, 1);
    FAIL_IF(!m_semVlancopy, Mcast, "Create m_semVlancopy failed!");
    gid_free_bmp.add_atomically(0);

    // The semaphores are created first, so a failure there leaves the units untouched.
    const int status = on_all_units(init_unit);
    FAIL_IF(status != 0, Mcast, "Error:%d!", status);
    m_bMcastInited = true;
    return 0;
}

// Results are ignored, so one unit or control that fails does not keep the others from being set,
// and the callers answer 0 all the same.
void set_switch_controls(std::initializer_list<int> controls, bool on)
{
    for (const int unit : units()) {
        for (const int control : controls)
            bcm_switch_control_set(unit, control, on);
    }
}

int bcm_lom_igmp_enable(u32 state, IgmpVariant variant)
{
    FAIL_IF(!is_on_or_off(state), Mcast, "Error:Invalid Param.");
    set_switch_controls({bcmSwitchIgmpSnooping, bcmSwitchIgmpSnoopingSecond}, state == kel_enabled);
    // Any other variant leaves the layer-2 control as it is, both when switching on and when
    // switching off.
    if (variant == IgmpVariant::Layer2)
        set_switch_controls({bcmSwitchIgmpSnoopingLayer2}, state == kel_enabled);
    return 0;
}

int bcm_lom_mld_enable(u32 state)
{
    FAIL_IF(!is_on_or_off(state), Mcast, "Error:Invalid Param.");
    set_switch_controls({bcmSwitchMldSnooping, bcmSwitchMldSnoopingSecond}, state == kel_enabled);
    return 0;
}

int bcm_lom_igmp_mld_port_query_report_set(const net_device& dev, const PortFilterRequest* request)
{
    FAIL_IF(!request, Mcast, "input param is null.");
    // An interface that is not a local port has no unit and port to write to, and is answered as
    // done.
    if (!is_local_port(dev))
        return 0;
    const auto [flag, protocol, filter] = *request;
    FAIL_IF(protocol != SnoopingProtocol::Igmp && protocol != SnoopingProtocol::Mld, Mcast,
            "filter is invalid, flag is %lu,protocol is %lu, filer is %d.", flag, protocol, filter);

    const FilterControls& controls = protocol == SnoopingProtocol::Igmp ? igmp_filters : mld_filters;
    // The bound keeps the flag within the two-element array. An MLD request with flag 1 writes the
    // filter value to port control 113.
    if (flag < controls.size())
        bcm_switch_control_port_set(priv_of(dev)->swi_unit, priv_of(dev)->swi_port, controls[flag], filter);
    DAX_NOTICE(Mcast, "Set filter is successful.");
    return 0;
}

bool ip_multicast_in_use()
{
    return m_pim_status || m_vlan_copy_status;
}

int bcm_lom_mcast_l3_enable_set(u32 state)
{
    const bool on = state == kel_enabled;
    // While VLAN copy is on, a switch-off only clears the PIM status. The engine then stops when
    // VLAN copy is switched off, since that finds no other user.
    if (!on && m_vlan_copy_status)
        DAX_DEBUG(Mcast, "vlan-copy is enbale");
    else
        TRY_CALL(bcmx_ipmc_enable(on), Mcast);
    // Reached only if the engine call succeeded or was not needed, so after an error the old
    // status stands.
    m_pim_status = on;
    return 0;
}

int bcm_lom_igmpl2_vlan_copy_enable(u32 state)
{
    FAIL_IF(!is_on_or_off(state), Mcast, "Invalid state:%lu!", state);
    // Recorded before the units are touched, so ip_multicast_in_use reports the requested state
    // even if a unit fails below.
    m_vlan_copy_status = state == kel_enabled;
    if (!m_vlan_copy_status && m_pim_status) {
        DAX_NOTICE(Mcast, "PIM is enable");
        return 0;
    }
    int status = 0;
    for (const int unit : units()) {
        // A failing unit is logged and the loop goes on, so the remaining units still get the new
        // state and the caller gets -1.
        if (const int rc = bcm_ipmc_enable(unit, m_vlan_copy_status); rc < 0) {
            DAX_ERR(Mcast, "bcm_ipmc_enable error! rc=%d", rc);
            status = -1;
        }
    }
    return log_exit(status);
}

// Writes only the control that init_unit has already set to 1. Neither the engine nor
// m_vlan_copy_status changes, so this is independent of bcm_lom_igmpl2_vlan_copy_enable.
int bcm_lom_igmpl2_port_vlan_copy_enable(u32 state)
{
    FAIL_IF(!is_on_or_off(state), Mcast, "Invalid state:%lu!", state);
    set_switch_controls({bcmSwitchVlanCopy}, state == kel_enabled);
    return 0;
}

} // namespace dax
