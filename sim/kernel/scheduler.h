// Drives the simulated CPU. The process's own context is the task "main": it calls into the driver as KEL would, and
// while it sleeps the other threads run and the virtual clock advances.
//
// A task runs until it sleeps, wakes a real-time thread of higher priority, or busy-waits (which also lets interrupts
// in).
//
// `sim::fail_call` knows these names: "kmalloc" (also for `kzalloc`), "vmalloc", "kthread_create", "alloc_netdev",
// "register_netdevice", "dev_alloc_skb", "skb_clone", "call_usermodehelper", "sal_alloc" and the "sal_..._create"
// functions.
#pragma once

#include "kernel/sched.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace sim {

using Duration = std::chrono::microseconds;

// Virtual time since boot.
Duration now();

// Runs interrupts and threads until nothing is left to run at the present time.
void settle();
// Lets time pass, with everything that falls due in it, and settles.
void advance(Duration time);

// Calls `callback` later, in order, from the SDK's callback thread. It may sleep.
void defer(std::function<void()> callback);
// Calls `handler` in interrupt context, the next time that a task sleeps, settles or busy-waits.
void defer_interrupt(std::function<void()> handler);
// Calls `handler` in interrupt context at once. What it schedules (NAPI, work, threads) waits for `settle`.
void run_in_interrupt(const std::function<void()>& handler);

// Stops the simulation if, at the end of the scope, the task holds a lock more than at its start, or has left
// interrupts or preemption off, or its address limit lifted.
class CommandScope {
public:
    explicit CommandScope(const char* name);
    ~CommandScope();
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

private:
    const char* m_name;
    size_t m_locks;
    int m_preempt_count;
    bool m_irqs_disabled;
    u32 m_address_limit;
};

// Runs `command` as KEL runs a command, in the calling task, and returns its result. Does not settle.
template<typename Command>
auto run_command(const char* name, Command&& command)
{
    const CommandScope scope(name);
    return command();
}

// The locks that any task holds, each as "LOCK (TASK)".
std::vector<std::string> held_locks();

struct ThreadInfo {
    std::string name;
    sched_policy policy;
    int priority;
    int nice;
};

// The threads that were created through the platform and have not ended, oldest first.
std::vector<ThreadInfo> threads();

size_t armed_timers();
// Items on the shared work queue, not counting those whose delay still runs.
size_t queued_works();
// The time that tasks have spent in `udelay` and `mdelay`.
Duration busy_wait_time();

void set_wall_clock(u32 seconds_since_1970);

} // namespace sim
