// The CPU's queues. There is no map from reasons to queues yet, so a frame's priority is its queue.
#include "sim/sdk/transit.h"

namespace sim {

int cpu_queue_by_reason(const Transit& transit)
{
    return transit.tag.priority;
}

} // namespace sim
