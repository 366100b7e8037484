// The voice VLAN: phones are known by the start of their source address. KEL keeps the ids of these rules.
#include "bcm_dax/protocol/rules.h"

namespace dax {
namespace {

// Builds the filter rules that let phones' frames through a voice VLAN on a local port and can
// drop the rest of that VLAN. The request's flags decide which matches and actions the rule gets,
// and the ids that KEL keeps in the request name the rules again on deletion. Untagged frames take
// a separate path, a VLAN stage rule that gives them their outer VLAN.
constexpr s32 voice_priority = 10;
constexpr s32 unknown_source_priority = 100;

int set_voice_rule(VoiceVlanRequest& voice, const dev_priv_t& port, bool enable)
{
    const auto rule = new_ingress_rule(RuleType::System, voice_priority);
    if (!rule)
        return -1;
    rule->match_in_ports(port);
    if (voice.flags & VoiceVlanRequest::match_oui)
        rule->match_src_mac(voice.oui, voice.oui_mask);
    if (voice.flags & VoiceVlanRequest::match_vlan)
        rule->match_outer_vlan(voice.vlan);
    // Copying unknown sources raises the whole rule from priority 10 to 100, whatever else its
    // flags make it match or do.
    if (voice.flags & VoiceVlanRequest::copy_unknown_sources)
        rule->match_unknown_source().copy_to_cpu().priority = unknown_source_priority;
    if (voice.flags & VoiceVlanRequest::set_priority)
        rule->set_packet_priority(voice.priority);
    if (voice.flags & VoiceVlanRequest::set_dscp)
        rule->set_dscp(voice.dscp);
    if (voice.flags & VoiceVlanRequest::count)
        rule->count();
    return set_or_delete_for_kel(*rule, voice.acl_id, enable);
}

// It gets what the voice rule, with its higher priority, leaves of the VLAN.
int set_drop_rule(VoiceVlanRequest& voice, const dev_priv_t& port, bool enable)
{
    // The flag is read on deletion too, so a request to disable must still carry it, or the drop
    // rule stays in place.
    if (!(voice.flags & VoiceVlanRequest::drop_others))
        return 0;
    const auto rule = new_ingress_rule(RuleType::System);
    if (!rule)
        return -1;
    rule->match_in_ports(port).match_outer_vlan(voice.vlan).drop();
    return set_or_delete_for_kel(*rule, voice.drop_acl_id, enable);
}

} // namespace

int bcm_dax_voice_vlan_set(VoiceVlanRequest* request, bool enable)
{
    if (!request)
        return -1;
    const DeviceRef dev = device_by_index(request->ifindex);
    if (!dev || !is_local_port(*dev))
        return dev ? 0 : -1;
    const dev_priv_t& port = *priv_of(*dev);
    DAX_NOTICE(Syscfg, "entry! port[%d] Flag=%lx, enable=%lx", port.swi_port, request->flags, enable);

    if (!enable) {
        // The drop rule goes first. Were the voice rule deleted before it, the drop rule would
        // catch the phones' frames as well until it went too.
        TRY_SDK(set_drop_rule(*request, port, false), Syscfg, "Error, drop acl del failed!");
        return set_voice_rule(*request, port, false);
    }
    TRY_SDK(set_drop_rule(*request, port, true), Syscfg, "Error, drop acl add failed!");
    if (set_voice_rule(*request, port, true) != 0) {
        // A drop rule without its voice rule would cut off the phones, so it is taken back, and
        // its id is cleared because it names nothing now.
        if (request->flags & VoiceVlanRequest::drop_others) {
            bcm_dax_acl_rule_delete(request->drop_acl_id);
            request->drop_acl_id = 0;
        }
        DAX_ERR(Syscfg, "Error, acl add failed!");
        return -1;
    }
    return 0;
}

int bcm_dax_voice_vlan_untag_set(UntaggedVoiceRequest& request, bool enable)
{
    DAX_NOTICE(Syscfg, "ifindex: 0x%lx mac: %pM/%pM vlan: %lu acl id: %lu enable: %d", request.ifindex,
               request.mac.data(), request.mask.data(), request.vlan, request.acl_id, enable);
    const DeviceRef dev = device_by_index(request.ifindex);
    if (!dev || !is_local_port(*dev))
        return dev ? 0 : -1;

    const auto rule = new_vlan_stage_rule(RuleType::System, voice_priority);
    if (!rule)
        return -1;
    rule->match_in_port(*priv_of(*dev)).match_src_mac(request.mac, request.mask).match_untagged();
    TRY(set_or_delete_for_kel(rule->add_outer_vlan(request.vlan), request.acl_id, enable));
    DAX_NOTICE(Syscfg, "exit acl id: %lu", request.acl_id);
    return 0;
}

// The count is only that of passed packets, and the caller's value is left as it was if the
// counters cannot be read.
int bcm_dax_voice_vlan_static_get(PacketCountRequest& passed)
{
    const std::optional<AclCounters> counters = read_counters(passed.acl_id);
    FAIL_IF(!counters, Syscfg, "bcm_dax_acl_stat_get error.");
    passed.packets = counters->passed_packets;
    DAX_DEBUG(Syscfg, "Exit stat high %lu low %lu", passed.packets.high, passed.packets.low);
    return 0;
}

} // namespace dax
