// Frames from and to pcap files. Both throw UsageError, also where the build has no libpcap.
#pragma once

#include "sim/sdk/wire.h"

#include <functional>
#include <string>
#include <vector>

namespace daxsim {

std::vector<sim::Frame> read_capture(const std::string& path);

// Each frame is stamped with the virtual time and flushed, so the file is whole however the run ends.
using FrameSink = std::function<void(const sim::Frame&)>;
FrameSink create_capture(const std::string& path);

} // namespace daxsim
