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

class JobThread {
public:
    JobThread(const char* name, const char* job_name, int priority) noexcept
        : name_(name), job_name_(job_name), priority_(priority)
    {
    }

    void add(std::function<void()> job)
    {
        jobs_.push_back(std::move(job));
        if (!task_) {
            task_ = cpu::create_task(name_, [this]() -> int { run(); });
            task_->internal = true;
            task_->priority = priority_;
        }
        if (!busy_)
            cpu::wake(task_);
    }

    size_t waiting() const { return jobs_.size(); }

private:
    [[noreturn]] void run()
    {
        for (;;) {
            busy_ = true;
            while (!jobs_.empty()) {
                const auto job = std::move(jobs_.front());
                jobs_.pop_front();
                sim::run_command(job_name_, job);
            }
            busy_ = false;
            set_current_state(task_uninterruptible);
            cpu::block(sim::never, "work");
        }
    }

    const char* name_;
    const char* job_name_;
    int priority_;
    task_struct* task_ = nullptr;
    bool busy_ = false; // a job's own sleep must not be cut short
    std::deque<std::function<void()>> jobs_;
};

JobThread shared_queue("events", "a work item", 0);
JobThread callbacks("sdk callbacks", "an SDK callback", callback_priority);

// False if the item is waiting already.
bool claim(work_struct& work)
{
    if (!work.func)
        sim::stop("a work item without a handler is queued");
    return !std::exchange(work.pending, true);
}

void enqueue(work_struct* work)
{
    shared_queue.add([work] {
        work->pending = false;
        work->func(work);
    });
}

void end_delay(unsigned long work)
{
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
    if (delay_jiffies == 0)
        return schedule_work(&work->work);
    if (!claim(work->work))
        return false;
    work->timer.function = end_delay;
    work->timer.data = reinterpret_cast<unsigned long>(&work->work);
    mod_timer(&work->timer, jiffies() + delay_jiffies);
    return true;
}
