// The SDK's own system layer: memory, locks, threads and time.
#pragma once

#include "kernel/types.h"

using sal_sem_t = struct sal_sem_s*;
using sal_mutex_t = struct sal_mutex_s*;
using sal_thread_t = struct sal_thread_s*;

enum sal_sem_kind : u32 {
    sal_sem_counting,
    sal_sem_binary,
};

inline constexpr int sal_wait_forever = -1;

// Whatever creates something answers null on failure, and keeps the name that it is given without copying it.
extern "C" {

void* sal_alloc(size_t size, const char* name);
void sal_free(void* block);

sal_sem_t sal_sem_create(const char* name, sal_sem_kind kind, int initial_count);
void sal_sem_destroy(sal_sem_t sem);
// 0, or -1 when the semaphore was not taken.
int sal_sem_take(sal_sem_t sem, int timeout_usecs);
int sal_sem_give(sal_sem_t sem);

// The owner of a mutex may take it again.
sal_mutex_t sal_mutex_create(const char* name);
void sal_mutex_destroy(sal_mutex_t lock);
// 0, or -1 when the mutex was not taken.
int sal_mutex_take(sal_mutex_t lock, int timeout_usecs);
int sal_mutex_give(sal_mutex_t lock);

sal_thread_t sal_thread_create(const char* name, int stack_size, int priority, void (*body)(void* argument),
                               void* argument);
// Returns when the thread has ended. One that goes on waiting is ended where it waits.
int sal_thread_destroy(sal_thread_t thread);

// Ends the SDK's deferred-call thread.
void sal_dpc_term();

void sal_sleep(int seconds);
void sal_usleep(u32 usecs);
void sal_udelay(u32 usecs);
u32 sal_time_usecs();
}
