// What may interrupt or preempt the caller.
#pragma once

#include "kernel/types.h"

using irq_flags_t = u32;

extern "C" {

// In a hardware or software interrupt, which includes timers and NAPI polls.
bool in_interrupt();
// In an interrupt, or with preemption off (as under any spin lock).
bool in_atomic();
bool irqs_disabled();

irq_flags_t local_irq_save();
void local_irq_restore(irq_flags_t flags);

// These nest. A section with preemption off is also a read-side section of the kernel's RCU lists.
void preempt_disable();
void preempt_enable();
}
