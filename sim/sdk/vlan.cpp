// VLANs in a frame's way. There is no VLAN table yet: every port is in every VLAN, and untagged in its own.
#include "sim/sdk/transit.h"

#include <utility>

namespace sim {

void assign_vlan(Transit& transit)
{
    const PortSetup& port = port_setup(transit.unit, transit.port);
    transit.arrived_with = first_tag(transit.frame, port.tpid);
    if (transit.arrived_with) {
        transit.tag = *transit.arrived_with;
        transit.frame = without_tag(std::move(transit.frame));
    } else {
        transit.tag.priority = port.default_priority;
    }
    if (transit.tag.vlan == 0)
        transit.tag.vlan = port.pvid;
}

void filter_ingress(Transit& /*transit*/) {}

PortSet flood_ports(const Transit& transit)
{
    PortSet ports;
    for (int port = 0; port < ports_per_unit; port++)
        ports[static_cast<std::size_t>(port)] = port_exists(transit.unit, port);
    return ports;
}

void filter_egress(Egress& egress)
{
    egress.tagged = egress.tag.vlan != port_setup(egress.transit.unit, egress.port).pvid;
}

} // namespace sim
