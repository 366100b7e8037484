// The figures. Each needs a two-chip box that has just started, and leaves it in any state.
//
// A floor figure is the driver's time over that of the same work done without it. A growth figure is its time with full
// tables over that with nearly empty ones.
#pragma once

namespace dax::bench {

// tables.cpp
double route_floor();
double mac_floor();
double route_growth();
double mac_growth();
double acl_growth();
double stream_growth();

// packets.cpp
double rx_floor();
double tx_floor();
double rx_growth();
double tx_growth();

} // namespace dax::bench
