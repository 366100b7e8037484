// How the constructors enter devices in the registries.
#pragma once

#include "common/device.h"

namespace dax {

// Whether the module table has such an entry, and it is empty.
bool module_port_is_free(u32 modid, int port);

// Each goes by the identity in the device's record.
void enter_port(net_device& dev);
void enter_higig_port(net_device& dev);
void enter_cpu_port(net_device& dev);

} // namespace dax
