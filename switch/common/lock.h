// Guards that hold a lock, or keep interrupts or preemption off, until the end of their scope.
#pragma once

#include "kernel/context.h"
#include "kernel/file.h"
#include "kernel/netdevice.h"
#include "kernel/sync.h"
#include "sdk/sal.h"

namespace dax {

namespace detail {

struct Pinned {
    Pinned() = default;
    Pinned(const Pinned&) = delete;
    Pinned& operator=(const Pinned&) = delete;
};

template<void (*Enter)(), void (*Leave)()>
class [[nodiscard]] SectionGuard : Pinned {
public:
    SectionGuard() { Enter(); }
    ~SectionGuard() { Leave(); }
};

template<typename Lock, void (*Take)(Lock*), void (*Give)(Lock*)>
class [[nodiscard]] KernelLockGuard : Pinned {
public:
    explicit KernelLockGuard(Lock& lock) : m_lock(lock) { Take(&m_lock); }
    ~KernelLockGuard() { Give(&m_lock); }

private:
    Lock& m_lock;
};

template<typename Handle, int (*Take)(Handle, int), int (*Give)(Handle)>
class [[nodiscard]] SdkLockGuard : Pinned {
public:
    explicit SdkLockGuard(Handle lock) : m_held(lock && Take(lock, sal_wait_forever) == 0 ? lock : nullptr) {}
    ~SdkLockGuard() { unlock(); }

    explicit operator bool() const { return m_held != nullptr; }

    // Gives the lock back before the end of the scope.
    void unlock()
    {
        if (m_held)
            Give(m_held);
        m_held = nullptr;
    }

private:
    Handle m_held;
};

} // namespace detail

using MutexGuard = detail::KernelLockGuard<mutex, mutex_lock, mutex_unlock>;
using SemaphoreGuard = detail::KernelLockGuard<semaphore, down, up>;

// False when the lock was not taken: the SDK refused, or start-up could not create it.
using SdkSemaphoreGuard = detail::SdkLockGuard<sal_sem_t, sal_sem_take, sal_sem_give>;
using SdkMutexGuard = detail::SdkLockGuard<sal_mutex_t, sal_mutex_take, sal_mutex_give>;

using PreemptionOff = detail::SectionGuard<preempt_disable, preempt_enable>;
using RtnlGuard = detail::SectionGuard<rtnl_lock, rtnl_unlock>;
using DeviceListGuard = detail::SectionGuard<dev_base_read_lock, dev_base_read_unlock>;

class [[nodiscard]] InterruptsOff : detail::Pinned {
public:
    InterruptsOff() : m_flags(local_irq_save()) {}
    ~InterruptsOff() { local_irq_restore(m_flags); }

private:
    irq_flags_t m_flags;
};

// Also keeps interrupts off, so the lock may be shared with them.
class [[nodiscard]] SpinLockGuard : detail::Pinned {
public:
    explicit SpinLockGuard(spinlock_t& lock) : m_lock(lock), m_flags(spin_lock_irqsave(&lock)) {}
    ~SpinLockGuard() { spin_unlock_irqrestore(&m_lock, m_flags); }

private:
    spinlock_t& m_lock;
    irq_flags_t m_flags;
};

// Lifts the task's address limit, so that file operations accept kernel buffers.
class [[nodiscard]] KernelBuffersAllowed : detail::Pinned {
public:
    KernelBuffersAllowed() : m_limit(get_fs()) { set_fs(kernel_ds); }
    ~KernelBuffersAllowed() { set_fs(m_limit); }

private:
    mm_segment_t m_limit;
};

} // namespace dax
