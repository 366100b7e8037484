/*
 * Implements spin locks, mutexes, semaphores, completions and wait queues for simulated tasks. A
 * blocking take goes through `cpu::wait_until`, which is given the queue of waiters, a deadline
 * and a condition; a release changes the state that the condition reads and then calls `wake_up`.
 * Locks are also entered in the shared list `held`, which serves to stop the run when a task waits
 * without end for its own lock or releases one that is not held. Semaphores enter it only if they
 * were initialised with a count of 1.
 */
#include "kernel/sync.h"

#include "sim/base/stop.h"
#include "sim/kernel/cpu.h"

#include <algorithm>

namespace cpu = sim::cpu;

namespace {

struct HeldLock {
    const void* lock;
    const char* name;
    const task_struct* holder;
};

// Oldest first.
std::vector<HeldLock> held;

const char* name_of(const spinlock_t& lock)
{
    return lock.name ? lock.name : "a spin lock";
}

const char* name_of(const mutex& lock)
{
    return lock.name ? lock.name : "a mutex";
}

const char* name_of(const semaphore& sem)
{
    return sem.name ? sem.name : "a semaphore";
}

[[noreturn]] void stop_as_taken_twice(const char* name)
{
    sim::stop(std::string(name) + " is taken twice by " + current_task()->name);
}

// A wait for a lock of one's own ends only if it has a deadline. An interrupt merely borrows the current task.
void check_not_own(const void* lock, const char* name, sim::Duration deadline)
{
    const auto is_own = [lock](const HeldLock& entry) { return entry.lock == lock && entry.holder == current_task(); };
    if (deadline == sim::never && !in_interrupt() && std::any_of(held.begin(), held.end(), is_own))
        stop_as_taken_twice(name);
}

bool take_completion(completion& event, sim::Duration deadline)
{
    cpu::check_may_sleep("a completion");
    // The condition has a side effect: when it holds, it has already used up one `done`, so
    // nothing is left to take after the wait.
    return cpu::wait_until(event.waiters, "a completion", deadline, [&] { return try_wait_for_completion(&event); });
}

} // namespace

namespace sim::cpu {

void note_locked(const void* lock, const char* name)
{
    held.push_back({lock, name, current_task()});
}

void note_unlocked(const void* lock, const char* name)
{
    // Matched by address alone, since a semaphore may be released by another task than the one
    // that took it.
    const auto entry =
        std::find_if(held.rbegin(), held.rend(), [lock](const HeldLock& each) { return each.lock == lock; });
    if (entry == held.rend())
        stop(current_task()->name + " releases " + name + ", which is not held");
    held.erase(std::next(entry).base());
}

size_t locks_held_by(const task_struct* task)
{
    return static_cast<size_t>(
        std::count_if(held.begin(), held.end(), [task](const HeldLock& each) { return each.holder == task; }));
}

const char* newest_lock_of(const task_struct* task)
{
    const auto entry =
        std::find_if(held.rbegin(), held.rend(), [task](const HeldLock& each) { return each.holder == task; });
    return entry == held.rend() ? nullptr : entry->name;
}

bool take(semaphore& sem, Duration deadline)
{
    check_not_own(&sem, name_of(sem), deadline);
    // On a timeout neither the count nor the list of held locks is touched.
    if (!wait_until(sem.waiters, name_of(sem), deadline, [&] { return sem.count > 0; }))
        return false;
    --sem.count;
    if (sem.is_lock)
        note_locked(&sem, name_of(sem));
    return true;
}

bool take(mutex& lock, Duration deadline)
{
    check_not_own(&lock, name_of(lock), deadline);
    if (!wait_until(lock.waiters, name_of(lock), deadline, [&] { return !lock.owner; }))
        return false;
    lock.owner = current_task();
    note_locked(&lock, name_of(lock));
    return true;
}

} // namespace sim::cpu

std::vector<std::string> sim::held_locks()
{
    std::vector<std::string> names;
    names.reserve(held.size());
    for (const HeldLock& entry : held)
        names.push_back(std::string(entry.name) + " (" + entry.holder->name + ")");
    return names;
}

void spin_lock(spinlock_t* lock)
{
    if (lock->locked)
        stop_as_taken_twice(name_of(*lock));
    preempt_disable();
    lock->locked = true;
    cpu::note_locked(lock, name_of(*lock));
}

void spin_unlock(spinlock_t* lock)
{
    cpu::note_unlocked(lock, name_of(*lock));
    lock->locked = false;
    preempt_enable();
}

irq_flags_t spin_lock_irqsave(spinlock_t* lock)
{
    // Off before the lock is taken and restored after its release, so that no interrupt handler
    // meets it locked.
    const irq_flags_t flags = local_irq_save();
    spin_lock(lock);
    return flags;
}

void spin_unlock_irqrestore(spinlock_t* lock, irq_flags_t flags)
{
    spin_unlock(lock);
    local_irq_restore(flags);
}

void mutex_init(mutex* lock, const char* name)
{
    *lock = {.name = name};
}

void mutex_lock(mutex* lock)
{
    cpu::take(*lock, sim::never);
}

void mutex_unlock(mutex* lock)
{
    // A mutex without an owner passes here and is reported by `note_unlocked`.
    if (lock->owner && lock->owner != current_task())
        sim::stop(current_task()->name + " releases " + name_of(*lock) + ", which " + lock->owner->name + " holds");
    cpu::note_unlocked(lock, name_of(*lock));
    // Cleared before the wake-up, which has a preemption point where a woken task may already test
    // the owner.
    lock->owner = nullptr;
    wake_up(&lock->waiters);
}

void sema_init(semaphore* sem, u32 count, const char* name)
{
    *sem = {.name = name, .count = count, .is_lock = count == 1};
}

void down(semaphore* sem)
{
    cpu::take(*sem, sim::never);
}

int down_timeout(semaphore* sem, s32 timeout_jiffies)
{
    return cpu::take(*sem, cpu::deadline_in_jiffies(timeout_jiffies)) ? 0 : 1;
}

void up(semaphore* sem)
{
    if (sem->is_lock)
        cpu::note_unlocked(sem, name_of(*sem));
    ++sem->count;
    wake_up(&sem->waiters);
}

void init_completion(completion* event)
{
    *event = {};
}

void complete(completion* event)
{
    // Counted rather than flagged, so that a `complete` before the wait is kept: two calls let two
    // waits through.
    ++event->done;
    wake_up(&event->waiters);
}

void complete_and_exit(completion* event, int exit_code)
{
    complete(event);
    cpu::exit_task(exit_code);
}

void wait_for_completion(completion* event)
{
    take_completion(*event, sim::never);
}

bool try_wait_for_completion(completion* event)
{
    if (event->done == 0)
        return false;
    --event->done;
    return true;
}

u32 wait_for_completion_timeout(completion* event, u32 timeout_jiffies)
{
    const sim::Duration deadline = cpu::deadline_in_jiffies(static_cast<s32>(timeout_jiffies));
    // At least 1 on success, since 0 means a timeout: an event that arrives in the deadline's own
    // jiffy has 0 jiffies left and returns 1.
    return take_completion(*event, deadline) ? static_cast<u32>(std::max(cpu::jiffies_until(deadline), 1)) : 0;
}

void prepare_to_wait(wait_queue_head_t* queue, wait_queue_t* entry, task_state state)
{
    // Finds the entry or the end of the queue, so that a loop may call this before each sleep
    // without queueing twice, and new waiters go last.
    wait_queue_t** link = &queue->first;
    while (*link && *link != entry)
        link = &(*link)->next;
    if (!*link) {
        *entry = {.task = current_task()};
        *link = entry;
    }
    set_current_state(state);
}

// A waking empties the queue, so the woken task does not touch a queue that may be gone by the time that it runs.
void finish_wait(wait_queue_head_t* queue, wait_queue_t* entry)
{
    set_current_state(task_running);
    if (!entry->task)
        return;
    wait_queue_t** link = &queue->first;
    // An entry that has a task is still linked, so the loop relies on being given the queue it was
    // prepared on and does not test for the end.
    while (*link != entry)
        link = &(*link)->next;
    *link = entry->next;
    *entry = {};
}

void wake_up(wait_queue_head_t* queue)
{
    while (wait_queue_t* entry = queue->first) {
        // Each entry is unlinked and cleared before the preemption point, so that `finish_wait` in
        // a woken task sees an entry without a task and leaves the queue alone.
        queue->first = entry->next;
        cpu::wake(entry->task);
        *entry = {};
    }
    cpu::preemption_point();
}
