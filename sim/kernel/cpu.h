// The inside of the scheduler, for the simulated kernel's other files and the SDK's system layer.
#pragma once

#include "kernel/file.h"
#include "kernel/sync.h"
#include "sim/kernel/fiber.h"
#include "sim/kernel/scheduler.h"

#include <memory>

namespace sim {
inline constexpr Duration never = Duration::max();
}

struct task_struct {
    std::string name;
    std::function<int()> body;
    std::unique_ptr<sim::Fiber> fiber;
    bool internal = false; // one of the simulator's own, which never preempts on waking

    task_state state = task_uninterruptible;
    sched_policy policy = sched_normal;
    int priority = 0;
    int nice = 0;
    u64 turn = 0; // among equal priorities the lowest runs first
    sim::Duration wake_at = sim::never;
    const char* waits_for = "a wake-up";

    u64 allowed_signals = 0;
    bool signalled = false;
    bool should_stop = false;
    bool cancelled = false; // ends instead of waiting
    mm_segment_t address_limit = user_ds;

    bool ended = false;
    int exit_code = 0;
    wait_queue_head_t joiners;
};

namespace sim::cpu {

// A sleeping task. The record outlives the thread, so a stale handle names no other.
task_struct* create_task(const char* name, std::function<int()> body);
[[noreturn]] void exit_task(int exit_code);
// Wakes the task, waits for its end and returns its exit code.
int join(task_struct* task);

// Makes the task runnable; a switch to it waits for the next `preemption_point`.
bool wake(task_struct* task);
void preemption_point();

// Stops the simulation in a context that must not sleep.
void check_may_sleep(const char* what);
// Gives up the CPU until the caller, which has set its state, is woken or the deadline has come.
void block(Duration deadline, const char* what);
void sleep_until(Duration deadline);
// Lets interrupts and other tasks in, where the context allows it.
void busy_wait(Duration time);
// Only moves the clock.
void pass_time(Duration time);

// The start of the nth jiffy from the present one; `never` for `max_schedule_timeout`.
Duration deadline_in_jiffies(s32 count);
s32 jiffies_until(Duration deadline);

// Sleeps on `queue` until `ready()`. False if the deadline came first.
template<typename Ready>
bool wait_until(wait_queue_head_t& queue, const char* what, Duration deadline, Ready ready)
{
    while (!ready()) {
        if (now() >= deadline)
            return false;
        if (current_task()->cancelled)
            exit_task(0);
        wait_queue_t entry;
        prepare_to_wait(&queue, &entry, task_uninterruptible);
        block(deadline, what);
        finish_wait(&queue, &entry);
    }
    return true;
}

Duration next_timer_due();
void run_due_timers();

// The record of who holds which lock.
void note_locked(const void* lock, const char* name);
void note_unlocked(const void* lock, const char* name);
size_t locks_held_by(const task_struct* task);
const char* newest_lock_of(const task_struct* task);

bool take(semaphore& sem, Duration deadline);
bool take(mutex& lock, Duration deadline);

} // namespace sim::cpu
