// Ethernet OAM: CFM and link OAM.
#pragma once

namespace dax {

int bcm_dax_oam_init();
int bcm_lom_cfm_init();
int bcm_oam_send_dying_gasp();

} // namespace dax
