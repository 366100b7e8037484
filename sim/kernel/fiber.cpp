// A fiber is entered through `ucontext` once and by `_longjmp` from then on, since `swapcontext` makes a system call
// each time.

// The fortified `_longjmp` takes a jump to another stack for corruption.
#undef _FORTIFY_SOURCE

#include "sim/kernel/fiber.h"

#include "sim/base/stop.h"

#include <sys/mman.h>
#include <ucontext.h>

// Null in a build without the sanitizers.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {
[[gnu::weak]] void __sanitizer_start_switch_fiber(void** state, const void* stack, size_t size);
[[gnu::weak]] void __sanitizer_finish_switch_fiber(void* state, const void** previous_stack, size_t* previous_size);
[[gnu::weak]] void __asan_unpoison_memory_region(const volatile void* start, size_t size);
[[gnu::weak]] void __lsan_register_root_region(const void* start, size_t size);
[[gnu::weak]] void __lsan_unregister_root_region(const void* start, size_t size);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace sim {
namespace {

constexpr size_t stack_bytes = size_t{1} << 20;
constexpr size_t guard_bytes = size_t{1} << 16;

// The two ends of the switch that is under way.
Fiber* leaving;
Fiber* arriving;

} // namespace

Fiber::Fiber(void (*entry)()) : m_entry(entry), m_started(false), m_stack_size(stack_bytes)
{
    void* mapping =
        mmap(nullptr, guard_bytes + stack_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED || mprotect(mapping, guard_bytes, PROT_NONE) != 0)
        stop("the host has no memory for a thread's stack");
    m_mapping = static_cast<char*>(mapping);
    m_stack = m_mapping + guard_bytes;
    if (__lsan_register_root_region)
        __lsan_register_root_region(m_stack, m_stack_size);
}

Fiber::~Fiber()
{
    if (!m_mapping)
        return;
    if (__lsan_unregister_root_region)
        __lsan_unregister_root_region(m_stack, m_stack_size);
    if (__asan_unpoison_memory_region)
        __asan_unpoison_memory_region(m_stack, m_stack_size);
    munmap(m_mapping, guard_bytes + stack_bytes);
}

void Fiber::switch_to(Fiber& next)
{
    if (_setjmp(m_registers) == 0)
        jump_to(next, &m_sanitizer_state);
    arrive();
}

void Fiber::leave_for(Fiber& next)
{
    jump_to(next, nullptr);
}

void Fiber::start()
{
    arriving->arrive();
    arriving->m_entry();
}

// Not instrumented: the sanitizer may drop this fiber's frames as soon as it is told of the switch.
[[gnu::no_sanitize_address]] void Fiber::jump_to(Fiber& next, void** sanitizer_state)
{
    leaving = this;
    arriving = &next;
    if (__sanitizer_start_switch_fiber)
        __sanitizer_start_switch_fiber(sanitizer_state, next.m_stack, next.m_stack_size);
    if (next.m_started)
        _longjmp(next.m_registers, 1);

    next.m_started = true;
    static ucontext_t context;
    getcontext(&context);
    context.uc_stack.ss_sp = arriving->m_mapping + guard_bytes;
    context.uc_stack.ss_size = stack_bytes;
    makecontext(&context, start, 0);
    setcontext(&context);
    stop("the host cannot start a thread");
}

// This is also how the bounds of the process's own stack become known.
void Fiber::arrive()
{
    if (__sanitizer_finish_switch_fiber)
        __sanitizer_finish_switch_fiber(m_sanitizer_state, &leaving->m_stack, &leaving->m_stack_size);
}

} // namespace sim
