#include "sim/base/heap.h"
#include "tests/support/assertions.h"
#include "tests/support/fixture.h"
#include "wal/linux/wal.h"

namespace dax::test {
namespace {

using testing::FieldsAre;
using testing::StartsWith;

void sleep_for_ever(void*)
{
    for (;;)
        wal_sleep(0xFFFFFFFF);
}

WalThread start(const char* name, ThreadEntry entry = sleep_for_ever, int priority = 100, void* argument = nullptr)
{
    return wal_thread_create(name, 0, priority, entry, argument);
}

void print_tagged(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    wal_vprintf(format, arguments);
    va_end(arguments);
}

// Every test ends its threads, and each of them must take its record along.
class WalThreads : public testing::Test {
protected:
    void TearDown() override
    {
        sim::settle();
        EXPECT_THAT(sim::threads(), IsEmpty());
        EXPECT_THAT(sim::live_blocks(), IsEmpty());
    }
};

TEST_F(WalThreads, GetTheirNameAndNiceValue)
{
    const WalThread threads[] = {
        start("abcdefghijklmnopqrst", sleep_for_ever, wal_default_priority),
        start("100%s", sleep_for_ever, 7),
        start(nullptr, sleep_for_ever, 255),
    };
    EXPECT_THAT(sim::threads(),
                ElementsAre(FieldsAre("abcdefghijklmno", sched_normal, 0, -7), FieldsAre("100%s", sched_normal, 0, -19),
                            FieldsAre("main", sched_normal, 0, 19)));

    char name[4];
    EXPECT_STREQ(wal_thread_name(threads[0], name, sizeof(name)), "abc");
    EXPECT_EQ(wal_thread_name(wal_thread_self(), name, sizeof(name)), nullptr);
    EXPECT_STREQ(name, "");
    for (const WalThread thread : threads)
        wal_thread_destroy(thread);
}

TEST_F(WalThreads, StopInEveryKindOfWait)
{
    const ThreadEntry bodies[] = {
        sleep_for_ever,
        [](void*) { wal_usleep(60'000'000); },
        [](void*) {
            for (;;)
                wal_usleep(100);
        },
        [](void*) {
            for (;;)
                wal_thread_yield();
        },
    };
    const sim::Duration begin = sim::now();
    for (const ThreadEntry body : bodies) {
        EXPECT_EQ(wal_thread_destroy(start("worker", body)), 0);
        EXPECT_THAT(sim::threads(), IsEmpty());
    }
    EXPECT_LT(sim::now() - begin, 1s);
}

TEST_F(WalThreads, MayEndBeforeTheirCreatorResumes)
{
    for (const int priority : {wal_default_priority, 100}) {
        WalThread seen = nullptr;
        const auto note_self = [](void* place) { *static_cast<WalThread*>(place) = wal_thread_self(); };
        const WalThread thread = start("brief", note_self, priority, &seen);
        sim::settle();
        EXPECT_NE(thread, nullptr);
        EXPECT_EQ(seen, thread);
    }
}

TEST_F(WalThreads, ShareOneCountOfExits)
{
    const ThreadEntry end_at_once = [](void*) {};
    const WalThread ended = start("brief", end_at_once);
    sim::settle();
    EXPECT_EQ(wal_thread_destroy(ended), 0);   // takes the exit
    EXPECT_EQ(wal_thread_destroy(nullptr), 0); // has none to wait for
    wal_thread_destroy(start("awaited"));
    EXPECT_THAT(sim::threads(), IsEmpty());

    start("brief", end_at_once);
    sim::settle();
    wal_thread_destroy(start("not awaited"));
    EXPECT_EQ(sim::threads().size(), 1U);
}

TEST_F(WalThreads, EndWithTheMainThread)
{
    const auto slow_to_stop = [](void*) {
        wal_msleep(1000);
        wal_thread_yield();
        ADD_FAILURE() << "was not asked to stop";
    };
    start("first");
    start("second", slow_to_stop);
    wal_thread_main_set(start("chief"));
    wal_thread_exit(0); // not a thread of the layer
    EXPECT_EQ(sim::threads().size(), 3U);

    send_sig(signal_terminate, wal_thread_main_get());
    sim::advance(500ms);
    EXPECT_EQ(sim::threads().size(), 2U);
    sim::advance(1s);
}

TEST_F(WalThreads, AFailedCreationLeavesNothing)
{
    for (const char* call : {"kmalloc", "kthread_create"}) {
        sim::fail_call(call, {.times = 1});
        EXPECT_EQ(start("never"), nullptr) << call;
    }
    Assertions assertions;
    sim::run_in_interrupt([] { EXPECT_EQ(start("never"), nullptr); });
    EXPECT_THAT(assertions.take(), ElementsAre("!in_interrupt()"));
    wal_thread_destroy(start("listed beside no freed record"));
}

TEST_F(WalThreads, PrintUnderTheirNameUnlessTheyAreTheMainOne)
{
    print_tagged("foreign %d\n", 1);
    start("worker", [](void*) {
        print_tagged("tagged %d\n", 2);
        wal_printf("plain %d\n", 3);
        wal_thread_main_set(wal_thread_self());
        print_tagged("main %d\n", 4);
    });
    sim::settle();
    EXPECT_EQ(sim::take_console(), "foreign 1\n[worker]tagged 2\nplain 3\nmain 4\n");
}

TEST(WalAssert, TheDefaultHookHaltsAThreadButNotAnInterrupt)
{
    start("faulty", [](void*) {
        _wal_assert("a == b", "file.cpp", 12);
        ADD_FAILURE() << "went on";
    });
    sim::advance(10s);
    EXPECT_THAT(sim::take_console(), StartsWith("ERROR: Assertion failed: (a == b) at file.cpp:12\n"));

    sim::run_in_interrupt([] { wal_sleep(1); });
    EXPECT_THAT(sim::take_console(),
                StartsWith("ERROR: Assertion failed: (!in_interrupt()) at switch/wal/linux/wal_thread"));
}

} // namespace
} // namespace dax::test
