// Controls of the SDK's simulated system layer.
#pragma once

#include <string>

namespace sim {

// From now on, every attempt to take the SDK semaphore or mutex of this name fails. An empty name ends that.
void refuse_sdk_lock(std::string name);

} // namespace sim
