// Timing on a machine that has other work, and the checks that keep a comparison fair.
#pragma once

#include "sim/base/stop.h"

#include <functional>
#include <string>
#include <vector>

namespace dax::bench {

// One side of a comparison.
struct Side {
    std::string name;
    std::function<void()> prepare; // not timed; brings the box from any other side's state into this side's
    std::function<int()> batch;    // leaves the box as it found it, and gives the number of operations
};

// The CPU time of one operation of each side, in nanoseconds. The sides take turns, and each one's best turn counts.
std::vector<double> best_times(const std::vector<Side>& sides);

// The first side's time over the second's.
double time_ratio(const Side& measured, const Side& reference);

// An operation that fails is quick, so none may go unchecked.
inline void require(bool holds, const char* what)
{
    if (!holds)
        sim::stop(std::string("the benchmark is void, since this does not hold: ") + what);
}

// Stops unless both make the same calls of the switch API, in the same order.
void require_same_sdk_calls(const Side& driver, const Side& floor);

} // namespace dax::bench
