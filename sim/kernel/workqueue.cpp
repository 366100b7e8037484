// The two threads that run queued jobs: the kernel's shared work queue and the SDK's callback thread.
#include "kernel/workqueue.h"

#include "kernel/time.h"
#include "sim/base/stop.h"
#include "sim/kernel/cpu.h"

#include <deque>
#include <utility>

namespace cpu = sim::cpu;

namespace {

// Above ordinary tasks and below the driver's transmit thread.
constexpr int callback_priority = 50;

// Runs jobs one after another in the order of their adding, on a thread that is created with the
// first job. The thread keeps a pointer to this object, which must therefore outlive the thread
// and stay in place.
class JobThread {
public:
    JobThread(const char* name, const char* job_name, int priority) noexcept
        : m_name(name), m_job_name(job_name), m_priority(priority)
    {
    }

    void add(std::function<void()> job)
    {
        m_jobs.push_back(std::move(job));
        if (!m_task) {
            m_task = cpu::create_task(m_name, [this]() -> int { run(); });
            m_task->internal = true;
            m_task->priority = m_priority;
        }
        // A busy thread needs no wake-up: it looks at the queue again before it blocks.
        if (!m_busy)
            cpu::wake(m_task);
    }

    size_t waiting() const { return m_jobs.size(); }

private:
    [[noreturn]] void run()
    {
        for (;;) {
            m_busy = true;
            while (!m_jobs.empty()) {
                // Taken out before it runs, so that the job may add others and `waiting` does not
                // count it.
                const auto job = std::move(m_jobs.front());
                m_jobs.pop_front();
                sim::run_command(m_job_name, job);
            }
            m_busy = false;
            set_current_state(task_uninterruptible);
            cpu::block(sim::never, "work");
        }
    }

    const char* m_name;
    const char* m_job_name;
    int m_priority;
    task_struct* m_task = nullptr;
    bool m_busy = false; // a job's own sleep must not be cut short
    std::deque<std::function<void()>> m_jobs;
};

JobThread shared_queue("events", "a work item", 0);
JobThread callbacks("sdk callbacks", "an SDK callback", callback_priority);

// False if the item is waiting already.
bool claim(work_struct& work)
{
    if (!work.func)
        sim::stop("a work item without a handler is queued");
    // `pending` stays set through the delay and the time in the queue, so a second request in
    // between is refused.
    return !std::exchange(work.pending, true);
}

void enqueue(work_struct* work)
{
    shared_queue.add([work] {
        // Cleared before the handler runs, so that the handler can queue its own item again.
        work->pending = false;
        work->func(work);
    });
}

void end_delay(unsigned long work)
{
    // The item was claimed when the timer was set; `schedule_work` would find it pending and drop
    // it.
    enqueue(reinterpret_cast<work_struct*>(work)); // NOLINT(performance-no-int-to-ptr): a timer's data is an integer
}

} // namespace

void sim::defer(std::function<void()> callback)
{
    callbacks.add(std::move(callback));
}

size_t sim::queued_works()
{
    return shared_queue.waiting();
}

void init_work(work_struct* work, work_func_t handler)
{
    *work = {.func = handler, .pending = false};
}

void init_delayed_work(delayed_work* work, work_func_t handler)
{
    init_work(&work->work, handler);
    init_timer(&work->timer);
}

bool schedule_work(work_struct* work)
{
    if (!claim(*work))
        return false;
    enqueue(work);
    return true;
}

bool schedule_delayed_work(delayed_work* work, u32 delay_jiffies)
{
    // A timer would wait for the next tick at least.
    if (delay_jiffies == 0)
        return schedule_work(&work->work);
    // A repeated request leaves the running delay as it is.
    if (!claim(work->work))
        return false;
    work->timer.function = end_delay;
    work->timer.data = reinterpret_cast<unsigned long>(&work->work);
    mod_timer(&work->timer, jiffies() + delay_jiffies);
    return true;
}
