#include "sim/base/stop.h"

#include <cstdio>
#include <cstdlib>

namespace sim {

void stop(const std::string& message)
{
    std::fflush(stdout);
    std::fprintf(stderr, "simulator stopped: %s\n", message.c_str());
    std::_Exit(1);
}

} // namespace sim
