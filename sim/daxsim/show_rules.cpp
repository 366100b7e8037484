#include "sim/base/console.h"
#include "sim/daxsim/verbs.h"
#include "sim/kel/panel.h"
#include "sim/sdk/field_state.h"
#include "sim/sdk/soc.h"

namespace daxsim {
namespace {

using sim::Field;
using sim::format;

#define NAME_OF_FIELD(name) #name,
constexpr const char* field_names[] = {SIM_FIELDS(NAME_OF_FIELD)};

#define NAMED(action) std::pair(sim::Action::action, #action)
const std::map<sim::Action, const char*> action_names = {
    NAMED(CosQCpuNew),
    NAMED(PrioPktNew),
    NAMED(PrioIntNew),
    NAMED(DscpNew),
    NAMED(CopyToCpu),
    NAMED(CopyToCpuCancel),
    NAMED(SwitchToCpuCancel),
    NAMED(RedirectPort),
    NAMED(RedirectPbmp),
    NAMED(EgressMask),
    NAMED(Drop),
    NAMED(DropCancel),
    NAMED(MirrorIngress),
    NAMED(L3Switch),
    NAMED(RpDrop),
    NAMED(RpDropPrecedence),
    NAMED(RpSwitchToCpuCancel),
    NAMED(RpDscpNew),
    NAMED(RpEgressPrioPktNew),
    NAMED(RpPrioPktNew),
    NAMED(RpPrioIntNew),
    NAMED(YpDrop),
    NAMED(YpDropPrecedence),
    NAMED(YpSwitchToCpuCancel),
    NAMED(YpDscpNew),
    NAMED(YpEgressPrioPktNew),
    NAMED(YpPrioPktNew),
    NAMED(YpPrioIntNew),
    NAMED(ClassDestSet),
    NAMED(InnerVlanNew),
    NAMED(OuterVlanNew),
    NAMED(OuterVlanAdd),
    NAMED(EgressPrioPktNew),
    NAMED(GpDrop),
    NAMED(GpDropPrecedence),
    NAMED(GpCopyToCpu),
    NAMED(GpDscpNew),
    NAMED(GpEgressPrioPktNew),
    NAMED(GpPrioPktNew),
    NAMED(GpPrioIntNew),
    NAMED(DoNotCheckUrpf),
    NAMED(DoNotCheckVlan),
    NAMED(DoNotLearn),
    NAMED(OamUpMep),
    NAMED(OamTx),
    NAMED(OamLmepMdl),
    NAMED(OamServicePriMappingPtr),
    NAMED(OamLmBasePtr),
    NAMED(OamDmEnable),
    NAMED(OamLmEnable),
    NAMED(OamLmepEnable),
    NAMED(SrcMacNew),
    NAMED(DstMacNew),
};

constexpr const char* stage_names[] = {"vlan", "ingress", "egress"};

std::string ports_text(int unit, const sim::Rule& rule)
{
    if (rule.value(Field::InPorts) == sim::port_bits(soc_pbmp_all(unit)))
        return "all";
    std::string text;
    for (const int port : rule.in_ports())
        text += (text.empty() ? "" : ",") + sim::port_name({unit, port});
    return text.empty() ? "none" : text;
}

std::string bytes_text(const std::vector<u8>& bytes)
{
    std::string text;
    for (const u8 byte : bytes)
        text += format("%02x", byte);
    return text;
}

// A mask is left out when it compares all the bits up to the value's highest, and at least a byte.
std::string value_text(const sim::FieldMatch& match)
{
    const bool exact = (match.mask & (match.mask + 1)) == 0 && match.mask >= std::max<u64>(match.data, 0xff);
    return exact ? format("0x%llx", match.data) : format("0x%llx/0x%llx", match.data, match.mask);
}

std::string match_text(int unit, const sim::Rule& rule)
{
    std::string text;
    for (const auto& [field, match] : rule.matches) {
        text += format(" %s=", field_names[static_cast<int>(field)]);
        if (field == Field::InPorts)
            text += ports_text(unit, rule);
        else if (field == Field::InPort || field == Field::OutPort)
            text += sim::port_name({unit, static_cast<int>(match.data)});
        else
            text += value_text(match);
    }
    for (const auto& [id, inverted] : rule.ranges) {
        const sim::RangeCheck range = sim::range_check(unit, id);
        text += format(" Range(0x%x)=%s%u..%u", range.flags, inverted ? "!" : "", range.lower, range.upper);
    }
    for (const auto& [id, match] : rule.user_data)
        text +=
            format(" @%u=", sim::user_field(unit, id).offset) + bytes_text(match.data) + '/' + bytes_text(match.mask);
    return text;
}

std::string action_text(int unit, const sim::Rule& rule)
{
    std::string text;
    for (const auto& [action, parameters] : rule.actions) {
        text += format(" %s", action_names.at(action));
        if (parameters.second != 0)
            text += format("(%llu,%llu)", parameters.first, parameters.second);
        else if (parameters.first != 0)
            text += format("(%llu)", parameters.first);
    }
    for (const int policer : rule.policers) {
        if (policer != 0)
            text += format(" Meter(%u)", sim::policer_config(unit, policer).committed_kbps);
    }
    if (sim::FieldCounter* const counter = sim::field_state[unit].counters.find(rule.counter)) {
        text += format(" Count(%llu passed, %llu over)", counter->values[BCM_FIELD_STAT_PASSED_PACKETS],
                       counter->values[BCM_FIELD_STAT_DROPPED_PACKETS]);
    }
    return text;
}

} // namespace

void show_rules()
{
    say("unit entry stage   group priority rule");
    for (int unit = 0; sim::is_unit(unit); ++unit) {
        for (const sim::Rule& rule : sim::installed_rules(unit)) {
            say(format("%4d %5d %-7s %5d %8d", unit, rule.entry, stage_names[static_cast<int>(rule.stage)], rule.group,
                       rule.priority) +
                match_text(unit, rule) + " ->" + action_text(unit, rule) + (rule.enabled ? "" : " (disabled)"));
        }
    }
}

} // namespace daxsim
