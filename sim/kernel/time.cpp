// Clocks, delays and timers.
#include "kernel/time.h"

#include "kernel/timer.h"
#include "sim/base/stop.h"
#include "sim/kernel/cpu.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace cpu = sim::cpu;
using sim::Duration;
using std::chrono::seconds;

namespace {

constexpr Duration jiffy{usecs_per_jiffy};
constexpr u32 clock_t_per_second = 100;
constexpr u32 nsecs_per_usec = 1000;
// A loop that does nothing but read the clock must still see it move.
constexpr int free_clock_reads = 1000;

// Added to the simulation's clock to give the wall time, so setting the wall clock moves only this
// offset.
Duration wall_clock_at_boot = seconds(1'577'836'800); // 1 January 2020
Duration busy_time;

// Timers that are due together run in the order of their arming.
std::multimap<Duration, timer_list*> timers;
// Holds each armed timer's place in `timers`, so that it can be removed without a search; both
// containers change together.
std::unordered_map<const timer_list*, decltype(timers)::iterator> armed;

Duration read_clock()
{
    static Duration last_reading;
    static int repeats;
    // The 1001st repeated reading moves the clock by one microsecond, and so does each one after
    // it, since the count starts again only when time has passed between two readings.
    repeats = sim::now() == last_reading ? repeats + 1 : 0;
    if (repeats > free_clock_reads)
        cpu::pass_time(Duration(1));
    return last_reading = sim::now();
}

kernel_timespec to_timespec(Duration time)
{
    // 1'500'000 µs gives 1 s and 500'000 * 1000 ns. The remainder stays below a second, so the
    // product fits in 32 bits.
    return {static_cast<u32>(time / seconds(1)), static_cast<u32>((time % seconds(1)).count()) * nsecs_per_usec};
}

void delay(Duration time)
{
    busy_time += time;
    cpu::busy_wait(time);
}

} // namespace

namespace sim {

Duration cpu::deadline_in_jiffies(s32 count)
{
    // Counts from the start of the present jiffy: in the middle of jiffy 7, a count of 2 gives the
    // start of jiffy 9, which is one and a half jiffies away.
    return count == max_schedule_timeout ? never : (now() / jiffy + count) * jiffy;
}

s32 cpu::jiffies_until(Duration deadline)
{
    return deadline == never ? max_schedule_timeout
                             : static_cast<s32>(std::max<s64>(deadline / jiffy - now() / jiffy, 0));
}

Duration cpu::next_timer_due()
{
    return timers.empty() ? never : timers.begin()->first;
}

void cpu::run_due_timers()
{
    while (next_timer_due() <= now()) {
        timer_list* timer = timers.begin()->second;
        // Disarmed before the call, so that the function may arm its own timer again. The loop
        // looks up the first timer afresh each time because a function may add or delete others.
        del_timer(timer);
        timer->function(timer->data);
    }
}

size_t armed_timers()
{
    return timers.size();
}

Duration busy_wait_time()
{
    return busy_time;
}

void set_wall_clock(u32 seconds_since_1970)
{
    wall_clock_at_boot = seconds(seconds_since_1970) - now();
}

} // namespace sim

u32 jiffies()
{
    return static_cast<u32>(get_jiffies_64());
}

u64 get_jiffies_64()
{
    return static_cast<u64>(read_clock() / jiffy);
}

u64 jiffies_64_to_clock_t(u64 ticks)
{
    // Multiplied first, so that the division does not lose the fraction of a second.
    return ticks * clock_t_per_second / jiffies_per_second;
}

void do_gettimeofday(kernel_timeval* now)
{
    kernel_timespec exact{};
    getnstimeofday(&exact);
    *now = {exact.tv_sec, exact.tv_nsec / nsecs_per_usec};
}

void getnstimeofday(kernel_timespec* now)
{
    *now = to_timespec(wall_clock_at_boot + read_clock());
}

void getrawmonotonic(kernel_timespec* now)
{
    *now = to_timespec(read_clock());
}

// Not through the C library, whose time ends in 2038 on the 32-bit target.
void rtc_time_to_tm(u32 seconds_since_1970, rtc_time* calendar)
{
    using namespace std::chrono;
    // 90'061 is one day and 3661 s: 2 January 1970, 01:01:01, stored as day 2, month 0 and year
    // 70.
    const sys_seconds time{seconds(seconds_since_1970)};
    const sys_days midnight = floor<days>(time);
    const year_month_day date(midnight);
    const hh_mm_ss of_day(time - midnight);
    *calendar = {
        .tm_sec = static_cast<int>(of_day.seconds().count()),
        .tm_min = static_cast<int>(of_day.minutes().count()),
        .tm_hour = static_cast<int>(of_day.hours().count()),
        .tm_mday = static_cast<int>(unsigned{date.day()}),
        .tm_mon = static_cast<int>((date.month() - January).count()),
        .tm_year = static_cast<int>((date.year() - 1900y).count()),
    };
}

// One jiffy more, since a part of the present one is over.
void msleep(u32 msecs)
{
    cpu::sleep_until(cpu::deadline_in_jiffies(static_cast<s32>(msecs_to_jiffies(msecs) + 1)));
}

void udelay(u32 usecs)
{
    delay(Duration(usecs));
}

void mdelay(u32 msecs)
{
    delay(std::chrono::milliseconds(msecs));
}

void cpu_relax()
{
    cpu::busy_wait(Duration(1));
}

void init_timer(timer_list* timer)
{
    // Asks `armed` and not `pending`, which need not hold a valid value before the first
    // initialisation.
    if (armed.contains(timer))
        sim::stop("an armed timer is initialised");
    timer->pending = false;
}

void add_timer(timer_list* timer)
{
    if (mod_timer(timer, timer->expires) != 0)
        sim::stop("an armed timer is added again");
}

int mod_timer(timer_list* timer, u32 expires)
{
    if (!timer->function)
        sim::stop("a timer without a function is armed");
    const int was_armed = del_timer(timer);
    // The signed difference survives the wrap of the 32-bit count: from 0xfffffffe to an expiry of
    // 5 it is 7. An expiry 10 jiffies back gives -10, which becomes 1.
    const auto ahead = static_cast<s32>(expires - static_cast<u32>(sim::now() / jiffy));
    timer->expires = expires;
    timer->pending = true;
    // An expiry that is not in the future is met at the next tick.
    armed[timer] = timers.emplace(cpu::deadline_in_jiffies(std::max(ahead, 1)), timer);
    return was_armed;
}

int del_timer(timer_list* timer)
{
    const auto entry = armed.find(timer);
    if (entry == armed.end())
        return 0;
    // Goes first, since the iterator is stored in the entry that the next line erases.
    timers.erase(entry->second);
    armed.erase(entry);
    timer->pending = false;
    return 1;
}
