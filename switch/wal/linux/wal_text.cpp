// Helpers for texts and numbers.
#include "common/text.h"
#include "kernel/string.h"
#include "wal/linux/wal.h"

#include <algorithm>
#include <limits>

namespace dax {
namespace {

// Backs the wal calls for texts and numbers: a comparison, in-place splitting, copies from
// wal_alloc, integer parsing, rounded division and a pseudo-random sequence. Parsing runs through
// take_base, which consumes the prefix, and digit_value, whose answer for a non-digit lies above
// every limit and so ends the loop. Both copying calls meet in duplicate. The random calls share
// one unlocked state, so a seed set by one caller restarts the sequence for all.
constexpr u32 random_multiplier = 1103515245;
constexpr u32 random_increment = 12345;
constexpr u32 random_shift = 16;
constexpr u32 random_max = 32767;
constexpr u32 not_a_digit = std::numeric_limits<u32>::max();

u32 random_state = 1;

u32 digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<u32>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<u32>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<u32>(c - 'A' + 10);
    return not_a_digit;
}

u32 take_base(const char*& text)
{
    if (*text != '0')
        return 10;
    switch (*++text) {
    case 'x':
    case 'X': ++text; return 16;
    case 'b':
    case 'B': ++text; return 2;
    default: return 8;
    }
}

char* duplicate(std::string_view text, const char* description)
{
    // Counts the terminator. The copy belongs to the caller, and is null if the allocation fails.
    const u32 size = text.size() + 1;
    auto* const copy = static_cast<char*>(wal_alloc(size, description));
    if (copy)
        copy_text({copy, size}, text);
    return copy;
}

} // namespace

int wal_memcmp(const void* left, const void* right, u32 length)
{
    return std::clamp(memcmp(left, right, length), -1, 1);
}

char* wal_strtok_r(char* text, const char* delimiters, char** position)
{
    char* token = !text && position ? *position : text;
    if (!token)
        return nullptr;
    // Skipping leading delimiters means that no token is empty: "a,,b" split at "," gives "a",
    // then "b".
    while (is_one_of(*token, delimiters))
        ++token;
    if (*token == '\0')
        return nullptr;

    char* end = token;
    while (*end != '\0' && !is_one_of(*end, delimiters))
        ++end;
    // Overwrites the delimiter, so the text must be writable. At the end of the text the position
    // stays on the terminator, and the next call returns null.
    if (*end != '\0')
        *end++ = '\0';
    if (position)
        *position = end;
    return token;
}

char* wal_strdup(const char* text)
{
    return duplicate(text, "wal_strdup");
}

char* wal_strndup(const char* text, u32 max_length)
{
    return duplicate(text_at(text, max_length), "wal_strndup");
}

s32 wal_ctoi(const char* text, const char** end)
{
    if (!text)
        return 0;
    const bool is_negative = *text == '-';
    if (is_negative)
        ++text;
    // "0x1f" leaves "1f" in base 16. A lone "0" is consumed here, which leaves no digits and the
    // value 0.
    const u32 base = take_base(text);
    // Decimal digits count at face value in every base, so that a zero-padded "08" or "09" reads as meant.
    const u32 digit_limit = std::max(base, 10U);
    u32 value = 0;
    for (; digit_value(*text) < digit_limit; ++text)
        value = value * base + digit_value(*text);
    if (end)
        *end = text;
    // Negated while unsigned, where wrapping is defined.
    return static_cast<s32>(is_negative ? 0U - value : value);
}

int wal_ceil_func(u32 dividend, u32 divisor)
{
    if (divisor == 0)
        return -1;
    // Testing the remainder, rather than adding divisor - 1 first, cannot wrap for a large
    // dividend: 7 / 2 gives 3 + 1 = 4.
    return static_cast<int>(dividend / divisor + (dividend % divisor != 0 ? 1 : 0));
}

u32 wal_floor_func(u32 dividend, u32 divisor)
{
    return divisor != 0 ? dividend / divisor : std::numeric_limits<u32>::max();
}

int wal_rand()
{
    random_state = random_state * random_multiplier + random_increment;
    return static_cast<int>((random_state >> random_shift) & random_max);
}

void wal_srand(u32 seed)
{
    random_state = seed;
}

} // namespace dax
