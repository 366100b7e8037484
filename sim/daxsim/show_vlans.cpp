#include "sim/base/console.h"
#include "sim/daxsim/verbs.h"
#include "sim/kel/panel.h"
#include "sim/sdk/vlan.h"

namespace daxsim {
namespace {

// The chips' own ports, which are in every VLAN, are left out.
std::set<std::string> describe_members(u32 vlan)
{
    std::set<std::string> members;
    for (int unit = 0; unit < sim::unit_count; ++unit) {
        const sim::VlanEntry* const entry = sim::find_vlan(unit, vlan);
        for (int port = 0; entry && port < sim::ports_per_unit; ++port) {
            if (!entry->members[port] || port == sim::cpu_port || sim::chip_link_peer(unit, port))
                continue;
            std::string marks = entry->untagged[port] ? "u" : "";
            if (!entry->egress_members[port])
                marks += 'x';
            if (sim::stp_state_of(unit, vlan, port) != BCM_STP_FORWARD)
                marks += 'b';
            members.insert(sim::port_name({unit, port}) + (marks.empty() ? "" : '(' + marks + ')'));
        }
    }
    return members;
}

} // namespace

void show_vlans()
{
    say("vlan  stg  learn  ports (u: untagged, x: no egress, b: not forwarding)");
    for (const auto& [vlan, entry] : sim::vlan_state[0].vlans) {
        const bool learns = (entry.control.flags & BCM_VLAN_LEARN_DISABLE) == 0;
        std::string line = sim::format("%4u  %3d  %-5s ", vlan, entry.stg, learns ? "on" : "off");
        for (const std::string& member : describe_members(vlan))
            line += ' ' + member;
        say(line);
    }
}

} // namespace daxsim
