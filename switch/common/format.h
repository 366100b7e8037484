// Formatted output whose arguments are checked against the format at compile time.
//
// Formats are the target's: "%lu" takes 32 bits wherever the driver is built, and only "%llu" takes 64.
#pragma once

#include "common/text.h"
#include "kel/console.h"
#include "kernel/print.h"

#include <span>
#include <string_view>
#include <type_traits>

namespace dax {

namespace format_detail {

enum class Kind { End, Word, DoubleWord, Text, Pointer, Unprintable };

template<typename T>
constexpr Kind kind_of()
{
    if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
        return sizeof(T) <= sizeof(u32) ? Kind::Word : Kind::DoubleWord;
    else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>)
        return Kind::Text;
    else if constexpr (std::is_pointer_v<T>)
        return Kind::Pointer;
    else
        return Kind::Unprintable;
}

constexpr bool accepts(char conversion, int l_count, Kind kind)
{
    if (conversion == 's')
        return kind == Kind::Text;
    if (conversion == 'p')
        return kind == Kind::Pointer || kind == Kind::Text;
    return is_one_of(conversion, "cdiouxX") && kind == (l_count == 2 ? Kind::DoubleWord : Kind::Word);
}

constexpr bool matches(const char* format, const Kind* argument)
{
    while (*format) {
        if (*format++ != '%')
            continue;
        int l_count = 0;
        for (; is_one_of(*format, "-+ #.*0123456789hl"); ++format) {
            l_count += *format == 'l';
            if (*format == '*' && *argument++ != Kind::Word)
                return false;
        }
        if (*format != '%' && !accepts(*format, l_count, *argument++))
            return false;
        ++format;
    }
    return *argument == Kind::End;
}

// Defined nowhere: the compiler's complaint about calling it is the error message.
void the_arguments_do_not_match_the_format();

template<typename... Args>
struct CheckedFormat {
    consteval CheckedFormat(const char* format) : text(format)
    {
        constexpr Kind kinds[] = {kind_of<Args>()..., Kind::End};
        if (!matches(format, kinds))
            the_arguments_do_not_match_the_format();
    }

    const char* text;
};

template<typename T>
constexpr auto as_vararg(T value)
{
    if constexpr (std::is_enum_v<T>)
        return static_cast<std::underlying_type_t<T>>(value);
    else
        return value;
}

} // namespace format_detail

template<typename... Args>
using Format = format_detail::CheckedFormat<std::type_identity_t<Args>...>;

template<int (*Output)(const char*, ...)>
struct Printer {
    template<typename... Args>
    int operator()(Format<Args...> format, Args... arguments) const
    {
        return Output(format.text, format_detail::as_vararg(arguments)...);
    }
};

// These hide the platform's unchecked functions. They are objects so that argument-dependent lookup
// cannot find the platform's after all.
inline constexpr Printer<::printk> printk;
inline constexpr Printer<::print> print;
inline constexpr Printer<::kel_printf> kel_printf;

// The text is cut to the buffer and terminated; the result is the length that the whole text has.
template<typename... Args>
int format_to(std::span<char> buffer, Format<Args...> format, Args... arguments)
{
    return kernel_snprintf(buffer.data(), buffer.size(), format.text, format_detail::as_vararg(arguments)...);
}

} // namespace dax
