#include "sdk/sal.h"

#include "kernel/time.h"
#include "sim/base/faults.h"
#include "sim/base/heap.h"
#include "sim/base/stop.h"
#include "sim/kernel/cpu.h"
#include "sim/sdk/sal.h"

namespace cpu = sim::cpu;

struct sal_sem_s {
    semaphore sem;
    sal_sem_kind kind;
};

struct sal_mutex_s {
    mutex lock;
    int depth;
};

namespace {

std::string refused_lock;

bool is_refused(const char* name)
{
    return !refused_lock.empty() && name && refused_lock == name;
}

sim::Duration deadline_in(int timeout_usecs)
{
    return timeout_usecs == sal_wait_forever ? sim::never : sim::now() + sim::Duration(timeout_usecs);
}

template<typename Object>
Object* create(const char* function, const Object& value)
{
    void* block = sim::heap_allocate(function, sizeof(Object));
    return block ? new (block) Object(value) : nullptr;
}

template<typename Object>
Object& existing(Object* object, const char* function)
{
    if (!sim::is_live_block(object))
        sim::stop(std::string(function) + " is given a handle that does not exist");
    return *object;
}

} // namespace

void sim::refuse_sdk_lock(std::string name)
{
    refused_lock = std::move(name);
}

void* sal_alloc(size_t size, const char*)
{
    return sim::heap_allocate("sal_alloc", size);
}

void sal_free(void* block)
{
    sim::heap_free("sal_alloc", block);
}

sal_sem_t sal_sem_create(const char* name, sal_sem_kind kind, int initial_count)
{
    sal_sem_s fresh{.kind = kind};
    sema_init(&fresh.sem, static_cast<u32>(initial_count), name);
    return create("sal_sem_create", fresh);
}

void sal_sem_destroy(sal_sem_t sem)
{
    const semaphore& state = existing(sem, __func__).sem;
    if (state.waiters.first || (state.is_lock && state.count == 0))
        sim::stop(std::string(state.name) + " is destroyed while it is in use");
    sim::heap_free("sal_sem_create", sem);
}

int sal_sem_take(sal_sem_t sem, int timeout_usecs)
{
    semaphore& state = existing(sem, __func__).sem;
    return !is_refused(state.name) && cpu::take(state, deadline_in(timeout_usecs)) ? 0 : -1;
}

int sal_sem_give(sal_sem_t sem)
{
    semaphore& state = existing(sem, __func__).sem;
    const bool already_signalled = sem->kind == sal_sem_binary && !state.is_lock && state.count > 0;
    if (!already_signalled)
        up(&state);
    return 0;
}

sal_mutex_t sal_mutex_create(const char* name)
{
    return create("sal_mutex_create", sal_mutex_s{.lock = {.name = name}, .depth = 0});
}

void sal_mutex_destroy(sal_mutex_t lock)
{
    if (existing(lock, __func__).depth > 0)
        sim::stop(std::string(lock->lock.name) + " is destroyed while it is in use");
    sim::heap_free("sal_mutex_create", lock);
}

int sal_mutex_take(sal_mutex_t lock, int timeout_usecs)
{
    mutex& state = existing(lock, __func__).lock;
    if (is_refused(state.name))
        return -1;
    const bool own = state.owner == current_task();
    if (!own && !cpu::take(state, deadline_in(timeout_usecs)))
        return -1;
    ++lock->depth;
    return 0;
}

int sal_mutex_give(sal_mutex_t lock)
{
    if (--existing(lock, __func__).depth <= 0 || lock->lock.owner != current_task())
        mutex_unlock(&lock->lock);
    return 0;
}

sal_thread_t sal_thread_create(const char* name, int stack_size, int priority, void (*body)(void*), void* argument)
{
    if (sim::enter_call(__func__, sim::any_unit, {stack_size, priority}) != 0)
        return nullptr;
    task_struct* task = cpu::create_task(name, [=] {
        body(argument);
        return 0;
    });
    cpu::wake(task);
    return reinterpret_cast<sal_thread_t>(task);
}

int sal_thread_destroy(sal_thread_t thread)
{
    sim::note_call(__func__);
    auto* task = reinterpret_cast<task_struct*>(thread);
    if (!task || task->cancelled)
        sim::stop("sal_thread_destroy is given a handle that does not exist");
    task->cancelled = true;
    cpu::join(task);
    return 0;
}

// The simulated SDK defers no calls of its own.
void sal_dpc_term()
{
    sim::note_call(__func__);
}

void sal_sleep(int seconds)
{
    cpu::sleep_until(sim::now() + std::chrono::seconds(seconds));
}

void sal_usleep(u32 usecs)
{
    cpu::sleep_until(sim::now() + sim::Duration(usecs));
}

void sal_udelay(u32 usecs)
{
    udelay(usecs);
}

u32 sal_time_usecs()
{
    return static_cast<u32>(sim::now().count());
}
