// Texts in fields of a fixed size.
#pragma once

#include <algorithm>
#include <span>
#include <string_view>

namespace dax {

// The text of a field that need not be terminated.
constexpr std::string_view text_of(std::span<const char> field)
{
    return {field.data(), static_cast<size_t>(std::find(field.begin(), field.end(), '\0') - field.begin())};
}

// The same for a text of unknown room: nothing behind its terminator, or behind `max_length` characters, is touched.
constexpr std::string_view text_at(const char* text, size_t max_length)
{
    size_t length = 0;
    while (length < max_length && text[length] != '\0')
        ++length;
    return {text, length};
}

// The terminator is in no set.
constexpr bool is_one_of(char c, const char* set)
{
    while (*set != '\0' && *set != c)
        ++set;
    return *set != '\0';
}

constexpr bool is_decimal_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Cuts the text to the field, terminator included. The rest of the field is left as it is.
constexpr void copy_text(std::span<char> field, std::string_view text)
{
    if (!field.empty())
        *std::copy_n(text.begin(), std::min(text.size(), field.size() - 1), field.begin()) = '\0';
}

// What follows the first `count` characters. (string_view's own substr could throw.)
constexpr std::string_view text_after(std::string_view text, size_t count)
{
    text.remove_prefix(std::min(count, text.size()));
    return text;
}

// The first `count` characters at most.
constexpr std::string_view text_up_to(std::string_view text, size_t count)
{
    return {text.data(), std::min(count, text.size())};
}

} // namespace dax
