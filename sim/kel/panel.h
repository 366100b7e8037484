// The front panel by device names: how tests and scripts speak of ports and of what became of a frame.
#pragma once

#include "sim/sdk/wire.h"

#include <iosfwd>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace sim {

// Where a local port's device ("eth1101") is wired to.
std::optional<ChipPort> chip_port_of(std::string_view device_name);

// The name of the local device of a chip port; "UNIT/PORT" for one that is not on the panel.
std::string port_name(ChipPort port);

struct Outcome {
    std::optional<int> cpu_queue;
    std::multiset<std::string> out;

    bool operator==(const Outcome&) const = default;
};

Outcome outcome_of(const Fate& fate);

// "cpu queue 17", "out eth1102 eth1103", both, or "dropped".
std::ostream& operator<<(std::ostream& out, const Outcome& outcome);

} // namespace sim
