#include "sim/base/console.h"

#include "kel/console.h"
#include "kernel/print.h"
#include "sim/base/stop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace sim {
namespace {

std::string console;

// Most conversions fit the buffer, and are formatted once.
template<typename T>
void append(std::string& out, const std::string& conversion, T value)
{
    char buffer[128];
    const int length = std::snprintf(buffer, sizeof buffer, conversion.c_str(), value);
    if (length < 0)
        return;
    if (static_cast<size_t>(length) < sizeof buffer) {
        out.append(buffer, length);
        return;
    }
    const size_t start = out.size();
    out.resize(start + length);
    std::snprintf(out.data() + start, length + 1, conversion.c_str(), value);
}

std::string hex_groups(const u8* bytes, size_t size, size_t group_size)
{
    std::string text;
    for (size_t i = 0; i < size; ++i)
        text += format(i != 0 && i % group_size == 0 ? ":%02x" : "%02x", bytes[i]);
    return text;
}

// Appends a %p, %pM or %pI6, and gives the number of letters behind the 'p'.
size_t append_pointer(std::string& out, const std::string& conversion, std::string_view letters, const u8* pointer)
{
    if (letters.starts_with("M")) {
        out += hex_groups(pointer, 6, 1);
        return 1;
    }
    if (letters.starts_with("I6")) {
        out += hex_groups(pointer, 16, 2);
        return 2;
    }
    append(out, conversion + 'p', pointer);
    return 0;
}

int vprint(const char* format, va_list arguments)
{
    const std::string text = vformat(format, arguments);
    console_write(text);
    return static_cast<int>(text.size());
}

} // namespace

std::string vformat(const char* format, va_list arguments)
{
    std::string out;
    out.reserve(256); // a log line, in one allocation
    for (const char* at = format; *at; ++at) {
        if (*at != '%') {
            const size_t length = std::strcspn(at, "%");
            out.append(at, length);
            at += length - 1;
            continue;
        }
        std::string conversion = "%";
        int l_count = 0;
        for (++at; *at && std::strchr("-+ #.*0123456789hl", *at); ++at) {
            if (*at == 'l')
                ++l_count;
            else
                conversion += *at == '*' ? std::to_string(va_arg(arguments, int)) : std::string(1, *at);
        }
        if (*at == '%')
            out += '%';
        else if (*at == 's')
            append(out, conversion + 's', va_arg(arguments, const char*));
        else if (*at == 'p')
            at += append_pointer(out, conversion, at + 1, va_arg(arguments, const u8*));
        else if (!*at || !std::strchr("cdiouxX", *at))
            stop(std::string("bad format: ") + format);
        else if (l_count == 2)
            append(out, conversion + "ll" + *at, va_arg(arguments, long long));
        else
            append(out, conversion + *at, va_arg(arguments, int));
    }
    return out;
}

std::string format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string text = vformat(format, arguments);
    va_end(arguments);
    return text;
}

void console_write(std::string_view text)
{
    console += text;
}

std::string take_console()
{
    return std::exchange(console, {});
}

} // namespace sim

#define DEFINE_PRINT(name)                                                                                             \
    int name(const char* format, ...)                                                                                  \
    {                                                                                                                  \
        va_list arguments;                                                                                             \
        va_start(arguments, format);                                                                                   \
        const int length = sim::vprint(format, arguments);                                                             \
        va_end(arguments);                                                                                             \
        return length;                                                                                                 \
    }

DEFINE_PRINT(printk)
DEFINE_PRINT(print)
DEFINE_PRINT(kel_printf)

int vprintk(const char* format, va_list arguments)
{
    return sim::vprint(format, arguments);
}

int kernel_vsnprintf(char* buffer, size_t size, const char* format, va_list arguments)
{
    const std::string text = sim::vformat(format, arguments);
    if (size > 0)
        buffer[text.copy(buffer, size - 1)] = '\0';
    return static_cast<int>(text.size());
}

int kernel_snprintf(char* buffer, size_t size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int length = kernel_vsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    return length;
}

void dump_stack()
{
    sim::console_write("Call Trace:\n");
}
