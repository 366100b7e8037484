// The box's one console, on which the kernel, KEL and the SDK print.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

namespace sim {

// Formats as the target does: %lu takes 32 bits, %llu 64, %pM a MAC address and %pI6 an IPv6 address.
std::string format(const char* format, ...);
std::string vformat(const char* format, va_list arguments);

void console_write(std::string_view text);

// What was printed since the last call, with the kernel's priority marks ("<6>") left in.
std::string take_console();

} // namespace sim
