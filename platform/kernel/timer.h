// One-shot timers. The function runs in a software interrupt and must not sleep.
#pragma once

#include "kernel/types.h"

struct timer_list {
    u32 expires; // in jiffies
    void (*function)(unsigned long data);
    unsigned long data;
    bool pending; // the kernel's
};

extern "C" {

void init_timer(timer_list* timer);
// The timer must not be armed.
void add_timer(timer_list* timer);
// Both return 1 if the timer was armed, else 0.
int mod_timer(timer_list* timer, u32 expires);
int del_timer(timer_list* timer);
}
