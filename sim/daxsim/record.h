// Command records in the notation of scripts.
#pragma once

#include "sim/daxsim/line.h"
#include "sim/kernel/user_memory.h"

#include <list>

namespace daxsim {

// A kernel record has no length, so every one gets more room than any handler reads or writes.
constexpr size_t record_room_bytes = 256 * 1024;

// What a field "buffer:TEXT" points to: room in user space that starts with the text and may receive an answer.
struct UserBuffer {
    static constexpr size_t room_bytes = 128 * 1024;

    explicit UserBuffer(const std::string& text);

    // Empty if the driver has written nothing.
    std::string answer() const;

    std::string sent;
    std::string bytes;
    sim::Mapping mapping;
};

struct Record {
    std::vector<u8> bytes = std::vector<u8>(record_room_bytes);
    size_t filled = 0; // the end of the furthest field
    std::list<UserBuffer> buffers;
};

// Fills a record from the rest of the line. Numbers are aligned as in a C structure.
Record parse_record(Line& line);

// The record as words, in the notation that would fill it.
std::string describe(const Record& record);

} // namespace daxsim
