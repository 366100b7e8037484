// Addresses in a frame's way. There is no address table yet, so every frame is flooded.
#include "sim/sdk/transit.h"

namespace sim {

void consult_l2_cache(Transit& /*transit*/) {}

void learn_source(Transit& /*transit*/) {}

void look_up_destination(Transit& /*transit*/) {}

} // namespace sim
