// Aggregation groups, made and destroyed as KEL does it.
#pragma once

#include "tests/support/fixture.h"

namespace dax::test {

// KEL's request for a group device of any name; gives the driver's answer.
int request_group(std::string_view name);

// Makes the group "agID", without members, and opens its device.
net_device& create_group(u32 tgid);

int destroy_group(Interface group);

} // namespace dax::test
