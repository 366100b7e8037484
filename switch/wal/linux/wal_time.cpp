// Clocks, timers and the calibrated busy wait.
#include "kernel/time.h"
#include "wal/linux/wal.h"

#include <algorithm>

namespace dax {
namespace {

constexpr u32 usecs_per_second = 1'000'000;
constexpr u32 nsecs_per_usec = 1000;
constexpr u32 max_loops = 0x1000;

// Turns of the busy loop in a microsecond; 0 until calibrated. Neither is locked: a race only skews one wait.
u32 loops;
volatile u32 _wal_udelay_counter;

void spin(u32 microseconds)
{
    for (; microseconds > 0; --microseconds) {
        for (u32 turn = 0; turn < loops; ++turn) {
            _wal_udelay_counter = _wal_udelay_counter + 1;
            cpu_relax();
        }
    }
}

// Whether what the loop now takes for a tick really lasts a tick or longer.
bool spin_fills_a_tick()
{
    const u32 previous = jiffies();
    while (jiffies() == previous)
        cpu_relax();
    const u32 start = jiffies();
    spin(usecs_per_jiffy);
    return jiffies() != start;
}

// Doubles the count until it is enough, then counts up from the last one that was not.
void calibrate()
{
    loops = 1;
    bool is_enough = false;
    while (!is_enough && loops < max_loops) {
        is_enough = spin_fills_a_tick();
        loops *= 2;
    }

    const u32 limit = loops / 2;
    loops = std::max(loops / 4, 1U);
    is_enough = false;
    while (!is_enough && loops < limit) {
        is_enough = spin_fills_a_tick();
        ++loops;
    }
}

} // namespace

void wal_udelay(u32 microseconds)
{
    if (loops == 0 || microseconds == 0)
        calibrate();
    spin(microseconds);
}

u32 wal_ms2abs_jiffies(u32 milliseconds)
{
    return jiffies() + msecs_to_jiffies(milliseconds);
}

int wal_timer_start(u32 milliseconds, TimerCallback callback, unsigned long data, timer_list* timer)
{
    init_timer(timer);
    timer->expires = wal_ms2abs_jiffies(milliseconds);
    timer->function = callback;
    timer->data = data;
    add_timer(timer);
    return 0;
}

int wal_timer_settime(timer_list* timer, u32 milliseconds)
{
    mod_timer(timer, wal_ms2abs_jiffies(milliseconds));
    return 0;
}

int wal_timer_delete(timer_list* timer)
{
    return del_timer(timer);
}

u32 wal_time()
{
    kernel_timeval now{};
    do_gettimeofday(&now);
    return now.tv_sec;
}

void wal_time_ns(u32* seconds, u32* nanoseconds)
{
    kernel_timespec now{};
    getnstimeofday(&now);
    *seconds = now.tv_sec;
    *nanoseconds = now.tv_nsec;
}

u32 wal_time_usecs()
{
    kernel_timespec now{};
    getrawmonotonic(&now);
    return now.tv_sec * usecs_per_second + now.tv_nsec / nsecs_per_usec;
}

u32 wal_time_tick()
{
    return static_cast<u32>(jiffies_64_to_clock_t(get_jiffies_64()));
}

u32 wal_strftime(char* buffer, u32 size, const char* format, u32 time)
{
    rtc_time calendar{};
    rtc_time_to_tm(time, &calendar);
    wal_snprintf(buffer, size, format, calendar.tm_mon, calendar.tm_mday, calendar.tm_year, calendar.tm_hour,
                 calendar.tm_min, calendar.tm_sec);
    return time;
}

} // namespace dax
