// What the debug commands share. Their lines come from user space, so they are read only by the steps below, none of
// which passes the terminator.
#pragma once

#include "bcm_dax/diag/diag.h"
#include "common/text.h"
#include "kernel/string.h"

namespace dax {

constexpr const char* skip_spaces(const char* text)
{
    while (*text == ' ')
        ++text;
    return text;
}

constexpr const char* skip_characters(const char* text, size_t count)
{
    return text + text_at(text, count).size();
}

// The terminator for an index past the end.
constexpr char character_at(const char* text, size_t index)
{
    return *skip_characters(text, index);
}

// What follows the first `marker`; null if the text has none.
constexpr const char* after_first(const char* text, char marker)
{
    while (*text != '\0' && *text != marker)
        ++text;
    return *text == '\0' ? nullptr : text + 1;
}

constexpr std::string_view first_word(const char* text)
{
    size_t length = 0;
    while (text[length] != '\0' && text[length] != ' ')
        ++length;
    return {text, length};
}

// The text from the second word on; empty if there is none.
constexpr const char* next_word(const char* text)
{
    return skip_spaces(text + first_word(text).size());
}

// Reads a number behind any spaces, and moves on. No digits give 0.
inline u32 take_number(const char*& text, u32 base)
{
    return simple_strtoul(skip_spaces(text), &text, base);
}

inline constexpr u32 base_by_prefix = 0;
inline constexpr u32 base_decimal = 10;

// The same for a signed number, decimal or hexadecimal with "0x".
inline s32 take_integer(const char*& text)
{
    text = skip_spaces(text);
    const bool is_hexadecimal = std::string_view(text + (*text == '-')).starts_with("0x");
    return simple_strtol(text, &text, is_hexadecimal ? base_by_prefix : base_decimal);
}

inline s32 integer_at(const char* text)
{
    return take_integer(text);
}

// Sets how link changes are noticed (dev_priv_t::update_mode) on a device or, with none, on every port.
void set_link_updates(net_device* dev, u32 mode);

// Runs the first dump whose name begins with the first word of `name`. It reads its arguments from the whole `line`.
void debug_show_dispatch(const char* name, const char* line);
void drv_dbg_avl_show(const char* line);

// Both give the length of their text. The statistics are those since the last call.
u32 cpu_rate_limit_print(std::span<char> buffer);
u32 cpu_stats_print(std::span<char> buffer);

} // namespace dax
