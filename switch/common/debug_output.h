// The text with which a numbered debug command answers.
#pragma once

#include "common/format.h"

namespace dax {

struct DebugOutBuf {
    u32 used;
    u32 capacity;
    char* text;
};

inline constexpr u32 debug_line_room = 256;

// A line is dropped unless there is room for the longest that there may be.
template<typename... Args>
void append_line(DebugOutBuf* out, Format<Args...> format, Args... arguments)
{
    if (!out || !out->text || u64{out->used} + debug_line_room > out->capacity)
        return;
    const auto length = static_cast<u32>(format_to({out->text + out->used, debug_line_room}, format, arguments...));
    out->used += std::min(length, debug_line_room - 1);
}

} // namespace dax
