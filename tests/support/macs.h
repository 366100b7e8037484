// Stations, and the MAC table as KEL reads it.
#pragma once

#include "bcm_dax/mac/mac.h"
#include "tests/support/fixture.h"

namespace dax::test {

// 02:00:00:01:xx:xx
MacAddress station(u32 number);

// The station sends a broadcast, from which the chip can learn it. VLAN 0: untagged.
Outcome announce(std::string_view port, const MacAddress& mac, u16 vlan = 0);

int add_mac(const MacAddress& mac, u32 vlan, Interface port, MacKind kind = MacKind::Static);

// The whole table, read chunk by chunk.
std::vector<MacEntry> dump_macs();

// The units whose address table has the station.
std::vector<int> units_knowing(const MacAddress& mac, u16 vlan = 1);

} // namespace dax::test

namespace dax {

void PrintTo(const MacEntry& entry, std::ostream* out);

} // namespace dax
