#include "sim/base/console.h"
#include "sim/daxsim/verbs.h"
#include "sim/kel/panel.h"
#include "sim/sdk/l3.h"
#include "sim/sdk/multicast.h"

namespace daxsim {
namespace {

std::string describe_flow(const bcm_ipmc_addr_t& entry)
{
    const bool is_ipv6 = entry.flags & BCM_IPMC_IPV6;
    const auto text_of = [&](u32 ipv4, const bcm_ip6_t& ipv6) {
        return is_ipv6 ? sim::format("%pI6", ipv6.data()) : ipv4_text(ipv4);
    };
    return text_of(entry.source, entry.source6) + " > " + text_of(entry.destination, entry.destination6);
}

std::string describe_members(int unit, bcm_multicast_t id)
{
    const sim::MulticastGroup* const group = sim::multicast_state[unit].groups.find(id);
    if (!group)
        return " (no such group)";
    std::string text;
    for (const auto [gport, encapsulation] : group->egresses) {
        text += ' ' + (bcm_gport_kind(gport) == BCM_GPORT_TRUNK
                           ? sim::format("trunk%u", bcm_gport_value(gport))
                           : sim::port_name({unit, static_cast<int>(bcm_gport_port(gport))}));
        if (const bcm_l3_intf_t* const intf = sim::l3_state[unit].interfaces.find(encapsulation))
            text += sim::format("(vlan %d)", intf->l3a_vid);
    }
    return text;
}

} // namespace

// The IP-multicast entries, each with the members of its group.
void show_groups()
{
    say("unit  input  source > destination              group  members");
    size_t count = 0;
    for (int unit = 0; unit < sim::unit_count; ++unit) {
        for (const auto& [key, entry] : sim::multicast_state[unit].ipmc) {
            say(sim::format("%4d  %5u  %-32s  %5d ", unit, entry.vid, describe_flow(entry).c_str(), entry.group) +
                describe_members(unit, entry.group));
            ++count;
        }
    }
    say("entries: " + std::to_string(count));
}

} // namespace daxsim
