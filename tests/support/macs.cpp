#include "tests/support/macs.h"

#include "sim/sdk/l2.h"

namespace dax::test {

MacAddress station(u32 number)
{
    return mac_plus({0x02, 0x00, 0x00, 0x01, 0x00, 0x00}, number);
}

Outcome announce(std::string_view port, const MacAddress& mac, u16 vlan)
{
    FrameBuilder frame = ethernet(broadcast, mac);
    if (vlan != 0)
        frame.tag(vlan);
    return receive(port, frame.ipv4());
}

int add_mac(const MacAddress& mac, u32 vlan, Interface port, MacKind kind)
{
    const MacEntry entry{.mac = mac, .vlan = vlan, .ifindex = port.ifindex, .flag = flag_of(kind)};
    return set(Command::MacAdd, no_interface, entry);
}

std::vector<MacEntry> dump_macs()
{
    std::vector<MacEntry> entries;
    for (MacTableDumpReq chunk{}; !chunk.flag; chunk.startid += chunk.count) {
        if (get(Command::MacTableMap, no_interface, chunk) != 0) {
            ADD_FAILURE() << "the dump failed at entry " << chunk.startid;
            break;
        }
        entries.insert(entries.end(), chunk.entries.begin(), chunk.entries.begin() + chunk.count);
    }
    return entries;
}

std::vector<int> units_knowing(const MacAddress& mac, u16 vlan)
{
    std::vector<int> units;
    for (int unit = 0; unit < sim::unit_count; ++unit) {
        if (sim::find_address(unit, mac, vlan))
            units.push_back(unit);
    }
    return units;
}

} // namespace dax::test

namespace dax {

void PrintTo(const MacEntry& entry, std::ostream* out)
{
    *out << sim::format("%02x:%02x:%02x:%02x:%02x:%02x vlan %u ifindex %#x trunk %u flag %#x member %u",
                        MAC_BYTES(entry.mac), entry.vlan, entry.ifindex, entry.trunk_id, entry.flag, entry.member_id);
}

} // namespace dax
