// The rules that trap, drop or police protocol packets.
#pragma once

namespace dax {

int bcm_lom_syscfg_init();
int bcm_lom_ntp_Init();
int bcm_lom_Dai_Init();

} // namespace dax
