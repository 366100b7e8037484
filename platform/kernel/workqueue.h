// The kernel's shared work queue: one thread runs the items in order. A handler may sleep, and may free its item.
#pragma once

#include "kernel/timer.h"
#include "kernel/types.h"

struct work_struct;
using work_func_t = void (*)(work_struct* work);

struct work_struct {
    work_func_t func;
    bool pending; // the kernel's
};

// The handler is given the address of `work`, which is that of the whole item.
struct delayed_work {
    work_struct work;
    timer_list timer;
};

extern "C" {

void init_work(work_struct* work, work_func_t handler);
void init_delayed_work(delayed_work* work, work_func_t handler);

// False if the item is already waiting to run.
bool schedule_work(work_struct* work);
bool schedule_delayed_work(delayed_work* work, u32 delay_jiffies);
}
