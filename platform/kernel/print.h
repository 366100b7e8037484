// The kernel's formatted output. Formats are the target's: %ld, %lu and %lx take 32 bits, %lld 64.
#pragma once

#include "kernel/types.h"

#include <stdarg.h>

extern "C" {

// A leading "<N>" gives the message's priority.
int printk(const char* format, ...);
int vprintk(const char* format, va_list arguments);

// The text is cut to `size` and terminated; the result is the length that the whole text has.
int kernel_snprintf(char* buffer, size_t size, const char* format, ...);
int kernel_vsnprintf(char* buffer, size_t size, const char* format, va_list arguments);

void dump_stack();
}
