// Files and helper programs, from kernel context. All of it may sleep.
#pragma once

#include "kernel/errors.h"
#include "kernel/types.h"

struct file;

inline constexpr u32 open_read_only = 0x0;
inline constexpr u32 open_write_only = 0x1;
inline constexpr u32 open_read_write = 0x2;
inline constexpr u32 open_create = 0x40;
inline constexpr u32 open_truncate = 0x200;
inline constexpr u32 open_append = 0x400;

inline constexpr int seek_from_start = 0;
inline constexpr int seek_from_current = 1;
inline constexpr int seek_from_end = 2;

// Which buffers the file operations accept from the calling task.
enum mm_segment_t : u32 {
    user_ds,
    kernel_ds,
};

enum umh_wait : u32 {
    umh_wait_exec, // until the program has started
    umh_wait_proc, // until it has ended
};

extern "C" {

mm_segment_t get_fs();
void set_fs(mm_segment_t limit);

// Null on failure.
file* filp_open(const char* path, u32 flags, u32 mode);
// The file is gone whatever the result.
int filp_close(file* handle);
// Whether the file's operations include both read and write.
bool file_has_read_and_write(const file* handle);

// Move bytes at the file's position and return their number, or an error: `error_fault` unless the limit is
// `kernel_ds`.
s32 vfs_read(file* handle, void* buffer, size_t size);
s32 vfs_write(file* handle, const void* buffer, size_t size);
// The new position, or an error.
s64 vfs_llseek(file* handle, s64 offset, int origin);
int vfs_truncate(file* handle, s64 size);
// `error_no_control` for a file without a control operation.
int vfs_ioctl(file* handle, u32 command, void* argument);

// Both lists end with null. `error_no_memory` when the helper cannot be set up.
int call_usermodehelper(const char* path, const char* const* argv, const char* const* envp, umh_wait wait);
}
