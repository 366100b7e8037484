#include "common/lock.h"
#include "kernel/time.h"
#include "tests/support/assertions.h"
#include "tests/support/fixture.h"
#include "wal/linux/wal.h"

namespace dax::test {
namespace {

using testing::AllOf;
using testing::Ge;
using testing::Le;

s64 usecs_spent_in(void (*wait)(u32), u32 amount)
{
    const sim::Duration start = sim::now();
    wait(amount);
    return (sim::now() - start).count();
}

u32 ticks_spent_in(void (*wait)(u32), u32 amount)
{
    const u32 start = jiffies();
    wait(amount);
    return jiffies() - start;
}

TEST(WalSleep, ATaskSleepsWholeTicksOrYields)
{
    EXPECT_EQ(ticks_spent_in(wal_sleep, 3), 750U);
    EXPECT_EQ(ticks_spent_in(wal_usleep, 4001), 2U);
    EXPECT_EQ(ticks_spent_in(wal_usleep, 8000), 2U);
    EXPECT_EQ(ticks_spent_in(wal_usleep, 8001), 3U);
    EXPECT_THAT(usecs_spent_in(wal_msleep, 20), AllOf(Ge(20'000), Le(24'000)));
    EXPECT_THAT(usecs_spent_in(wal_usleep, 1500), AllOf(Ge(1500), Le(1600)));
    EXPECT_EQ(sim::busy_wait_time(), 0us);
}

TEST(WalSleep, AtomicContextBusyWaits)
{
    const PreemptionOff atomic;
    wal_usleep(2500);
    EXPECT_EQ(sim::busy_wait_time(), 2500us);
    wal_msleep(0);
    wal_msleep(3);
    EXPECT_EQ(sim::busy_wait_time(), 5500us);
}

TEST(WalSleep, AnInterruptMayOnlyWaitBriefly)
{
    Assertions assertions;
    sim::run_in_interrupt([&] {
        wal_thread_yield();
        EXPECT_GE(usecs_spent_in(wal_usleep, 999), 999);
        EXPECT_THAT(assertions.take(), IsEmpty());
        EXPECT_GE(usecs_spent_in(wal_usleep, 1000), 1000);
        EXPECT_EQ(usecs_spent_in(wal_sleep, 1), 0);
        EXPECT_THAT(assertions.take(), ElementsAre("usec < 1000", "!in_interrupt()"));
    });
}

TEST(WalSleep, TheBusyLoopIsCalibratedOnceAndOnRequest)
{
    EXPECT_GE(ticks_spent_in(wal_udelay, 1), 1U);
    EXPECT_THAT(usecs_spent_in(wal_udelay, 500), AllOf(Ge(500), Le(1000)));
    EXPECT_GE(ticks_spent_in(wal_udelay, 0), 1U);
}

TEST(WalTimer, FiresOnceAndCanBeMovedOrDeleted)
{
    static std::vector<unsigned long> fired;
    timer_list timer;
    EXPECT_EQ(wal_ms2abs_jiffies(0), jiffies());
    EXPECT_EQ(wal_ms2abs_jiffies(5), jiffies() + 2);

    wal_timer_start(
        100, [](unsigned long data) { fired.push_back(data); }, 42, &timer);
    sim::advance(96ms);
    wal_timer_settime(&timer, 100);
    sim::advance(96ms);
    EXPECT_THAT(fired, IsEmpty());
    sim::advance(4ms);
    EXPECT_THAT(fired, ElementsAre(42));
    EXPECT_EQ(wal_timer_delete(&timer), 0);

    wal_timer_settime(&timer, 100);
    EXPECT_EQ(wal_timer_delete(&timer), 1);
    sim::advance(1s);
    EXPECT_THAT(fired, ElementsAre(42));
}

TEST(WalTime, ClocksAdvanceInTheirUnits)
{
    sim::set_wall_clock(1000);
    const u32 usecs = wal_time_usecs();
    const u32 ticks = wal_time_tick();
    sim::advance(4400s + 500ms);

    u32 seconds = 0;
    u32 nanoseconds = 0;
    wal_time_ns(&seconds, &nanoseconds);
    EXPECT_EQ(wal_time(), 5400U);
    EXPECT_EQ(seconds, 5400U);
    EXPECT_EQ(nanoseconds, 500'000'000U);
    EXPECT_EQ(wal_time_usecs() - usecs, static_cast<u32>(4'400'500'000));
    EXPECT_EQ(wal_time_tick() - ticks, 440'050U);
}

TEST(WalTime, CalendarFieldsArePrintedRaw)
{
    constexpr u32 second_of_january_2000 = 946'771'200;
    constexpr u32 time = second_of_january_2000 + 3 * 3600 + 4 * 60 + 5;
    char text[32];
    EXPECT_EQ(wal_strftime(text, sizeof(text), "%d/%d/%d %02d:%02d:%02d", time), time);
    EXPECT_STREQ(text, "0/2/100 03:04:05");
    wal_strftime(text, 6, "%d/%d/%d", time);
    EXPECT_STREQ(text, "0/2/1");
}

} // namespace
} // namespace dax::test
