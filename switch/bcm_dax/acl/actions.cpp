// Programs the actions of a new entry.
#include "bcm_dax/acl/engine.h"

namespace dax {
namespace {

using A = FpAction;
using Sdk = bcm_field_action_t;
using F = FpActions;

struct FpActionRow {
    FpAction action;
    const char* name;
    Sdk sdk;
    u32 F::*first = &F::mirror_module_word;
    u32 F::*second = &F::mirror_module_word;
};

constexpr FpActionRow fp_action_map[] = {
    {A::PrioPktNew, "PrioPktNew", Sdk::PrioPktNew, &F::PrioPktNew},
    {A::PrioIntNew, "PrioIntNew", Sdk::PrioIntNew, &F::PrioIntNew},
    {A::DscpNew, "DscpNew", Sdk::DscpNew, &F::DscpNew},
    {A::L3Switch, "L3Switch", Sdk::L3Switch, &F::L3Switch},
    {A::CopyToCpu, "CopyToCpu", Sdk::CopyToCpu},
    {A::CopyToCpuCancel, "CopyToCpuCancel", Sdk::CopyToCpuCancel},
    {A::SwitchToCpuCancel, "SwitchToCpuCancel", Sdk::SwitchToCpuCancel},
    {A::YpSwitchToCpuCancel, "YpSwitchToCpuCancel", Sdk::YpSwitchToCpuCancel},
    {A::RpSwitchToCpuCancel, "RpSwitchToCpuCancel", Sdk::RpSwitchToCpuCancel},
    {A::Drop, "Drop", Sdk::Drop},
    {A::DropCancel, "DropCancel", Sdk::DropCancel},
    {A::MirrorIngress, "MirrorIngress", Sdk::MirrorIngress, &F::mirror_module_word, &F::mirror_gport},
    {A::OuterVlanNew, "OuterVlanNew", Sdk::OuterVlanNew, &F::OuterVlanNew},
    {A::OuterVlanAdd, "OuterVlanAdd", Sdk::OuterVlanAdd, &F::OuterVlanAdd},
    {A::InnerVlanNew, "InnerVlanNew", Sdk::InnerVlanNew, &F::InnerVlanNew},
    {A::DoNotLearn, "DoNotLearn", Sdk::DoNotLearn},
    {A::CosQCpuNew, "CosQCpuNew", Sdk::CosQCpuNew, &F::CosQCpuNew},
    {A::ClassDestSet, "ClassDestSet", Sdk::ClassDestSet, &F::ClassDestSet},
    {A::EgressMask, "EgressMask", Sdk::EgressMask},
    {A::RedirectPort, "RedirectPort", Sdk::RedirectPort, &F::redirect_modid, &F::redirect_port},
    {A::RedirectPbmp, "RedirectPbmp", Sdk::RedirectPbmp},
    {A::DoNotCheckVlan, "DoNotCheckVlan", Sdk::DoNotCheckVlan},
    {A::Meter, "Meter", Sdk::None},
    {A::MeterLinking, "MeterLinking", Sdk::None},
    {A::DoNotCheckUrpf, "DoNotCheckUrpf", Sdk::DoNotCheckUrpf},
    {A::OamTx, "OamTx", Sdk::OamTx, &F::OamTx},
    {A::OamUpMep, "OamUpMep", Sdk::OamUpMep, &F::OamUpMep},
    {A::OamDmEnable, "OamDmEnable", Sdk::OamDmEnable, &F::OamDmEnable},
    {A::OamLmEnable, "OamLmEnable", Sdk::OamLmEnable, &F::OamLmEnable},
    {A::OamLmepEnable, "OamLmepEnable", Sdk::OamLmepEnable, &F::OamLmepEnable},
    {A::OamLmepMdl, "OamLmepMdl", Sdk::OamLmepMdl, &F::OamLmepMdl},
    {A::OamLmBasePtr, "OamLmBasePtr", Sdk::OamLmBasePtr, &F::OamLmBasePtr},
    {A::OamServicePriMappingPtr, "OamServicePriMappingPtr", Sdk::OamServicePriMappingPtr, &F::OamServicePriMappingPtr},
    {A::GpPrioPktNew, "GpPrioPktNew", Sdk::GpPrioPktNew, &F::GpPrioPktNew},
    {A::GpPrioIntNew, "GpPrioIntNew", Sdk::GpPrioIntNew, &F::GpPrioIntNew},
    {A::GpDscpNew, "GpDscpNew", Sdk::GpDscpNew, &F::GpDscpNew},
    {A::GpDropPrecedence, "GpDropPrecedence", Sdk::GpDropPrecedence, &F::GpDropPrecedence},
    {A::GpCopyToCpu, "GpCopyToCpu", Sdk::GpCopyToCpu},
    {A::GpDrop, "GpDrop", Sdk::GpDrop},
    {A::YpPrioPktNew, "YpPrioPktNew", Sdk::YpPrioPktNew, &F::YpPrioPktNew},
    {A::YpPrioIntNew, "YpPrioIntNew", Sdk::YpPrioIntNew, &F::YpPrioIntNew},
    {A::YpDscpNew, "YpDscpNew", Sdk::YpDscpNew, &F::YpDscpNew},
    {A::YpDropPrecedence, "YpDropPrecedence", Sdk::YpDropPrecedence, &F::YpDropPrecedence},
    {A::YpDrop, "YpDrop", Sdk::YpDrop},
    {A::RpPrioPktNew, "RpPrioPktNew", Sdk::RpPrioPktNew, &F::RpPrioPktNew},
    {A::RpPrioIntNew, "RpPrioIntNew", Sdk::RpPrioIntNew, &F::RpPrioIntNew},
    {A::RpDscpNew, "RpDscpNew", Sdk::RpDscpNew, &F::RpDscpNew},
    {A::RpDropPrecedence, "RpDropPrecedence", Sdk::RpDropPrecedence, &F::RpDropPrecedence},
    {A::RpDrop, "RpDrop", Sdk::RpDrop},
    {A::UpdateCounter, "Update Counter", Sdk::None},
    {A::DstMacNew, "DstMacNew", Sdk::DstMacNew},
    {A::SrcMacNew, "SrcMacNew", Sdk::SrcMacNew},
};

// The egress stage has actions of its own for the packet priority.
Sdk sdk_action_of(const FpActionRow& row, FpStage stage)
{
    if (stage != FpStage::Egress)
        return row.sdk;
    switch (row.action) {
    case A::PrioPktNew: return Sdk::EgressPrioPktNew;
    case A::GpPrioPktNew: return Sdk::GpEgressPrioPktNew;
    case A::YpPrioPktNew: return Sdk::YpEgressPrioPktNew;
    case A::RpPrioPktNew: return Sdk::RpEgressPrioPktNew;
    default: return row.sdk;
    }
}

int add_ports(const AceNode& ace, const FpActionRow& row, const PortBitmap& ports)
{
    DAX_DEBUG(Fp, "Action: %s, Port Bitmap:%s.", row.name, hex_text(ports).data());
    TRY_FIELD(on_units([&](int unit) { return bcm_field_action_ports_add(unit, ace.entry_id, row.sdk, ports); }));
    return 0;
}

int add_mac(const AceNode& ace, const FpActionRow& row, const MacAddress& mac)
{
    DAX_DEBUG(Fp, "Action: %s, New MAC: <%.2x:%.2x:%.2x:%.2x:%.2x:%.2x>.", row.name, MAC_BYTES(mac));
    TRY_FIELD(on_units([&](int unit) { return bcm_field_action_mac_add(unit, ace.entry_id, row.sdk, mac.data()); }));
    return 0;
}

int add_counter(AceNode& ace, const FpActionRow& row, fp_rule_param_t& fp)
{
    DAX_DEBUG(Fp, "Action: %s.", row.name);
    TRY_STEP(_bcm_fp_stat_create(ace, fp), Fp, "_bcm_fp_stat_create(ace)");
    return 0;
}

int add_meter(AceNode& ace, const FpActionRow& row, fp_rule_param_t& fp, u32 level)
{
    DAX_DEBUG(Fp, "Action: %s, bcm_policer id:%d bcm_hiepolicer id:%d.", row.name, ace.meter[first_level].bcm_pol,
              ace.meter[second_level].bcm_pol);
    TRY_STEP(_bcm_fp_police_create(ace, fp, level), Fp, "_bcm_fp_police_create(ace, eFpActionFlag)");
    return 0;
}

int add_plain(const AceNode& ace, FpStage stage, const FpActionRow& row, const FpActions& parameters)
{
    const u32& first = parameters.*row.first;
    const u32& second = parameters.*row.second;
    DAX_DEBUG(Fp, "Action: %s, Offset0:%ld, Offset1:%ld, Param0: %ld, Param1:%ld.", row.name,
              offset_in(parameters, first), offset_in(parameters, second), first, second);
    const Sdk action = sdk_action_of(row, stage);
    TRY_STEP(on_units([&](int unit) { return bcm_field_action_add(unit, ace.entry_id, action, first, second); }), Fp,
             "bcm_field_action_add (unit, iEntry, pstActionMap->action[stage], ulParam0, ulParam1)");
    return 0;
}

int add_action(AceNode& ace, FpStage stage, const FpActionRow& row, fp_rule_param_t& fp)
{
    switch (row.action) {
    case A::EgressMask: return add_ports(ace, row, fp.stAction.EgressMask);
    case A::RedirectPbmp: return add_ports(ace, row, fp.stAction.RedirectPbmp);
    case A::DstMacNew: return add_mac(ace, row, fp.stAction.DstMacNew);
    case A::SrcMacNew: return add_mac(ace, row, fp.stAction.SrcMacNew);
    case A::UpdateCounter: return add_counter(ace, row, fp);
    case A::Meter: return add_meter(ace, row, fp, first_level);
    case A::MeterLinking: return add_meter(ace, row, fp, second_level);
    default: return add_plain(ace, stage, row, fp.stAction);
    }
}

} // namespace

int _bcm_fp_action_set(AceNode& ace, fp_rule_param_t& fp)
{
    DAX_NOTICE(Fp, "Entry, pstRuleAction:0x%p.", &fp.stAction);
    const FpGroupNode* const group = group_of(ace);
    if (!group)
        return -1;
    const FpStage stage = _bcm_fp_stage_get(group->tmplt);
    for (const FpActionRow& row : fp_action_map) {
        if (fp.stAction.actions.has(row.action))
            TRY(add_action(ace, stage, row, fp));
    }
    DAX_NOTICE(Fp, "Exit, OK.");
    return 0;
}

} // namespace dax
