// Ethernet OAM: CFM and link OAM.
#pragma once

#include "kernel/types.h"

namespace dax {

int bcm_dax_oam_init();
int bcm_lom_cfm_init();
int bcm_oam_send_dying_gasp();

// Called by the receive path for every frame, in interrupt context. The frame still has its tag.
int bcm_oam_is_loopback_enable(u32 ifindex);
void bcm_dax_remote_mac_handle(const u8* frame, u32 port, u32 trunk);

} // namespace dax
