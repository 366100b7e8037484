/*
 * Turns text into 32-bit integers in bases up to 36, with base 0 read from the prefix, and reports
 * where the digits end.
 */
#include "kernel/string.h"

namespace {

constexpr u32 no_digit = 36;

u32 digit_value(char character)
{
    if (character >= '0' && character <= '9')
        return static_cast<u32>(character - '0');
    if (character >= 'a' && character <= 'z')
        return static_cast<u32>(character - 'a') + 10;
    if (character >= 'A' && character <= 'Z')
        return static_cast<u32>(character - 'A') + 10;
    return no_digit;
}

} // namespace

u32 simple_strtoul(const char* text, const char** end, u32 base)
{
    // "0x" counts as a prefix only before a hex digit: in base 0, "0xg" is octal 0 and ends at the
    // "x".
    const bool hex_prefix = text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && digit_value(text[2]) < 16;
    if (base == 0 && hex_prefix)
        base = 16;
    else if (base == 0)
        base = text[0] == '0' ? 8 : 10;
    if (base == 16 && hex_prefix)
        text += 2;

    u32 value = 0;
    for (; digit_value(*text) < base; ++text)
        value = value * base + digit_value(*text);
    if (end)
        *end = text;
    return value;
}

s32 simple_strtol(const char* text, const char** end, u32 base)
{
    // "-5" gives 0 - 5, which wraps to 0xfffffffb and casts to -5.
    return static_cast<s32>(*text == '-' ? 0 - simple_strtoul(text + 1, end, base) : simple_strtoul(text, end, base));
}
