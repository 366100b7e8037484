#pragma once

#include <string>

namespace sim {

// Ends the process with status 1: the driver did what would crash, hang or corrupt a real box.
[[noreturn]] void stop(const std::string& message);

} // namespace sim
