// Clocks, sleeps and busy waits.
#pragma once

#include "kernel/types.h"

inline constexpr u32 jiffies_per_second = 250;
inline constexpr u32 msecs_per_jiffy = 1000 / jiffies_per_second;
inline constexpr u32 usecs_per_jiffy = 1000 * msecs_per_jiffy;

// A part of a jiffy counts as a whole one.
constexpr u32 msecs_to_jiffies(u32 msecs)
{
    return msecs / msecs_per_jiffy + (msecs % msecs_per_jiffy != 0 ? 1 : 0);
}

constexpr u32 usecs_to_jiffies(u32 usecs)
{
    return usecs / usecs_per_jiffy + (usecs % usecs_per_jiffy != 0 ? 1 : 0);
}

struct kernel_timeval {
    u32 tv_sec;
    u32 tv_usec;
};

struct kernel_timespec {
    u32 tv_sec;
    u32 tv_nsec;
};

struct rtc_time {
    int tm_sec;
    int tm_min;
    int tm_hour;
    int tm_mday;
    int tm_mon;  // from 0
    int tm_year; // from 1900
};

extern "C" {

// The tick counter. It wraps, so only differences of it can be compared.
u32 jiffies();
u64 get_jiffies_64();
// To hundredths of a second.
u64 jiffies_64_to_clock_t(u64 ticks);

void do_gettimeofday(kernel_timeval* now);
void getnstimeofday(kernel_timespec* now);
void getrawmonotonic(kernel_timespec* now);
void rtc_time_to_tm(u32 seconds_since_1970, rtc_time* calendar);

void msleep(u32 msecs);

void udelay(u32 usecs);
void mdelay(u32 msecs);
// Belongs in every loop that spins on a clock.
void cpu_relax();
}
