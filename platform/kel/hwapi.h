// How KEL's commands reach a driver.
#pragma once

#include "kernel/types.h"

#include <array>
#include <cstddef>

// Kernel callers. An interface index of 0 names no interface; the command fixes the record's size.
using kel_hwapi_entry = int (*)(u32 command, u32 ifindex, void* record);

struct kel_hwapi_functions {
    kel_hwapi_entry get;
    kel_hwapi_entry set;
    kel_hwapi_entry del;
};

// User-space callers hand the board callback the address of this header.
struct kel_hwapi_header {
    std::array<u8, 32> private_to_kel;
    s32 ifindex; // 0 or less names no interface
    u32 command;
    std::array<u8, 12> also_private_to_kel;
    u32 record_address;
    s32 record_length;
};
static_assert(sizeof(kel_hwapi_header) == 60);
static_assert(offsetof(kel_hwapi_header, ifindex) == 32);
static_assert(offsetof(kel_hwapi_header, record_address) == 52);

inline constexpr s32 KEL_HWAPI_RECORD_MAX = 1024;

extern "C" {

// KEL copies the table.
int KEL_hwapiModuleFuncReg(const kel_hwapi_functions* functions, int module);

// Notes the time and place in KEL's tick-time trace.
void kel_tick_time_trace(const char* function, int line);
}
