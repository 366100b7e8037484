// Memory and text functions of the kernel.
#pragma once

#include "kernel/types.h"

extern "C" {

// The compiler emits calls of these by itself, so they keep their standard names.
void* memcpy(void* to, const void* from, size_t size) noexcept;
void* memmove(void* to, const void* from, size_t size) noexcept;
void* memset(void* to, int byte, size_t size) noexcept;
int memcmp(const void* left, const void* right, size_t size) noexcept;
size_t strlen(const char* text) noexcept;

// Read digits up to the first other character, whose place goes to `end` unless that is null. With base 0 the prefix
// decides: 0x is hexadecimal and 0 octal. No blanks are skipped, and the value wraps.
u32 simple_strtoul(const char* text, const char** end, u32 base);
s32 simple_strtol(const char* text, const char** end, u32 base);
}
