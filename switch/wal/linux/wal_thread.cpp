// Threads, and the sleeps in which they honour a request to stop.
#include "common/list.h"
#include "common/lock.h"
#include "common/memory.h"
#include "common/text.h"
#include "kernel/string.h"
#include "kernel/time.h"
#include "wal/linux/wal.h"

#include <algorithm>

namespace dax {
namespace {

constexpr int default_priority_value = 90;
constexpr int lowest_priority = 255;
constexpr int min_nice = -20;
constexpr int max_nice = 19;
constexpr u32 usecs_per_msec = 1000;

// Freed by its thread when that ends.
struct ThreadRecord {
    ListLink<ThreadRecord> link;
    WalThread task;     // null until the thread has started
    semaphore* started; // the creator's; gone once it has been released
    char name[task_name_size];
    ThreadEntry entry;
    void* argument;
    s32 priority;
};

List<ThreadRecord> thread_list; // newest first
// Guards every access to the list.
constinit spinlock_t thread_list_lock{.name = "wal_thread_list_lock"};
// Counts the exits that nobody has waited for yet, whichever thread's they were.
completion on_exit;
WalThread _wal_main_thread;

// The caller holds the list's lock.
ThreadRecord* _find_thread(WalThread thread)
{
    return thread ? thread_list.find([&](const ThreadRecord& record) { return record.task == thread; }) : nullptr;
}

void list_thread(ThreadRecord& record)
{
    const SpinLockGuard guard(thread_list_lock);
    thread_list.push_front(record);
}

void unlist_thread(ThreadRecord& record)
{
    const SpinLockGuard guard(thread_list_lock);
    thread_list.remove(record);
}

// Null for a thread that is not listed.
ThreadRecord* take_record_of(WalThread thread)
{
    const SpinLockGuard guard(thread_list_lock);
    ThreadRecord* const record = _find_thread(thread);
    if (record)
        thread_list.remove(*record);
    return record;
}

// False for a thread that is not listed.
bool ask_to_stop(WalThread thread)
{
    const SpinLockGuard guard(thread_list_lock);
    if (!_find_thread(thread))
        return false;
    send_sig(signal_kill, thread);
    return true;
}

// Returns the number of threads asked.
u32 ask_all_to_stop()
{
    const SpinLockGuard guard(thread_list_lock);
    u32 asked = 0;
    for (const ThreadRecord& record : thread_list) {
        if (record.task) {
            send_sig(signal_kill, record.task);
            ++asked;
        }
    }
    return asked;
}

void set_up_own_task(const ThreadRecord& record)
{
    const PreemptionOff undisturbed;
    task_struct* const self = current_task();
    daemonize(record.name);
    allow_signal(signal_terminate);
    allow_signal(signal_kill);
    sched_set_policy(self, sched_normal, 0);
    set_user_nice(self, min_nice + (max_nice - min_nice) * record.priority / lowest_priority);
    set_task_comm(self, record.name);
}

int thread_boot(void* argument)
{
    ThreadRecord& record = *static_cast<ThreadRecord*>(argument);
    set_up_own_task(record);
    record.task = current_task();
    up(record.started);
    record.entry(record.argument);
    wal_thread_exit(0);
    return 0;
}

void exit_if_asked()
{
    if (signal_pending(current_task()))
        wal_thread_exit(0);
}

// Nothing wakes the queue: only the time or a signal ends the wait.
void timed_wait(u64 ticks)
{
    wait_queue_head_t queue;
    wait_queue_t entry;
    auto ticks_left = static_cast<s32>(std::min<u64>(ticks, max_schedule_timeout - 1));
    do {
        prepare_to_wait(&queue, &entry, task_interruptible);
        ticks_left = schedule_timeout(ticks_left);
        finish_wait(&queue, &entry);
    } while (ticks_left > 0 && !signal_pending(current_task()));
    exit_if_asked();
}

void repeat_for(u32 usecs, void (*pause)())
{
    const u32 start = wal_time_usecs();
    do
        pause();
    while (wal_time_usecs() - start < usecs);
}

// The kernel's udelay is exact only for short waits.
void busy_wait_msecs(u32 msecs)
{
    for (; msecs > 0; --msecs)
        udelay(usecs_per_msec);
}

} // namespace

WalThread wal_thread_create(const char* name, u32 /*stack_size*/, int priority, ThreadEntry entry, void* argument)
{
    if (!WAL_ASSERT(!in_interrupt()))
        return nullptr;
    auto record = kernel_allocate<ThreadRecord>(gfp_atomic);
    if (!record)
        return nullptr;
    copy_text(record->name, name ? name : get_task_comm(current_task()));
    record->entry = entry;
    record->argument = argument;
    record->priority = priority == wal_default_priority ? default_priority_value : priority;
    // Not part of the record, which the thread may have freed before this task gets to wait.
    semaphore started;
    sema_init(&started, 0);
    record->started = &started;

    list_thread(*record);
    task_struct* const task = kthread_create(thread_boot, record.get(), record->name);
    if (!task) {
        unlist_thread(*record);
        return nullptr;
    }
    // This only hastens the start: thread_boot moves every thread to the normal policy.
    if (priority == wal_default_priority)
        sched_set_policy(task, sched_fifo, default_priority_value);

    record.release();
    wake_up_process(task);
    down(&started);
    return task;
}

int wal_thread_destroy(WalThread thread)
{
    if (ask_to_stop(thread))
        wait_for_completion(&on_exit);
    else
        try_wait_for_completion(&on_exit);
    return 0;
}

void wal_thread_exit(int code)
{
    ThreadRecord* const record = take_record_of(wal_thread_self());
    if (!record)
        return;
    kfree(record);
    if (wal_thread_self() == wal_thread_main_get()) {
        for (u32 running = ask_all_to_stop(); running > 0; --running)
            wait_for_completion(&on_exit);
    }
    complete_and_exit(&on_exit, code);
}

void wal_thread_yield()
{
    if (in_interrupt())
        return;
    yield();
    exit_if_asked();
}

WalThread wal_thread_self()
{
    return current_task();
}

char* wal_thread_name(WalThread thread, char* buffer, u32 size)
{
    const SpinLockGuard guard(thread_list_lock);
    const ThreadRecord* const record = _find_thread(thread);
    if (!record) {
        copy_text({buffer, size}, "");
        return nullptr;
    }
    memset(buffer, 0, size);
    copy_text({buffer, size}, record->name);
    return buffer;
}

void wal_thread_main_set(WalThread thread)
{
    _wal_main_thread = thread;
}

WalThread wal_thread_main_get()
{
    return _wal_main_thread;
}

int wal_tls_key_create()
{
    return 0;
}

int wal_tls_key_set()
{
    return 0;
}

int wal_tls_key_get()
{
    return 0;
}

int wal_tls_key_delete()
{
    return 0;
}

void wal_sleep(u32 seconds)
{
    if (WAL_ASSERT(!in_interrupt()))
        timed_wait(u64{seconds} * jiffies_per_second);
}

void wal_msleep(u32 milliseconds)
{
    if (in_atomic())
        busy_wait_msecs(milliseconds);
    else
        msleep(milliseconds);
}

void wal_usleep(u32 usec)
{
    if (in_interrupt()) {
        // Too long for an interrupt, but the caller still gets its time.
        static_cast<void>(WAL_ASSERT(usec < 1000));
        repeat_for(usec, cpu_relax);
    } else if (in_atomic()) {
        busy_wait_msecs(usec / usecs_per_msec);
        udelay(usec % usecs_per_msec);
    } else if (usec <= usecs_per_jiffy) {
        repeat_for(usec, wal_thread_yield);
    } else {
        timed_wait(usecs_to_jiffies(usec));
    }
}

} // namespace dax
