#include "sim/base/console.h"
#include "sim/daxsim/verbs.h"
#include "sim/sdk/l3.h"
#include "sim/sdk/vxlan.h"

namespace daxsim {
namespace {

std::string describe_destination(const bcm_l3_egress_t& egress)
{
    if (egress.flags & BCM_L3_TO_VIRTUAL_PORT)
        return sim::format("gport %#x", egress.port);
    if (egress.flags & BCM_L3_TO_TRUNK)
        return sim::format("trunk %d", egress.trunk);
    return describe_module_port(egress.module, egress.port);
}

std::string describe_next_hops(sim::L3State& state, const sim::Forwarding& entry)
{
    const std::vector<bcm_if_t>* const group = state.multipaths.find(entry.egress);
    std::string text = " via";
    for (const bcm_if_t id : group ? *group : std::vector(1, entry.egress))
        text += ' ' + std::to_string(id);
    return text;
}

void show_unit(int unit)
{
    const auto row = [&](const char* kind, const std::string& text) {
        say(sim::format("%4d  %-9s  ", unit, kind) + text);
    };
    const auto ends = [](const bcm_tunnel_initiator_t& tunnel) {
        return ipv4_text(tunnel.sip) + " to " + ipv4_text(tunnel.dip);
    };

    sim::L3State& state = sim::l3_state[unit];
    for (const auto& [id, intf] : state.interfaces)
        row("interface", sim::format("%d: vlan %d %pM", id, intf.l3a_vid, intf.l3a_mac_addr.data()));
    for (const auto& [id, egress] : state.egresses) {
        row("next hop",
            sim::format("%d: vlan %d %pM on ", id, egress.vlan, egress.mac_addr.data()) + describe_destination(egress));
    }
    for (const auto& [address, host] : state.hosts)
        row("host", to_string(address) + describe_next_hops(state, host));
    for (const auto& [prefix, route] : state.routes)
        row("route", to_string(prefix) + describe_next_hops(state, route));
    for (const auto& [id, tunnel] : state.initiators)
        row("tunnel", "IP in IP " + ends(tunnel) + sim::format(" on interface %d", id));
    for (const auto& [id, tunnel] : sim::vxlan_state[unit].initiators)
        row("tunnel", "VXLAN " + ends(tunnel));
    for (const auto& [vpn, config] : sim::vxlan_state[unit].vpns)
        row("vpn", sim::format("%#x: VNI %u", vpn, config.vnid));
}

} // namespace

std::string ipv4_text(u32 address)
{
    return sim::format("%u.%u.%u.%u", address >> 24, address >> 16 & 0xff, address >> 8 & 0xff, address & 0xff);
}

void show_routes()
{
    say("unit  kind       entry");
    for (int unit = 0; unit < sim::unit_count; ++unit)
        show_unit(unit);
    const sim::L3State& first = sim::l3_state[0];
    say(sim::format("hosts: %d, routes: %d, ECMP groups: %d", static_cast<int>(first.hosts.size()),
                    static_cast<int>(first.routes.size()), static_cast<int>(first.multipaths.size())));
}

} // namespace daxsim
