// Rules in a frame's way. Each group's best match acts, in rising order of group priority, so that the highest has the
// last word. Actions that are not named here are kept, but do nothing to a frame. A colour mark counts from the next
// stage on.
#include "sdk/packet.h"
#include "sim/sdk/field_key.h"
#include "sim/sdk/field_state.h"

#include <algorithm>

namespace sim {
namespace {

// A rule that a frame has matched, and the colour that its meters gave the frame.
struct Hit {
    const RuleBody* rule;
    Colour colour;

    bool has(Action action) const { return rule->has(action); }

    Action by_colour(Action green, Action yellow, Action red) const
    {
        return colour == Colour::Green ? green : colour == Colour::Yellow ? yellow : red;
    }

    // The parameter of the action for this frame's colour, or else that of the action for all frames.
    std::optional<u64> parameter(Action for_all, Action green, Action yellow, Action red) const
    {
        const Action own = by_colour(green, yellow, red);
        return rule->parameter(has(own) ? own : for_all);
    }

    void decide_drop(bool& dropped) const
    {
        if (has(Action::Drop) || has(by_colour(Action::GpDrop, Action::YpDrop, Action::RpDrop)))
            dropped = true;
        else if (has(Action::DropCancel))
            dropped = false;
    }
};

// The second level meters what the first has coloured.
Hit meter_and_count(FieldState& state, const RuleBody& rule, std::size_t bytes, Colour arrived)
{
    Colour colour = arrived;
    for (const int id : rule.policers) {
        if (Policer* const policer = state.policers.find(id))
            colour = std::max(colour, policer->meter(bytes, colour));
    }
    if (FieldCounter* const counter = state.counters.find(rule.counter)) {
        const bool red = colour == Colour::Red;
        counter->values[red ? BCM_FIELD_STAT_DROPPED_PACKETS : BCM_FIELD_STAT_PASSED_PACKETS] += 1;
        counter->values[red ? BCM_FIELD_STAT_DROPPED_BYTES : BCM_FIELD_STAT_PASSED_BYTES] += bytes;
    }
    return {&rule, colour};
}

const RuleBody* best_match(FieldState& state, const FieldGroup& group, FieldKey& key)
{
    for (const auto& [priority, age, id] : group.installed) {
        const FieldEntry& entry = *state.entries.find(id);
        if (entry.enabled && key.matches(*entry.installed))
            return &*entry.installed;
    }
    return nullptr;
}

// `place` is the Transit or the Egress that the stage looks at.
template<typename Place>
std::vector<Hit> classify(Stage stage, const Transit& transit, const Place& place, bool tagged)
{
    FieldState& state = field_state[transit.unit];
    const std::size_t bytes = transit.frame.size() + (tagged ? tag_bytes : 0) + BCM_CRC_BYTES;
    std::optional<FieldKey> key;
    std::map<std::pair<int, int>, Hit> by_precedence;
    for (const auto& [id, group] : state.groups) {
        if (group.stage != stage || group.installed.empty())
            continue;
        if (!key)
            key.emplace(place);
        if (const RuleBody* const rule = best_match(state, group, *key))
            by_precedence[{group.priority, -id}] = meter_and_count(state, *rule, bytes, transit.colour);
    }
    std::vector<Hit> hits;
    for (const auto& [precedence, hit] : by_precedence)
        hits.push_back(hit);
    return hits;
}

void write(Frame& frame, std::size_t offset, std::size_t count, u64 number)
{
    for (std::size_t i = count; i-- > 0; number >>= 8)
        frame.at(offset + i) = static_cast<u8>(number);
}

void remark_dscp(Transit& transit, u64 dscp)
{
    const std::optional<std::size_t> ip = FieldKey(transit).ip_offset();
    if (!ip)
        return;
    Frame& frame = transit.frame;
    const u32 before = read16(frame, *ip);
    const bool is_ipv4 = before >> 12 == 4;
    const u32 shift = is_ipv4 ? 2 : 6;
    const u32 after = (before & ~(0x3fU << shift)) | (dscp & 0x3f) << shift;
    write(frame, *ip, 2, after);
    if (is_ipv4) {
        const std::size_t checksum = *ip + 10;
        write(frame, checksum, 2, (read16(frame, checksum) + before + 0xffff - after) % 0xffff);
    }
}

void rewrite(Transit& transit, const Hit& hit)
{
    const RuleBody& rule = *hit.rule;
    if (const auto vlan = rule.parameter(Action::InnerVlanNew); vlan && first_tag(transit.frame)) {
        VlanTag inner = *first_tag(transit.frame);
        inner.vlan = static_cast<u16>(*vlan);
        transit.frame = with_tag(without_tag(std::move(transit.frame)), inner);
    }
    if (const auto vlan = rule.parameter(Action::OuterVlanAdd)) {
        if (transit.arrived_with && transit.arrived_with->vlan != 0)
            transit.frame = with_tag(std::move(transit.frame), *transit.arrived_with);
        transit.tag.vlan = static_cast<u16>(*vlan);
    }
    if (const auto vlan = rule.parameter(Action::OuterVlanNew))
        transit.tag.vlan = static_cast<u16>(*vlan);
    if (const auto cos =
            hit.parameter(Action::PrioPktNew, Action::GpPrioPktNew, Action::YpPrioPktNew, Action::RpPrioPktNew))
        transit.tag.priority = *cos & 7;
    if (const auto dscp = hit.parameter(Action::DscpNew, Action::GpDscpNew, Action::YpDscpNew, Action::RpDscpNew))
        remark_dscp(transit, *dscp);
    if (const auto mac = rule.parameter(Action::DstMacNew))
        write(transit.frame, 0, mac_bytes, *mac);
    if (const auto mac = rule.parameter(Action::SrcMacNew))
        write(transit.frame, mac_bytes, mac_bytes, *mac);
}

void steer(Transit& transit, const Hit& hit)
{
    const RuleBody& rule = *hit.rule;
    hit.decide_drop(transit.dropped);
    transit.check_vlan &= !hit.has(Action::DoNotCheckVlan);
    transit.may_learn &= !hit.has(Action::DoNotLearn);
    transit.blocked |= PortSet(rule.parameter(Action::EgressMask).value_or(0));
    if (const auto ports = rule.parameter(Action::RedirectPbmp))
        transit.destination = PortSet(*ports);
    if (hit.has(Action::RedirectPort)) {
        const auto [module, port] = rule.actions.at(Action::RedirectPort);
        transit.destination = ModulePort{static_cast<int>(module), static_cast<int>(port)};
    }
    if (hit.has(Action::MirrorIngress)) {
        const auto gport = static_cast<bcm_gport_t>(rule.actions.at(Action::MirrorIngress).second);
        transit.mirror = {static_cast<int>(bcm_gport_modid(gport)), static_cast<int>(bcm_gport_port(gport))};
    }
}

void mark_colour(Transit& transit, const Hit& hit)
{
    const auto mark = hit.rule->parameter(
        hit.by_colour(Action::GpDropPrecedence, Action::YpDropPrecedence, Action::RpDropPrecedence));
    if (mark == BCM_FIELD_COLOR_GREEN || mark == BCM_FIELD_COLOR_YELLOW || mark == BCM_FIELD_COLOR_RED)
        transit.colour = static_cast<Colour>(*mark - BCM_FIELD_COLOR_GREEN);
}

void involve_cpu(Transit& transit, const Hit& hit)
{
    if (hit.has(Action::CopyToCpuCancel)) {
        transit.reason_word = 0;
        transit.reasons = {};
    } else if (hit.has(Action::CopyToCpu) || (hit.colour == Colour::Green && hit.has(Action::GpCopyToCpu))) {
        transit.copy_to_cpu(BCM_RX_RULE_COPY, BCM_RX_REASON_RULE_MATCH);
    }
    if (hit.has(Action::SwitchToCpuCancel) ||
        hit.has(hit.by_colour(Action::None, Action::YpSwitchToCpuCancel, Action::RpSwitchToCpuCancel)))
        transit.switch_to_cpu = false;
    if (const auto queue = hit.rule->parameter(Action::CosQCpuNew))
        transit.cpu_queue = static_cast<int>(*queue);
}

void apply_rules(Stage stage, Transit& transit)
{
    for (const Hit& hit : classify(stage, transit, transit, transit.arrived_with.has_value())) {
        rewrite(transit, hit);
        steer(transit, hit);
        involve_cpu(transit, hit);
        mark_colour(transit, hit);
    }
}

} // namespace

void apply_vlan_stage_rules(Transit& transit)
{
    apply_rules(Stage::Vlan, transit);
}

void apply_ingress_rules(Transit& transit)
{
    apply_rules(Stage::Ingress, transit);
}

// The copies of a frame share its bytes, so only a copy's tag can change here.
void apply_egress_rules(Egress& egress)
{
    for (const Hit& hit : classify(Stage::Egress, egress.transit, egress, egress.tagged)) {
        hit.decide_drop(egress.dropped);
        if (const auto vlan = hit.rule->parameter(Action::OuterVlanNew))
            egress.tag.vlan = static_cast<u16>(*vlan);
        if (const auto cos = hit.parameter(Action::EgressPrioPktNew, Action::GpEgressPrioPktNew,
                                           Action::YpEgressPrioPktNew, Action::RpEgressPrioPktNew))
            egress.tag.priority = *cos & 7;
    }
}

} // namespace sim
