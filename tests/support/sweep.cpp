#include "tests/support/sweep.h"

#include "tests/support/fixture.h"

#include <sys/wait.h>
#include <unistd.h>

namespace dax::test {
namespace {

// Exit statuses of a round. The simulator and the sanitizers end a process with 1.
enum RoundResult { Broken = 1, SurvivedFault = 10, RanClean = 11 };

int failure_count()
{
    return testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

// Waits for a round that was forked off, and gives how it ended.
RoundResult end_of_round(pid_t child)
{
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return Broken;
    return WIFEXITED(status) ? static_cast<RoundResult>(WEXITSTATUS(status)) : Broken;
}

// Plays every round in one run of `command`: as each call begins, a fork of the switch makes it fail and goes on to
// the end of the round, while this process lets it pass and waits. So a round does not repeat the calls before its
// failure, which run exactly as they would in a round of its own. Gives RanClean, or Broken at the first round that
// breaks; a forked round gives SurvivedFault or Broken.
RoundResult play_rounds(const std::function<int()>& command, const std::function<void()>& undo,
                        const std::function<void()>& check)
{
    const int earlier_failures = failure_count();
    log_everything();
    sim::clear_faults();
    int calls = 0;
    sim::before_each_call([&] {
        ++calls;
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            sim::before_each_call({});
            sim::fail_nth_call(1);
            return;
        }
        if (end_of_round(child) != SurvivedFault) {
            ADD_FAILURE() << "the sweep broke in round " << calls;
            std::fflush(nullptr);
            std::_Exit(Broken);
        }
    });
    const int status = command();
    sim::settle();
    sim::before_each_call({});
    const std::string failed_call = sim::last_failed_call();
    sim::clear_faults();

    SCOPED_TRACE(failed_call.empty() ? "with no call failing" : "with " + failed_call + " failing");
    if (failed_call.empty()) {
        EXPECT_EQ(status, 0);
        EXPECT_GT(calls, 0) << "the command makes no call that could fail";
    }
    expect_nothing_held();
    undo();
    sim::settle();
    expect_nothing_held();
    check();

    if (failure_count() != earlier_failures)
        return Broken;
    return failed_call.empty() ? RanClean : SurvivedFault;
}

} // namespace

int status_of_fork(const std::function<int()>& round)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int result = round();
        std::fflush(nullptr);
        std::_Exit(result);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        ADD_FAILURE() << "cannot fork the switch";
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Baseline::expect_restored(const Leftovers& allowed) const
{
    const auto without_allowed = [&](sim::HeapCensus census) {
        std::erase_if(census, [&](const auto& owner) { return allowed.memory.contains(owner.first); });
        return census;
    };
    EXPECT_EQ(without_allowed(sim::live_blocks()), without_allowed(m_memory));

    std::set<std::string> changed_tables = m_chips.changed_tables();
    std::erase_if(changed_tables, [&](const std::string& name) { return allowed.tables.contains(name); });
    EXPECT_THAT(changed_tables, IsEmpty());
}

void sweep(const std::function<int()>& command, const std::function<void()>& undo, const Leftovers& allowed)
{
    sim::settle();
    const Baseline before;
    const int result =
        status_of_fork([&] { return play_rounds(command, undo, [&] { before.expect_restored(allowed); }); });
    EXPECT_EQ(result, RanClean) << "the sweep broke";
}

} // namespace dax::test
