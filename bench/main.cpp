// dax_bench [NAME...]: prints "NAME RATIO BOUND" for each figure, and the times behind it on standard error.
#include "bench/figures.h"
#include "bench/measure.h"
#include "sim/base/heap.h"
#include "tests/support/fixture.h"

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace dax::bench {

extern const unsigned long driver_static_bytes;

namespace {

// With the host's 64-bit pointers, so the box needs less.
double memory_mib()
{
    std::fprintf(stderr, "    static data %lu KiB, heap %zu KiB\n", driver_static_bytes >> 10, sim::live_bytes() >> 10);
    return static_cast<double>(driver_static_bytes + sim::live_bytes()) / (1 << 20);
}

struct Figure {
    const char* name;
    double (*measure)();
    double bound;
};

// A value equal to its bound still passes. The last entry is no ratio: its value and its bound of
// 6 are in MiB.
constexpr Figure figures[] = {
    {"route_floor", route_floor, 3}, {"mac_floor", mac_floor, 3},         {"rx_floor", rx_floor, 3},
    {"tx_floor", tx_floor, 3},       {"route_growth", route_growth, 2},   {"mac_growth", mac_growth, 2},
    {"acl_growth", acl_growth, 2},   {"stream_growth", stream_growth, 2}, {"rx_growth", rx_growth, 1.5},
    {"tx_growth", tx_growth, 1.5},   {"memory_mib", memory_mib, 6},
};

bool holds(const Figure& figure)
{
    sim::start_box(test::family1_board);
    const double value = figure.measure();
    test::expect_nothing_held();
    // GoogleTest only notes a failed expectation and carries on, so the notes are read here, after
    // the set-up, the measuring and the check for leftovers. A void run thus stops before it
    // prints a figure.
    require(!testing::Test::HasFailure(), "the box was set up, and nothing is left held");
    std::printf("%s %.2f %g\n", figure.name, value, figure.bound);
    return value <= figure.bound;
}

// The module loads once in a process.
bool holds_on_a_new_box(const Figure& figure)
{
    // The parent starts no box itself, so each child begins with the module not yet loaded. The
    // child leaves through std::exit, which flushes the line that it printed.
    const pid_t child = fork();
    if (child == 0)
        std::exit(holds(figure) ? EXIT_SUCCESS : EXIT_FAILURE);
    int status = 0;
    // A status of 0 means a normal exit with code 0. A missed bound, a signal, and a fork or wait
    // that fails all give false.
    return child > 0 && waitpid(child, &status, 0) == child && status == 0;
}

int run(std::span<char*> names)
{
    // All names are looked up before the first figure runs, so a misspelled one ends the program
    // with 2 before time is spent on measuring.
    std::vector<Figure> chosen;
    for (const std::string_view name : names) {
        const auto* const figure = std::ranges::find(figures, name, &Figure::name);
        if (figure == std::end(figures)) {
            std::fprintf(stderr, "bench: there is no figure %s\n", name.data());
            return 2;
        }
        chosen.push_back(*figure);
    }
    if (names.empty())
        chosen.assign(std::begin(figures), std::end(figures));

    int status = EXIT_SUCCESS;
    // A figure that fails does not keep the later ones from running.
    for (const Figure& figure : chosen) {
        if (!holds_on_a_new_box(figure)) {
            std::fprintf(stderr, "bench: %s FAILED\n", figure.name);
            status = EXIT_FAILURE;
        }
    }
    return status;
}

} // namespace
} // namespace dax::bench

int main(int argc, char** argv)
{
    return dax::bench::run({argv + 1, argv + argc});
}
