// Kernel threads, their scheduling and their signals.
#pragma once

#include "kernel/context.h"
#include "kernel/types.h"

struct task_struct;

inline constexpr size_t task_name_size = 16;
inline constexpr s32 max_schedule_timeout = 0x7fffffff;

inline constexpr int signal_kill = 9;
inline constexpr int signal_terminate = 15;

enum sched_policy : u32 {
    sched_normal,
    sched_fifo,
    sched_round_robin,
};

enum task_state : u32 {
    task_running,
    task_interruptible,
    task_uninterruptible,
};

extern "C" {

task_struct* current_task();
const char* get_task_comm(const task_struct* task);
void set_task_comm(task_struct* task, const char* name);

// The thread first runs when it is woken. The name is plain text. Null on failure.
task_struct* kthread_create(int (*body)(void* argument), void* argument, const char* name);
// Wakes the thread, waits for its end and returns its result. The thread must not end before it is asked to.
int kthread_stop(task_struct* task);
bool kthread_should_stop();
// Detaches the caller from its creator's resources, renames it and blocks all its signals.
void daemonize(const char* name);

// Whether the task was asleep.
bool wake_up_process(task_struct* task);

// `priority` is 0 for the normal policy and 1..99 (highest) for the real-time ones.
int sched_set_policy(task_struct* task, sched_policy policy, int priority);
void set_user_nice(task_struct* task, int nice);

// `schedule` and `schedule_timeout` sleep only if the caller has left the running state, and has not been woken since.
void set_current_state(task_state state);
void schedule();
// Returns the jiffies that were left.
s32 schedule_timeout(s32 timeout_jiffies);
s32 schedule_timeout_interruptible(s32 timeout_jiffies);
s32 schedule_timeout_uninterruptible(s32 timeout_jiffies);
void yield();

// A kernel thread ignores every signal that it has not allowed.
int allow_signal(int signal);
int send_sig(int signal, task_struct* task);
bool signal_pending(const task_struct* task);
}
