#include "sim/base/console.h"
#include "sim/daxsim/verbs.h"
#include "sim/kel/panel.h"
#include "sim/sdk/l2.h"
#include "sim/sdk/soc.h"

namespace daxsim {
namespace {

std::string describe_destination(const bcm_l2_addr_t& entry)
{
    if (entry.flags & BCM_L2_DISCARD_DESTINATION)
        return "nowhere";
    if (entry.flags & BCM_L2_TRUNK_MEMBER)
        return sim::format("trunk %d", entry.tgid);
    if (bcm_gport_kind(entry.port) != BCM_GPORT_NONE)
        return sim::format("gport %#x", entry.port);
    return describe_module_port(entry.modid, entry.port);
}

} // namespace

std::string describe_module_port(int modid, int port)
{
    if (port == soc_cpu_port(0))
        return "cpu";
    for (int unit = 0; unit < sim::unit_count; ++unit) {
        if (sim::soc(unit).module_id == modid)
            return sim::port_name({unit, port});
    }
    return sim::format("module %d port %d", modid, port);
}

void show_macs()
{
    say("unit  vlan  address            kind     destination");
    size_t count = 0;
    for (int unit = 0; unit < sim::unit_count; ++unit) {
        for (const auto& [key, entry] : sim::l2_state[unit].addresses) {
            const char* const learnt = entry.flags & BCM_L2_PENDING ? "pending" : "dynamic";
            say(sim::format("%4d  %4d  %pM  %-7s  ", unit, entry.vid, entry.mac.data(),
                            entry.flags & BCM_L2_STATIC ? "static" : learnt) +
                describe_destination(entry));
            ++count;
        }
    }
    say("entries: " + std::to_string(count));
}

} // namespace daxsim
