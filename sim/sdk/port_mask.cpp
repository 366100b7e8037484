// Egress masks and flood blocks in a frame's way. None can be set yet.
#include "sim/sdk/transit.h"

namespace sim {

void apply_port_masks(const Transit& /*transit*/, PortSet& /*exits*/) {}

} // namespace sim
