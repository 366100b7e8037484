/*
 * These tests pin down when the simulated scheduler runs timers, works, threads and polls.
 * Handlers append an event with its tick to a shared trace, and the test then compares the trace
 * with the expected order. Time is simulated: it moves when a test advances it, waits with a
 * timeout or spins in a delay, while settling runs what is ready at the current time.
 */
#include "common/lock.h"
#include "kernel/time.h"
#include "kernel/workqueue.h"
#include "tests/support/fixture.h"

namespace dax::test {
namespace {

// Nothing in these tests clears the trace, and they count ticks from 0, so each relies on starting
// with an empty trace and a fresh clock.
std::vector<std::string> trace;

void note(const char* event)
{
    trace.push_back(event + ("@" + std::to_string(jiffies())));
}

TEST(Scheduler, TimersAndWorksRunInOrderOfTimeAndContext)
{
    timer_list timer{.expires = 3, .function = [](unsigned long) { note(in_interrupt() ? "timer" : "misplaced"); }};
    delayed_work slow{};
    delayed_work late{};
    // This work starts at tick 0 and keeps the worker until tick 5. The late work is due at tick 2
    // but has to queue behind it, hence late@5, while the timer interrupts the wait at tick 3.
    init_delayed_work(&slow, [](work_struct*) {
        schedule_timeout_uninterruptible(5);
        note("slow");
    });
    init_delayed_work(&late, [](work_struct*) { note("late"); });

    add_timer(&timer);
    EXPECT_TRUE(schedule_delayed_work(&late, 2));
    // The work is already pending, so the second request is refused and the delay of 2 stands.
    EXPECT_FALSE(schedule_delayed_work(&late, 0));
    EXPECT_TRUE(schedule_delayed_work(&slow, 0));
    sim::defer([] { note("callback"); });
    EXPECT_THAT(trace, IsEmpty());

    sim::settle();
    EXPECT_EQ(sim::now(), 0us);
    sim::advance(24h);
    EXPECT_EQ(sim::now(), 24h);
    EXPECT_THAT(trace, ElementsAre("callback@0", "timer@3", "slow@5", "late@5"));
}

TEST(Scheduler, TimersSurviveTheWrapOfTheTickCounter)
{
    // At 4 ms a tick this brings the counter to 0xfffffffe. Adding 5 wraps a 32-bit counter to 3,
    // so the timer must fire at tick 3, not at once because 3 looks long past.
    sim::advance(0xffff'fffell * 4ms);
    timer_list timer{.expires = jiffies() + 5, .function = [](unsigned long) { note("timer"); }};
    add_timer(&timer);
    sim::advance(1s);
    EXPECT_THAT(trace, ElementsAre("timer@3"));
}

TEST(Scheduler, RealTimeThreadPreemptsAsSoonAsTheWakerAllows)
{
    static const sal_sem_t signal = sal_sem_create("signal", sal_sem_binary, 0);
    const auto body = [](void*) {
        sched_set_policy(current_task(), sched_round_robin, 94);
        while (sal_sem_take(signal, sal_wait_forever) == 0)
            note("woken");
    };
    const sal_thread_t thread = sal_thread_create("urgent", 4096, 50, body, nullptr);
    // The thread has to raise its policy and block on the semaphore before the section below
    // starts.
    sim::settle();
    {
        const PreemptionOff section;
        sal_sem_give(signal);
        // A binary semaphore holds at most one give, so the two wake the thread once. It runs when
        // the section ends, after the note of the giver and without another settle.
        sal_sem_give(signal);
        note("given");
    }
    EXPECT_THAT(trace, ElementsAre("given@0", "woken@0"));

    sal_thread_destroy(thread);
    sal_sem_destroy(signal);
    EXPECT_THAT(sim::threads(), IsEmpty());
}

TEST(Scheduler, ContendedLockPassesToTheWaiter)
{
    static mutex lock{.name = "lock"};
    static completion done;
    const auto body = [](void*) {
        {
            const MutexGuard guard(lock);
            note("thread");
        }
        complete(&done);
        while (!kthread_should_stop())
            schedule_timeout_interruptible(max_schedule_timeout);
        return 7;
    };
    task_struct* thread = kthread_create(body, nullptr, "waiter");
    {
        const MutexGuard guard(lock);
        wake_up_process(thread);
        // The thread is stuck on the mutex that main holds, so the wait runs out after 10 ticks
        // and returns 0. Leaving the block hands the lock over at tick 10.
        EXPECT_EQ(wait_for_completion_timeout(&done, 10), 0u);
        EXPECT_THAT(sim::held_locks(), ElementsAre("lock (main)"));
    }
    // The result is the number of ticks left; all 10 remain because the thread completes without
    // time passing.
    EXPECT_EQ(wait_for_completion_timeout(&done, 10), 10u);
    EXPECT_EQ(kthread_stop(thread), 7);
    EXPECT_THAT(trace, ElementsAre("thread@10"));
}

TEST(Scheduler, BusyWaitLetsTimersInUnlessInterruptsAreOff)
{
    timer_list timer{.expires = 1, .function = [](unsigned long) { note("timer"); }};
    add_timer(&timer);
    // Eight milliseconds are two ticks, so the timer due at tick 1 fires during the delay. The
    // second delay spans ticks 2 to 4 with interrupts off, which holds the timer due at tick 3
    // back until tick 4.
    mdelay(8);
    mod_timer(&timer, 3);
    {
        const InterruptsOff section;
        mdelay(8);
    }
    sim::settle();
    EXPECT_THAT(trace, ElementsAre("timer@1", "timer@4"));
}

TEST(Scheduler, NapiPollsUntilItStaysUnderItsBudget)
{
    // With a budget of 64 the polls take 64, 64 and 2 frames. Only the third stays under the
    // budget and completes, and the second schedule call adds no poll of its own.
    static int frames = 130;
    napi_struct context{};
    const auto poll = [](napi_struct* napi, int budget) {
        const int done = std::min(frames, budget);
        frames -= done;
        note("poll");
        if (done < budget)
            napi_complete(napi);
        return done;
    };
    netif_napi_add(nullptr, &context, poll, 64);
    napi_enable(&context);
    napi_schedule(&context);
    napi_schedule(&context);
    sim::settle();
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(trace.size(), 3u);
}

} // namespace
} // namespace dax::test
