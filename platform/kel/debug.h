// KEL's debugging aids.
#pragma once

#include "kernel/types.h"

struct sk_buff;

extern "C" {

// Starts the monitor of the tagged allocator.
void MemMonInit(int flags);

// Non-zero when the operator's packet filter lets the packet (direction 1 sent, 2 received) be shown.
int rpf_filter(const sk_buff* skb, u32 direction);

// Switches the console messages about links that go up and down.
void kel_link_messages_set(int on);

// Prints the bytes in hexadecimal.
void packet_content_dump(const u8* data, u32 length);
}
