// Turns a host rule's actions, and the colour actions of its policer, into field-processor actions.
#include "bcm_dax/acl/engine.h"
#include "bcm_dax/qos/qos.h"
#include "bcm_dax/workaround/workaround.h"
#include "common/device.h"

namespace dax {
namespace {

using namespace acl_action;

// Frames can be sent only to something that has a module id and a chip port.
const dev_priv_t* target_port(const net_device* dev)
{
    return dev && has_priv(*dev) && !is_group(*dev) ? priv_of(*dev) : nullptr;
}

int _bcm_acl_act_redirect(Translation& t, u32 /*action*/)
{
    const DeviceRef dev = device_by_index(t.rule.action.redirect_ifindex);
    const dev_priv_t* const port = target_port(dev.get());
    FAIL_IF(!port, Acl, "redirect port get null.");
    t.fp.redirect_to(port->swi_modid, port->swi_port);
    return 0;
}

int _bcm_acl_act_mirror(Translation& t, u32 /*action*/)
{
    const dev_priv_t* const port = target_port(bcm_lom_mirror_monitor_port_get(t.rule.action.mirror_group));
    FAIL_IF(!port, Acl, "monitor port get null.");
    t.fp.stAction.mirror_modid = port->swi_modid;
    t.fp.stAction.mirror_gport = gport_of(*port);
    return 0;
}

// `Words` is the record that holds the flags and their values.
template<typename Words>
struct ActionRow {
    u32 flag;
    const char* name;
    FpAction action;
    u32 Words::*source;
    u32 FpActions::*target;
    int (*action_set)(Translation& t, u32 action);
};

using A = FpAction;
using H = AclActions;
using C = AclColourActions;
using F = FpActions;

constexpr ActionRow<AclActions> action_map[] = {
    {NO_DROP, "NO_DROP", A::DropCancel},
    {SET_COS, "SET_COS", A::PrioPktNew, &H::cos, &F::PrioPktNew},
    {SET_DSCP, "SET_DSCP", A::DscpNew, &H::dscp, &F::DscpNew},
    {SET_VLAN, "SET_VLAN", A::OuterVlanNew, &H::outer_vlan, &F::OuterVlanNew},
    {COPY_TO_MIRROR, "COPY_TO_MIRROR", A::MirrorIngress, nullptr, nullptr, _bcm_acl_act_mirror},
    {REDIRECT_TO, "REDIRECT_TO", A::RedirectPort, nullptr, nullptr, _bcm_acl_act_redirect},
    {DROP, "DROP", A::Drop},
    {STATISTIC, "STATISTIC", A::UpdateCounter},
    {ADD_VLAN, "ADD_VLAN", A::OuterVlanAdd, &H::added_vlan, &F::OuterVlanAdd},
    {SET_INNER_VLAN, "SET_INNER_VLAN", A::InnerVlanNew, &H::inner_vlan, &F::InnerVlanNew},
    {SET_LOCALPRIO, "SET_LOCALPRIO", A::PrioIntNew, &H::local_priority, &F::PrioIntNew},
    {CAR, "CAR", A::Meter, nullptr, nullptr, _bcm_acl_act_police},
    {CAR_HIERARCHY, "CAR_HIERARCHY", A::MeterLinking, nullptr, nullptr, _bcm_acl_act_police},
    {DISABLE_URPF, "DISABLE URPF", A::DoNotCheckUrpf},
    {SET_NEXTHOP, "SET_NEXTHOP", A::L3Switch, &H::next_hop, &F::L3Switch},
    {DNCP_TO_CPU, "DNCP_TO_CPU", A::CopyToCpuCancel},
    {DNL_SMAC, "DNL_SMAC", A::DoNotLearn},
    {COPY_TO_CPU, "COPY_TO_CPU", A::CopyToCpu},
    {CPU_COSQ, "CPU_COSQ", A::CosQCpuNew, &H::cos, &F::CosQCpuNew},
    {DNC_VLAN, "DNC_VLAN", A::DoNotCheckVlan},
    {DNSW_CPU, "DNSW_CPU", A::SwitchToCpuCancel},
};

constexpr ActionRow<AclColourActions> action_map_g[] = {
    {C::drop, "GREEN_DROP", A::GpDrop},
    {C::set_dscp, "GREEN_SET_DSCP", A::GpDscpNew, &C::dscp, &F::GpDscpNew},
    {C::set_local_priority, "GREEN_SET_LOCALPRIO", A::GpPrioIntNew, &C::local_priority, &F::GpPrioIntNew},
    {C::set_cos, "GREEN_SET_COS", A::GpPrioPktNew, &C::cos, &F::GpPrioPktNew},
    {C::set_colour, "GREEN_SET_COLOR", A::GpDropPrecedence, &C::colour, &F::GpDropPrecedence},
};

constexpr ActionRow<AclColourActions> action_map_y[] = {
    {C::drop, "YELLOW_DROP", A::YpDrop},
    {C::set_dscp, "YELLOW_SET_DSCP", A::YpDscpNew, &C::dscp, &F::YpDscpNew},
    {C::set_local_priority, "YELLOW_SET_LOCALPRIO", A::YpPrioIntNew, &C::local_priority, &F::YpPrioIntNew},
    {C::set_cos, "YELLOW_SET_COS", A::YpPrioPktNew, &C::cos, &F::YpPrioPktNew},
    {C::set_colour, "YELLOW_SET_COLOR", A::YpDropPrecedence, &C::colour, &F::YpDropPrecedence},
};

constexpr ActionRow<AclColourActions> action_map_r[] = {
    {C::drop, "RED_DROP", A::RpDrop},
    {C::set_dscp, "RED_SET_DSCP", A::RpDscpNew, &C::dscp, &F::RpDscpNew},
    {C::set_local_priority, "RED_SET_LOCALPRIO", A::RpPrioIntNew, &C::local_priority, &F::RpPrioIntNew},
    {C::set_cos, "RED_SET_COS", A::RpPrioPktNew, &C::cos, &F::RpPrioPktNew},
    {C::set_colour, "RED_SET_COLOR", A::RpDropPrecedence, &C::colour, &F::RpDropPrecedence},
};

template<typename Words, size_t Rows>
int _bcm_acl_act_set(Translation& t, const Words& words, const ActionRow<Words> (&map)[Rows])
{
    DAX_DEBUG(Acl, "entry, action flag:0x%08lx.", words.flags);
    for (const u32 bit : BitSet<32>{words.flags}) {
        const u32 flag = 1U << bit;
        const auto* const row =
            std::find_if(std::begin(map), std::end(map), [&](const auto& each) { return each.flag == flag; });
        FAIL_IF(row == std::end(map), Acl, "err, unrecognized action flag: 0x%08X.", flag);
        DAX_DEBUG(Acl, "action: %s.", row->name);
        if (row->action_set) {
            TRY_STEP(row->action_set(t, flag), Acl, "act_map->action_set(ace)");
        } else if (row->source) {
            u32& parameter = t.fp.stAction.*row->target;
            parameter = words.*row->source;
            DAX_DEBUG(Acl, "action arg value:%d, offset:%lu.", parameter, offset_in(t.fp.stAction, parameter));
        }
        t.fp.with(row->action);
    }
    return 0;
}

// At ingress every frame leaves the meter marked with a colour: its own, unless the policer names another.
AclColourActions with_marking(AclColourActions actions, u32 own_colour, FpStage stage)
{
    if (stage == FpStage::Ingress && actions.colour == 0) {
        actions.colour = own_colour;
        actions.flags |= AclColourActions::set_colour;
    }
    return actions;
}

int set_colour_actions(Translation& t, const AclPolicerCfg& config)
{
    TRY_STEP(_bcm_acl_act_set(t, with_marking(config.green, BCM_FIELD_COLOR_GREEN, t.fp.stage), action_map_g), Acl,
             "_bcm_acl_act_set(ace, action_map_g)");
    TRY_STEP(_bcm_acl_act_set(t, with_marking(config.yellow, BCM_FIELD_COLOR_YELLOW, t.fp.stage), action_map_y), Acl,
             "_bcm_acl_act_set(ace, action_map_y)");
    TRY_STEP(_bcm_acl_act_set(t, with_marking(config.red, BCM_FIELD_COLOR_RED, t.fp.stage), action_map_r), Acl,
             "_bcm_acl_act_set(ace, action_map_r)");
    return 0;
}

} // namespace

int _bcm_acl_action_set(Translation& t)
{
    AclActions& action = t.rule.action;
    // The chip would still switch a dropped frame to the CPU.
    if (t.fp.stage == FpStage::Ingress && action.has_any(DROP) && !action.has_any(COPY_TO_CPU | DNCP_TO_CPU))
        action.flags |= DNSW_CPU;
    wa_mac_russia_acl_set(t.ace.tmplt, action);

    TRY_STEP(_bcm_acl_act_set(t, action, action_map), Acl, "_bcm_acl_act_set(ace, action_map)");
    if (!action.has_any(CAR))
        return 0;
    const u32 last_policer = action.has_any(CAR_HIERARCHY) ? action.hierarchical_policer_id : action.policer_id;
    const AclPolicerCfg* const config = policer_config_of(last_policer);
    FAIL_IF(!config, Acl, " policer be null!!!");
    return set_colour_actions(t, *config);
}

} // namespace dax
