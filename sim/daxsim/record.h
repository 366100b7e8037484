// Command records in the notation of scripts.
#pragma once

#include "sim/daxsim/line.h"

namespace daxsim {

// A kernel record has no length, so every one gets more room than any handler reads or writes.
constexpr size_t record_room_bytes = 256 * 1024;

struct Record {
    std::vector<u8> bytes = std::vector<u8>(record_room_bytes);
    size_t filled = 0; // the end of the furthest field
};

// Fills a record from the rest of the line. Numbers are aligned as in a C structure.
Record parse_record(Line& line);

// The record as words, in the notation that would fill it.
std::string describe(const Record& record);

} // namespace daxsim
