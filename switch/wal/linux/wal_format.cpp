// Numbers to text, and the format engine. Neither allocates.
#include "common/text.h"
#include "wal/linux/wal.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace dax {
namespace {

constexpr u32 unbounded_size = 0x7FFFFFF0;
constexpr u32 conversion_area_size = 48;
constexpr int max_ltoa_digits = 67;
constexpr int min_base = 2;
constexpr int max_base = 16;
constexpr u32 max_count = std::numeric_limits<int>::max();

// Writes the digits without a terminator and returns the position behind them.
char* write_digits(char* out, std::uintptr_t value, u32 base, bool upper_case, u32 min_digits)
{
    const char* const digits = upper_case ? "0123456789ABCDEF" : "0123456789abcdef";
    char* end = out;
    do {
        *end++ = digits[value % base];
        value /= base;
    } while (value != 0 || end < out + min_digits);
    std::reverse(out, end);
    return end;
}

// Counts all of the output and stores what fits before the buffer's last byte.
class Output {
public:
    Output(char* buffer, u32 size) : m_next(size != 0 ? buffer : nullptr), m_room(size != 0 ? size - 1 : 0) {}

    void put(char c, u32 count = 1)
    {
        const u32 stored = std::min(count, m_room);
        m_next = std::fill_n(m_next, stored, c);
        m_room -= stored;
        m_length += std::min(count, max_count - m_length);
    }

    void put(std::string_view text)
    {
        for (const char c : text)
            put(c);
    }

    void terminate()
    {
        if (m_next)
            *m_next = '\0';
    }

    int length() const { return static_cast<int>(m_length); }

private:
    char* m_next;
    u32 m_room;
    u32 m_length = 0;
};

// A va_list cannot portably be handed on by reference unless it is wrapped.
struct Arguments {
    va_list list;
};

// A width or a precision; 0 is none.
struct Count {
    u32 value = 0;
    bool is_argument = false;
};

struct Conversion {
    bool space = false;
    bool alternate = false;
    bool plus = false;
    bool left_justify = false;
    bool zero_pad = false;
    bool is_short = false;
    u32 width = 0;
    u32 precision = 0;
    char letter = '\0';
};

Count take_count(const char*& format)
{
    if (*format == '*') {
        ++format;
        return {.is_argument = true};
    }
    u64 value = 0;
    for (; is_decimal_digit(*format); ++format)
        value = std::min<u64>(value * 10 + static_cast<u32>(*format - '0'), max_count);
    return {.value = static_cast<u32>(value)};
}

// A negative argument counts as none.
u32 resolve(Count count, Arguments& arguments)
{
    return count.is_argument ? static_cast<u32>(std::max(va_arg(arguments.list, int), 0)) : count.value;
}

bool apply_flag(Conversion& conversion, char c)
{
    switch (c) {
    case ' ': return conversion.space = true;
    case '#': return conversion.alternate = true;
    case '+': return conversion.plus = true;
    case '-': return conversion.left_justify = true;
    case '0': return conversion.zero_pad = true;
    case 'h': return conversion.is_short = true;
    default: return c == 'l';
    }
}

// Flags, width and precision come in any order. Leaves `format` at the conversion's letter.
Conversion take_conversion(const char*& format, Arguments& arguments)
{
    Conversion conversion;
    Count width;
    Count precision;
    for (;;) {
        if (apply_flag(conversion, *format))
            ++format;
        else if (*format == '.')
            precision = take_count(++format);
        else if (*format == '*' || (*format >= '1' && *format <= '9'))
            width = take_count(format);
        else
            break;
    }
    conversion.width = resolve(width, arguments);
    conversion.precision = resolve(precision, arguments);
    conversion.letter = *format;
    return conversion;
}

void put_field(Output& output, const Conversion& conversion, std::string_view text)
{
    const u32 padding = conversion.width > text.size() ? conversion.width - static_cast<u32>(text.size()) : 0;
    if (!conversion.left_justify)
        output.put(conversion.zero_pad ? '0' : ' ', padding);
    output.put(text);
    if (conversion.left_justify)
        output.put(' ', padding);
}

void put_number(Output& output, Conversion conversion, std::string_view prefix, std::uintptr_t value, u32 base)
{
    char area[conversion_area_size];
    const u32 digit_room = conversion_area_size - 1 - static_cast<u32>(prefix.size());
    char* const digits = std::copy(prefix.begin(), prefix.end(), area);
    const char* const end =
        write_digits(digits, value, base, conversion.letter == 'X', std::min(conversion.precision, digit_room));
    if (conversion.precision != 0)
        conversion.zero_pad = false;
    put_field(output, conversion, {area, end});
}

std::string_view sign_of(const Conversion& conversion, s32 value)
{
    if (value < 0)
        return "-";
    if (conversion.space && (conversion.zero_pad || !conversion.plus))
        return " ";
    return conversion.plus ? "+" : "";
}

void put_signed(Output& output, Conversion conversion, s32 argument)
{
    const s32 value = conversion.is_short ? static_cast<s16>(argument) : argument;
    const u32 magnitude = value < 0 ? 0U - static_cast<u32>(value) : static_cast<u32>(value);
    std::string_view sign = sign_of(conversion, value);
    if (conversion.zero_pad && !sign.empty()) {
        output.put(sign);
        sign = {};
        if (conversion.width > 0)
            --conversion.width;
    }
    put_number(output, conversion, sign, magnitude, 10);
}

void put_unsigned(Output& output, Conversion conversion, u32 argument, u32 base, std::string_view alternate_prefix)
{
    const std::string_view prefix = conversion.alternate ? alternate_prefix : std::string_view();
    conversion.precision += static_cast<u32>(prefix.size());
    put_number(output, conversion, prefix, conversion.is_short ? static_cast<u16>(argument) : argument, base);
}

void put_pointer(Output& output, const Conversion& conversion, const void* pointer)
{
    const auto address = reinterpret_cast<std::uintptr_t>(pointer);
    put_number(output, conversion, "0x", conversion.is_short ? static_cast<u16>(address) : address, 16);
}

void put_character(Output& output, const Conversion& conversion, char c)
{
    put_field(output, conversion, {&c, c != '\0' ? 1U : 0U});
}

// A text that a precision cuts need not be terminated.
void put_text(Output& output, const Conversion& conversion, const char* text)
{
    const u32 limit = conversion.precision != 0 ? conversion.precision : max_count;
    put_field(output, conversion, text_at(text ? text : "<NULL>", limit));
}

void convert(Output& output, const Conversion& conversion, Arguments& arguments)
{
    switch (conversion.letter) {
    case '%': return put_character(output, conversion, '%');
    case 'c': return put_character(output, conversion, static_cast<char>(va_arg(arguments.list, int)));
    case 's': return put_text(output, conversion, va_arg(arguments.list, const char*));
    case 'd':
    case 'i': return put_signed(output, conversion, va_arg(arguments.list, s32));
    case 'u': return put_unsigned(output, conversion, va_arg(arguments.list, u32), 10, "");
    case 'o':
    case 'O': return put_unsigned(output, conversion, va_arg(arguments.list, u32), 8, "0");
    case 'x': return put_unsigned(output, conversion, va_arg(arguments.list, u32), 16, "0x");
    case 'X': return put_unsigned(output, conversion, va_arg(arguments.list, u32), 16, "0X");
    case 'p': return put_pointer(output, conversion, va_arg(arguments.list, const void*));
    case 'n': *va_arg(arguments.list, s32*) = output.length(); return put_field(output, conversion, "");
    default: return output.put(conversion.letter);
    }
}

} // namespace

char* wal_ltoa(char* buffer, u32 value, int base, bool upper_case, int min_digits)
{
    char* end = buffer;
    if (base >= min_base && base <= max_base) {
        const auto digit_count = static_cast<u32>(std::clamp(min_digits, 0, max_ltoa_digits));
        end = write_digits(buffer, value, static_cast<u32>(base), upper_case, digit_count);
    }
    *end = '\0';
    return buffer;
}

char* wal_itoa(char* buffer, u32 value, int base, bool upper_case, int min_digits)
{
    return wal_ltoa(buffer, value, base, upper_case, min_digits);
}

int wal_vsnprintf(char* buffer, u32 size, const char* format, va_list arguments)
{
    Output output(buffer, size);
    Arguments remaining;
    va_copy(remaining.list, arguments);
    for (; *format != '\0'; ++format) {
        if (*format != '%') {
            output.put(*format);
            continue;
        }
        const Conversion conversion = take_conversion(++format, remaining);
        if (conversion.letter == '\0')
            break;
        convert(output, conversion, remaining);
    }
    va_end(remaining.list);
    output.terminate();
    return output.length();
}

int wal_snprintf(char* buffer, u32 size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int length = wal_vsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    return length;
}

int wal_vsprintf(char* buffer, const char* format, va_list arguments)
{
    return wal_vsnprintf(buffer, unbounded_size, format, arguments);
}

int wal_sprintf(char* buffer, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int length = wal_vsprintf(buffer, format, arguments);
    va_end(arguments);
    return length;
}

} // namespace dax
