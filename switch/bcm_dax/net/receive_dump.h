#pragma once

#include "kernel/skbuff.h"
#include "sdk/packet.h"

namespace dax {

// Prints a received frame for the operator's packet dump, and ends the dump when its count has run out.
void dump_received(const sk_buff& skb, const bcm_pkt_t& packet);

} // namespace dax
