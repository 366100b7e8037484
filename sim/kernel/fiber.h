// A stack of execution that is switched to by hand.
#pragma once

#include <csetjmp>
#include <cstddef>

namespace sim {

class Fiber {
public:
    // Stands for the process's own stack.
    Fiber() = default;
    // Runs `entry`, which must not return, at the first switch to it.
    explicit Fiber(void (*entry)());
    ~Fiber();
    Fiber(const Fiber&) = delete;
    Fiber& operator=(const Fiber&) = delete;

    // Called on the running fiber; returns when another one switches back.
    void switch_to(Fiber& next);
    // The same for a fiber that never runs again. Another fiber may then destroy it.
    [[noreturn]] void leave_for(Fiber& next);

private:
    static void start();
    [[noreturn]] void jump_to(Fiber& next, void** sanitizer_state);
    void arrive();

    void (*m_entry)() = nullptr;
    bool m_started = true;
    std::jmp_buf m_registers{};
    char* m_mapping = nullptr;
    const void* m_stack = nullptr;
    size_t m_stack_size = 0;
    void* m_sanitizer_state = nullptr;
};

} // namespace sim
