// Rules in a frame's way. There is no field processor yet, so no rule matches.
#include "sim/sdk/transit.h"

namespace sim {

void apply_vlan_stage_rules(Transit& /*transit*/) {}

void apply_ingress_rules(Transit& /*transit*/) {}

void apply_egress_rules(Egress& /*egress*/) {}

} // namespace sim
