/*
 * Times the sides of a comparison with Google Benchmark and checks that two sides make equal SDK
 * calls. Each side is registered once per turn; a turn prepares the box, runs batches and counts
 * their operations, and the reporter keeps the lowest time under the side's name. Names must
 * therefore differ within a comparison, or two sides would share one result. The call check runs
 * one batch of each side untimed.
 */
#include "bench/measure.h"

#include "sim/base/console.h"
#include "sim/base/faults.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <iostream>
#include <map>

namespace dax::bench {
namespace {

// Of many short turns, some are likely to run undisturbed.
constexpr int turns = 100;
constexpr double turn_seconds = 0.002;

constexpr char operations_counter[] = "operations";

struct BestTimes : benchmark::BenchmarkReporter {
    bool ReportContext(const Context&) override { return true; }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // The accumulated time is in seconds and covers all batches of the run: 0.002 s over
            // 1,600 operations gives 1,250 ns.
            const double time_ns = run.cpu_accumulated_time * 1e9 / run.counters.at(operations_counter);
            double& best = best_ns.try_emplace(run.run_name.function_name, time_ns).first->second;
            best = std::min(best, time_ns);
        }
    }

    std::map<std::string, double> best_ns;
};

void take_turn(benchmark::State& state, const Side* side)
{
    // Google Benchmark may call this several times per turn while it looks for an iteration count,
    // so a repeated prepare must leave the box in the same state.
    side->prepare();
    double operations = 0;
    for ([[maybe_unused]] const auto iteration : state)
        operations += side->batch();
    state.counters[operations_counter] = operations;
}

std::vector<sim::Call> sdk_calls_of(const Side& side)
{
    side.prepare();
    sim::record_calls();
    side.batch();
    sim::stop_recording_calls();
    return sim::recorded_calls("bcm");
}

} // namespace

std::vector<double> best_times(const std::vector<Side>& sides)
{
    // With the turns as the outer loop the sides alternate, so a slow spell of the machine does
    // not fall on one side alone.
    for (int turn = 0; turn < turns; ++turn) {
        for (const Side& side : sides)
            benchmark::RegisterBenchmark(side.name.c_str(), take_turn, &side)->MinTime(turn_seconds);
    }
    BestTimes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter, "all");
    benchmark::ClearRegisteredBenchmarks();

    std::vector<double> times;
    for (const Side& side : sides) {
        times.push_back(reporter.best_ns.at(side.name));
        std::cerr << sim::format("    %-24s %6d ns\n", side.name.c_str(), static_cast<int>(times.back()));
    }
    return times;
}

double time_ratio(const Side& measured, const Side& reference)
{
    const std::vector<double> times = best_times({measured, reference});
    return times[0] / times[1];
}

void require_same_sdk_calls(const Side& driver, const Side& floor)
{
    const std::vector<sim::Call> wanted = sdk_calls_of(driver);
    const std::vector<sim::Call> made = sdk_calls_of(floor);
    require(!wanted.empty(), "the driver calls the SDK");

    // Both ranges have an end, so a list that is merely the start of the other one is also found
    // to differ.
    const auto [by_driver, by_floor] = std::mismatch(wanted.begin(), wanted.end(), made.begin(), made.end());
    if (by_driver != wanted.end())
        std::cerr << "the driver goes on with " << *by_driver << '\n';
    if (by_floor != made.end())
        std::cerr << "the floor goes on with " << *by_floor << '\n';
    require(wanted == made, "the floor makes the driver's SDK calls");
}

} // namespace dax::bench
