// The factory tests move ports between VLANs in the chips only; KEL's configuration knows nothing of it.
#pragma once

#include "bcm_dax/core/core.h"
#include "sdk/vlan.h"
#include "sdk/vlan_classify.h"

namespace dax {

// Where the tests expect a port to be, and where they leave it.
inline constexpr u32 home_vlan = 1;

// The port becomes an untagged member of `to`, and its untagged frames belong there. The SDK's results, ORed.
inline int move_port(ChipPort at, u32 from, u32 to)
{
    const PortBitmap ports = PortBitmap::of(at.port);
    int status = bcm_vlan_port_remove(at.unit, from, ports);
    status |= bcm_vlan_port_add(at.unit, to, ports, ports);
    return status | bcm_port_untagged_vlan_set(at.unit, at.port, to);
}

} // namespace dax
