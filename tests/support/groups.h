// Aggregation groups, made and destroyed as KEL does it.
#pragma once

#include "bcm_dax/trunk/trunk.h"
#include "tests/support/vlans.h"

namespace dax::test {

// KEL's request for a group device of any name; gives the driver's answer.
int request_group(std::string_view name);

// Makes the group "agID", without members, and opens its device.
net_device& create_group(u32 tgid);

// The same with these members, all of them selected.
net_device& create_group(u32 tgid, const Interfaces& members);

int destroy_group(Interface group);

// What KEL sends for a port that joins a group and is selected, or leaves it: the member command, and then all members.
// The other members stay as they were. Both must succeed.
void join_group(Interface group, Interface port);
void leave_group(Interface group, Interface port);

// Each of these sends one command and gives the driver's answer.
int send_group_member(Interface group, Interface port, bool added);
int select_members(Interface group, const Interfaces& selected, const Interfaces& unselected = {});

TrunkSetRequest trunk_request(u32 tgid, Interface group, const Interfaces& selected, const Interfaces& unselected = {});

} // namespace dax::test
