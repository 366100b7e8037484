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

Fiber::Fiber(void (*entry)()) : entry_(entry), started_(false), stack_size_(stack_bytes)
{
    void* mapping =
        mmap(nullptr, guard_bytes + stack_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED || mprotect(mapping, guard_bytes, PROT_NONE) != 0)
        stop("the host has no memory for a thread's stack");
    mapping_ = static_cast<char*>(mapping);
    stack_ = mapping_ + guard_bytes;
    if (__lsan_register_root_region)
        __lsan_register_root_region(stack_, stack_size_);
}

Fiber::~Fiber()
{
    if (!mapping_)
        return;
    if (__lsan_unregister_root_region)
        __lsan_unregister_root_region(stack_, stack_size_);
    if (__asan_unpoison_memory_region)
        __asan_unpoison_memory_region(stack_, stack_size_);
    munmap(mapping_, guard_bytes + stack_bytes);
}

void Fiber::switch_to(Fiber& next)
{
    if (_setjmp(registers_) == 0)
        jump_to(next, &sanitizer_state_);
    arrive();
}

void Fiber::leave_for(Fiber& next)
{
    jump_to(next, nullptr);
}

void Fiber::start()
{
    arriving->arrive();
    arriving->entry_();
}

// Not instrumented: the sanitizer may drop this fiber's frames as soon as it is told of the switch.
[[gnu::no_sanitize_address]] void Fiber::jump_to(Fiber& next, void** sanitizer_state)
{
    leaving = this;
    arriving = &next;
    if (__sanitizer_start_switch_fiber)
        __sanitizer_start_switch_fiber(sanitizer_state, next.stack_, next.stack_size_);
    if (next.started_)
        _longjmp(next.registers_, 1);

    next.started_ = true;
    static ucontext_t context;
    getcontext(&context);
    context.uc_stack.ss_sp = arriving->mapping_ + guard_bytes;
    context.uc_stack.ss_size = stack_bytes;
    makecontext(&context, start, 0);
    setcontext(&context);
    stop("the host cannot start a thread");
}

// This is also how the bounds of the process's own stack become known.
void Fiber::arrive()
{
    if (__sanitizer_finish_switch_fiber)
        __sanitizer_finish_switch_fiber(sanitizer_state_, &leaving->stack_, &leaving->stack_size_);
}

} // namespace sim
