// QoS, rate limits, CPU protection and mirroring.
#pragma once

namespace dax {

int bcm_dax_qos_init();
int bcm_lom_mirror_init();

} // namespace dax
