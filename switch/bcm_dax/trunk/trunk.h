// Aggregation groups and stacking.
#pragma once

namespace dax {

int bcm_stack_init();

} // namespace dax
