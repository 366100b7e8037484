// The kernel's error results, negative as its functions return them.
#pragma once

inline constexpr int error_no_entry = -2;
inline constexpr int error_interrupted = -4;
inline constexpr int error_io = -5;
inline constexpr int error_bad_file = -9;
inline constexpr int error_no_memory = -12;
inline constexpr int error_access = -13;
inline constexpr int error_fault = -14;
inline constexpr int error_busy = -16;
inline constexpr int error_exists = -17;
inline constexpr int error_no_device = -19;
inline constexpr int error_invalid = -22;
inline constexpr int error_no_control = -25;
inline constexpr int error_not_supported = -95;
inline constexpr int error_bad_address = -99;
inline constexpr int error_network_down = -100;
