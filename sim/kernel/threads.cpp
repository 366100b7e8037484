/*
 * Creates, stops, wakes and schedules simulated kernel threads by changing fields of `task_struct`
 * and handing the actual switching to `sim::cpu`. Sleeping takes two steps: the task's state is
 * set, then `schedule` or `schedule_timeout` blocks. Stopping and signalling set flags that the
 * thread itself has to poll.
 */
#include "kernel/sched.h"
#include "sim/base/faults.h"
#include "sim/base/stop.h"
#include "sim/kernel/cpu.h"

#include <string_view>

namespace cpu = sim::cpu;

namespace {

constexpr int highest_priority = 99;

u64 signal_bit(int signal)
{
    return u64{1} << signal;
}

} // namespace

const char* get_task_comm(const task_struct* task)
{
    return task->name.c_str();
}

void set_task_comm(task_struct* task, const char* name)
{
    task->name = std::string_view(name).substr(0, task_name_size - 1);
}

task_struct* kthread_create(int (*body)(void*), void* argument, const char* name)
{
    cpu::check_may_sleep("a new thread");
    if (sim::allocation_fails("kthread_create"))
        return nullptr;
    // A thread that is stopped before its first run never enters `body` and ends with
    // `error_interrupted`.
    return cpu::create_task(name, [=] { return kthread_should_stop() ? error_interrupted : body(argument); });
}

int kthread_stop(task_struct* task)
{
    if (task->ended)
        sim::stop("thread " + task->name + " is asked to stop after its end");
    task->should_stop = true;
    return cpu::join(task);
}

bool kthread_should_stop()
{
    return current_task()->should_stop;
}

void daemonize(const char* name)
{
    set_task_comm(current_task(), name);
    current_task()->allowed_signals = 0;
}

bool wake_up_process(task_struct* task)
{
    const bool was_asleep = cpu::wake(task);
    cpu::preemption_point();
    return was_asleep;
}

int sched_set_policy(task_struct* task, sched_policy policy, int priority)
{
    // Priority 0 belongs to `sched_normal` alone and 1 to 99 to the other policies: normal with 5
    // and another policy with 0 are both refused.
    if (priority < 0 || priority > highest_priority || (policy == sched_normal) != (priority == 0))
        return error_invalid;
    task->policy = policy;
    task->priority = priority;
    return 0;
}

void set_user_nice(task_struct* task, int nice)
{
    task->nice = nice;
}

void set_current_state(task_state state)
{
    current_task()->state = state;
}

void schedule()
{
    cpu::block(sim::never, "a wake-up");
}

s32 schedule_timeout(s32 timeout_jiffies)
{
    const sim::Duration deadline = cpu::deadline_in_jiffies(timeout_jiffies);
    cpu::block(deadline, "a wake-up");
    // Called in jiffy 100 with 5, the deadline is the start of jiffy 105; a wake-up in jiffy 102
    // returns 3.
    return cpu::jiffies_until(deadline);
}

s32 schedule_timeout_interruptible(s32 timeout_jiffies)
{
    set_current_state(task_interruptible);
    return schedule_timeout(timeout_jiffies);
}

s32 schedule_timeout_uninterruptible(s32 timeout_jiffies)
{
    set_current_state(task_uninterruptible);
    return schedule_timeout(timeout_jiffies);
}

// A yield takes time, so that a thread that yields in a loop neither stops the clock nor keeps the simulation from
// settling.
void yield()
{
    cpu::sleep_until(sim::now() + sim::Duration(1));
}

int allow_signal(int signal)
{
    current_task()->allowed_signals |= signal_bit(signal);
    return 0;
}

int send_sig(int signal, task_struct* task)
{
    // A signal that the task has not allowed is dropped, still with 0 as the answer.
    if ((task->allowed_signals & signal_bit(signal)) == 0)
        return 0;
    task->signalled = true;
    // An uninterruptible sleeper gets the flag but sleeps on.
    if (task->state == task_interruptible)
        wake_up_process(task);
    return 0;
}

bool signal_pending(const task_struct* task)
{
    return task->signalled;
}
