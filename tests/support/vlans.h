// VLANs and spanning-tree instances, set up as KEL does it.
#pragma once

#include "bcm_dax/vlan/vlan.h"
#include "tests/support/fixture.h"

namespace dax::test {

using Interfaces = std::vector<Interface>;

// Each of these sends one command and gives the driver's answer.

// Command::VlanMembers, as a set or a delete, with the same VLANs for both kinds of port.
int send_vlan_members(Entry entry, const VlanList& vlans, const Interfaces& members, const Interfaces& untagged = {});
int map_instance(const VlanList& vlans);
int unmap_instance(const VlanList& vlans);
int set_stp_state(Interface interface, const VlanList& instance, StpState state);

// These must succeed.

// VLAN 1 exists from the start, with every port untagged. Frames without a tag stay in it until a port's PVID changes.
void create_vlan(u32 vlan, const Interfaces& tagged = {}, const Interfaces& untagged = {});
void add_to_vlan(u32 vlan, const Interfaces& tagged, const Interfaces& untagged = {});
void remove_from_vlan(u32 vlan, const Interfaces& ports);
// The VLAN's MAC flush runs at once.
void delete_vlan(u32 vlan);

} // namespace dax::test
