// Locks and the other ways for tasks to wait for each other. Their fields are the kernel's.
//
// All of them can be initialised as constants, and the name of a lock is what the kernel's lock checks call it:
//     constinit mutex scard_lock{.name = "scard_lock"};
#pragma once

#include "kernel/sched.h"
#include "kernel/types.h"

struct wait_queue_t {
    task_struct* task = nullptr;
    wait_queue_t* next = nullptr;
};

struct wait_queue_head_t {
    wait_queue_t* first = nullptr;
};

struct spinlock_t {
    const char* name = nullptr;
    bool locked = false;
};

// Not recursive, and released by the task that took it.
struct mutex {
    const char* name = nullptr;
    task_struct* owner = nullptr;
    wait_queue_head_t waiters = {};
};

// Prepared by `sema_init`. One that starts with a count of 1 is checked as a lock.
struct semaphore {
    const char* name = nullptr;
    u32 count = 0;
    bool is_lock = false;
    wait_queue_head_t waiters = {};
};

struct completion {
    u32 done = 0;
    wait_queue_head_t waiters = {};
};

extern "C" {

void spin_lock(spinlock_t* lock);
void spin_unlock(spinlock_t* lock);
irq_flags_t spin_lock_irqsave(spinlock_t* lock);
void spin_unlock_irqrestore(spinlock_t* lock, irq_flags_t flags);

void mutex_init(mutex* lock, const char* name);
void mutex_lock(mutex* lock);
void mutex_unlock(mutex* lock);

void sema_init(semaphore* sem, u32 count, const char* name = nullptr);
void down(semaphore* sem);
// 0 when the semaphore was taken, 1 when the time ran out.
int down_timeout(semaphore* sem, s32 timeout_jiffies);
void up(semaphore* sem);

void init_completion(completion* event);
// Each completion satisfies one wait.
void complete(completion* event);
[[noreturn]] void complete_and_exit(completion* event, int exit_code);
void wait_for_completion(completion* event);
bool try_wait_for_completion(completion* event);
// 0 when the time ran out, else the jiffies that were left (at least 1).
u32 wait_for_completion_timeout(completion* event, u32 timeout_jiffies);

// Enters the caller into the queue, unless `entry` is in it already, and sets its state.
void prepare_to_wait(wait_queue_head_t* queue, wait_queue_t* entry, task_state state);
void finish_wait(wait_queue_head_t* queue, wait_queue_t* entry);
void wake_up(wait_queue_head_t* queue);
}
