// The MAC table.
#pragma once

#include "kernel/skbuff.h"

namespace dax {

int bcm_dax_mac_init();

// Called by the receive path, in interrupt context. `frame` is the MAC header.
int bcm_dax_mac_move_event(const u8* frame, const sk_buff* skb);
int bcm_dax_mac_sec_event(const u8* frame, const sk_buff* skb);

} // namespace dax
