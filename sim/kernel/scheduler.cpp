// The one CPU: which task runs, when interrupts come in, and how the clock moves.
#include "sim/kernel/scheduler.h"

#include "sim/base/stop.h"
#include "sim/kernel/cpu.h"

#include <algorithm>
#include <deque>
#include <utility>

using namespace std::chrono_literals;

namespace sim {
namespace {

// How long a task may busy-wait before others of its priority get their turn.
constexpr Duration time_slice = 20ms;
// Periodic timers keep the clock going for ever, so a wait without a deadline counts as hung after this.
constexpr Duration longest_wait = 10min;

struct Machine {
    Machine()
    {
        main.name = "main";
        main.fiber = std::make_unique<Fiber>();
        main.internal = true;
        main.state = task_running;
    }

    task_struct main;
    std::deque<task_struct> created;
    std::vector<task_struct*> live{&main};
    task_struct* current = &main;
    std::unique_ptr<Fiber> last_ended; // a fiber cannot free the stack that it runs on
    u64 turns = 0;
    bool preemption_due = false;

    Duration clock{};
    Duration slice_used{};
    Duration main_blocked_at{};
    bool settling = false;

    int preempt_count = 0;
    int interrupt_depth = 0;
    bool irqs_disabled = false;
    std::deque<std::function<void()>> interrupts;
};

// Never destroyed: the process may exit on any fiber's stack.
Machine& machine = *new Machine;

bool preemptible()
{
    return !in_atomic() && !machine.irqs_disabled;
}

void run_pending_interrupts()
{
    if (cpu::next_timer_due() <= machine.clock)
        run_in_interrupt(cpu::run_due_timers);
    while (!machine.interrupts.empty()) {
        const auto handler = std::move(machine.interrupts.front());
        machine.interrupts.pop_front();
        run_in_interrupt(handler);
    }
    for (task_struct* task : machine.live) {
        if (task->wake_at <= machine.clock)
            cpu::wake(task);
    }
}

Duration next_event()
{
    Duration next = cpu::next_timer_due();
    for (const task_struct* task : machine.live)
        next = std::min(next, task->wake_at);
    return next;
}

task_struct* best_runnable()
{
    task_struct* best = nullptr;
    for (task_struct* task : machine.live) {
        if (task->state != task_running)
            continue;
        if (!best || task->priority > best->priority || (task->priority == best->priority && task->turn < best->turn))
            best = task;
    }
    return best;
}

[[noreturn]] void stop_as_all_blocked()
{
    std::string message = "all threads are blocked";
    for (const task_struct* task : machine.live)
        message += "; " + task->name + " waits for " + task->waits_for;
    for (const std::string& lock : held_locks())
        message += "; held: " + lock;
    stop(message);
}

void idle()
{
    if (machine.settling) {
        cpu::wake(&machine.main);
        return;
    }
    const Duration next = next_event();
    if (machine.main.wake_at == never && next - machine.main_blocked_at > longest_wait)
        stop_as_all_blocked();
    machine.clock = next;
}

task_struct& choose_next()
{
    for (;; idle()) {
        run_pending_interrupts();
        if (task_struct* next = best_runnable()) {
            machine.preemption_due = false;
            return *next;
        }
    }
}

void reschedule()
{
    task_struct& previous = *machine.current;
    task_struct& next = choose_next();
    if (&next == &previous)
        return;
    machine.current = &next;
    machine.slice_used = {};
    previous.fiber->switch_to(*next.fiber);
}

void run_current_task()
{
    cpu::exit_task(machine.current->body());
}

} // namespace

namespace cpu {

task_struct* create_task(const char* name, std::function<int()> body)
{
    task_struct& task = machine.created.emplace_back();
    set_task_comm(&task, name);
    task.body = std::move(body);
    task.fiber = std::make_unique<Fiber>(run_current_task);
    machine.live.push_back(&task);
    return &task;
}

void exit_task(int exit_code)
{
    task_struct& task = *machine.current;
    if (&task == &machine.main)
        stop("the main task tries to end as a kernel thread");
    if (const char* lock = newest_lock_of(&task))
        stop("thread " + task.name + " ends with " + lock + " held");
    check_may_sleep("its end");

    task.ended = true;
    task.exit_code = exit_code;
    task.state = task_uninterruptible;
    std::erase(machine.live, &task);
    wake_up(&task.joiners);

    machine.current = &choose_next();
    machine.last_ended = std::move(task.fiber);
    machine.last_ended->leave_for(*machine.current->fiber);
}

int join(task_struct* task)
{
    wake(task);
    wait_until(task->joiners, "the end of a thread", never, [task] { return task->ended; });
    return task->exit_code;
}

bool wake(task_struct* task)
{
    task->wake_at = never;
    if (task->ended || task->state == task_running)
        return false;
    task->state = task_running;
    task->turn = ++machine.turns;
    if (!task->internal && task->priority > machine.current->priority)
        machine.preemption_due = true;
    return true;
}

void preemption_point()
{
    if (machine.preemption_due && preemptible() && machine.current->state == task_running)
        reschedule();
}

void check_may_sleep(const char* what)
{
    if (preemptible())
        return;
    if (in_interrupt())
        stop(std::string("an interrupt handler waits for ") + what);
    const char* lock = newest_lock_of(machine.current);
    stop(machine.current->name + " waits for " + what + " with interrupts or preemption off" +
         (lock ? std::string(", holding ") + lock : ""));
}

void block(Duration deadline, const char* what)
{
    check_may_sleep(what);
    task_struct& task = *machine.current;
    if (task.state == task_interruptible && task.signalled)
        task.state = task_running;
    if (task.state == task_running)
        task.turn = ++machine.turns;
    else
        task.wake_at = deadline;
    task.waits_for = what;
    if (&task == &machine.main)
        machine.main_blocked_at = machine.clock;
    reschedule();
}

void sleep_until(Duration deadline)
{
    wait_queue_head_t nobody;
    wait_until(nobody, "time to pass", deadline, [] { return false; });
}

void pass_time(Duration time)
{
    machine.clock += time;
}

void busy_wait(Duration time)
{
    if (!preemptible() || machine.current->state != task_running) {
        pass_time(time);
        return;
    }
    const Duration end = machine.clock + time;
    while (machine.clock < end) {
        const Duration step = std::clamp(next_event(), machine.clock, end) - machine.clock;
        machine.clock += step;
        machine.slice_used += step;
        if (machine.slice_used >= time_slice) {
            machine.slice_used = {};
            machine.current->turn = ++machine.turns;
        }
        reschedule();
    }
}

} // namespace cpu

Duration now()
{
    return machine.clock;
}

void settle()
{
    if (machine.current != &machine.main)
        stop("thread " + machine.current->name + " tries to settle the simulation");
    machine.settling = true;
    set_current_state(task_uninterruptible);
    cpu::block(never, "the others to settle");
    machine.settling = false;
}

void advance(Duration time)
{
    cpu::sleep_until(machine.clock + time);
    settle();
}

void defer_interrupt(std::function<void()> handler)
{
    machine.interrupts.push_back(std::move(handler));
}

void run_in_interrupt(const std::function<void()>& handler)
{
    ++machine.interrupt_depth;
    run_command("an interrupt handler", handler);
    --machine.interrupt_depth;
}

CommandScope::CommandScope(const char* name)
    : m_name(name), m_locks(cpu::locks_held_by(machine.current)), m_preempt_count(machine.preempt_count),
      m_irqs_disabled(machine.irqs_disabled), m_address_limit(machine.current->address_limit)
{
}

CommandScope::~CommandScope()
{
    if (cpu::locks_held_by(machine.current) > m_locks)
        stop(std::string(m_name) + " returns with " + cpu::newest_lock_of(machine.current) + " held");
    if (machine.preempt_count != m_preempt_count)
        stop(std::string(m_name) + " returns with preemption off");
    if (machine.irqs_disabled != m_irqs_disabled)
        stop(std::string(m_name) + " returns with interrupts off");
    if (machine.current->address_limit != m_address_limit)
        stop(std::string(m_name) + " returns with the address limit lifted");
}

std::vector<ThreadInfo> threads()
{
    std::vector<ThreadInfo> found;
    for (const task_struct* task : machine.live) {
        if (!task->internal)
            found.push_back({task->name, task->policy, task->priority, task->nice});
    }
    return found;
}

} // namespace sim

using sim::machine;

task_struct* current_task()
{
    return machine.current;
}

bool in_interrupt()
{
    return machine.interrupt_depth > 0;
}

bool in_atomic()
{
    return in_interrupt() || machine.preempt_count > 0;
}

bool irqs_disabled()
{
    return machine.irqs_disabled;
}

irq_flags_t local_irq_save()
{
    return std::exchange(machine.irqs_disabled, true) ? 1 : 0;
}

void local_irq_restore(irq_flags_t flags)
{
    machine.irqs_disabled = flags != 0;
    sim::cpu::preemption_point();
}

void preempt_disable()
{
    ++machine.preempt_count;
}

void preempt_enable()
{
    if (--machine.preempt_count < 0)
        sim::stop(machine.current->name + " enables preemption, which is not off");
    sim::cpu::preemption_point();
}
