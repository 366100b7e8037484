// Proof that a command and its undoing leave nothing behind, whichever of its calls fails.
#pragma once

#include "sim/base/heap.h"
#include "sim/sdk/chip.h"

#include <functional>
#include <set>
#include <string>

namespace dax::test {

// What the driver leaves on purpose.
struct Leftovers {
    std::set<std::string> tables; // names of the simulator's chip tables
    std::set<std::string> memory; // owners of blocks, such as "KEL_Malloc 401"
};

// The driver's memory and the chips' tables at the moment of its making.
class Baseline {
public:
    void expect_restored(const Leftovers& allowed = {}) const;

private:
    sim::HeapCensus m_memory = sim::live_blocks();
    sim::ChipSnapshot m_chips;
};

// Runs `round` in a fork of the process, and gives the status that it exits with: its answer, or -1 if it is killed.
// Output is flushed on both sides of the fork, so that nothing is printed twice.
int status_of_fork(const std::function<int()>& round);

// Runs `command` in a fork of the loaded switch with its first allocation, SDK or board-layer call failing, in
// another with its second failing, and so on until it runs clean, when it must answer 0. Each time nothing may
// crash or stay held, and after `undo` the memory and the chip tables must be as before. The log is on,
// so that the failure paths' messages run too. The caller's own switch is not touched.
void sweep(const std::function<int()>& command, const std::function<void()>& undo, const Leftovers& allowed = {});

} // namespace dax::test
