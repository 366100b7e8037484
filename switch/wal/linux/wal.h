// The OS layer: assertions, files, texts, tracked memory, console, threads, sleeps, timers and time.
#pragma once

#include "kernel/file.h"
#include "kernel/sched.h"
#include "kernel/timer.h"
#include "kernel/types.h"

#include <cstdarg>
#include <cstdint>

namespace dax {

// ---- Assertions

using AssertHook = void (*)(const char* condition, const char* file, int line);

void _wal_assert(const char* condition, const char* file, int line);
// Null installs the default hook, which reports the failure and halts a caller that may sleep.
void wal_assert_set(AssertHook hook);

// Yields the condition. The hook may return, so the caller gives up when this is false.
#define WAL_ASSERT(condition) ((condition) || (::dax::_wal_assert(#condition, __FILE__, __LINE__), false))

// ---- Files

// A kernel address, so it may well be negative: only -1 means failure.
enum class WalFile : std::intptr_t { Invalid = -1 };

WalFile wal_open(const char* path, u32 flags, u32 permissions = 0);
// Bytes moved, or a negative error.
int wal_read(WalFile file, void* buffer, u32 length);
int wal_write(WalFile file, const void* buffer, u32 length);
// The new position, or a negative error.
int wal_lseek(WalFile file, int offset, int origin);
int wal_truncate(WalFile file, u32 size);
int wal_ioctl(WalFile file, u32 command, void* argument);
int wal_close(WalFile file);

// Opens a file and closes it at the end of the scope.
class OpenFile {
public:
    OpenFile(const char* path, u32 flags, u32 permissions = 0) : m_file(wal_open(path, flags, permissions)) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() { close(); }

    explicit operator bool() const { return m_file != WalFile::Invalid; }
    WalFile operator*() const { return m_file; }

    // Closes early, for a caller that wants the result.
    int close()
    {
        const WalFile file = m_file;
        m_file = WalFile::Invalid;
        return file == WalFile::Invalid ? 0 : wal_close(file);
    }

private:
    WalFile m_file;
};

// `mode` is "r", "w" or "a", with '+' for both directions.
WalFile wal_fopen(const char* path, const char* mode);
// Move size x count bytes and answer like wal_read and wal_write.
int wal_fread(void* buffer, u32 size, u32 count, WalFile file);
int wal_fwrite(const void* buffer, u32 size, u32 count, WalFile file);
int wal_fclose(WalFile file);

// ---- File system

// The part behind the last '/', or all of a path without one.
const char* basename(const char* path);

char* wal_getcwd(char* buffer, u32 size);
char* wal_homedir_get(char* buffer, u32 size);
// Keeps the first 255 characters.
int wal_homedir_set(const char* directory);
int wal_ls(const char* path, const char* flags);

// The module manages no directories and keeps no stream state: these do nothing and answer 0.
struct WalDirectory;
struct WalDirectoryEntry;

int wal_cd(const char* directory);
void* wal_mmap(WalFile file, u32 offset, u32 length);
int wal_feof(WalFile file);
int wal_ferror(WalFile file);
int wal_fsize(WalFile file);
int wal_remove(const char* path);
int wal_rename(const char* from, const char* to);
int wal_mkdir(const char* path);
int wal_rmdir(const char* path);
WalDirectory* wal_opendir(const char* path);
int wal_closedir(WalDirectory* directory);
WalDirectoryEntry* wal_readdir(WalDirectory* directory);
void wal_rewinddir(WalDirectory* directory);

// ---- Texts and numbers

// -1, 0 or 1.
int wal_memcmp(const void* left, const void* right, u32 length);
char* wal_strtok_r(char* text, const char* delimiters, char** position);
// The copies are released with wal_free.
char* wal_strdup(const char* text);
char* wal_strndup(const char* text, u32 max_length);

// An optional '-', then "0x" hexadecimal, "0b" binary, "0" octal or decimal digits. Wraps at 32 bits.
s32 wal_ctoi(const char* text, const char** end);
// At most 67 digits. A base outside 2..16 gives the empty text.
char* wal_ltoa(char* buffer, u32 value, int base, bool upper_case, int min_digits);
char* wal_itoa(char* buffer, u32 value, int base, bool upper_case, int min_digits);

// Both answer all ones for a divisor of 0.
int wal_ceil_func(u32 dividend, u32 divisor);
u32 wal_floor_func(u32 dividend, u32 divisor);

// 0..32767
int wal_rand();
void wal_srand(u32 seed);

// ---- Formatting
//
// Not the C library's rules: all numbers have 32 bits, a precision of 0 is none, '#' raises the
// precision, and under zero-padding ' ' beats '+'. The result is the length of the uncut output.

int wal_vsnprintf(char* buffer, u32 size, const char* format, va_list arguments);
int wal_snprintf(char* buffer, u32 size, const char* format, ...);
int wal_vsprintf(char* buffer, const char* format, va_list arguments);
int wal_sprintf(char* buffer, const char* format, ...);

// ---- Tracked memory

using PurgeCallback = int (*)(void* memory, u32 size, const char* description);

// The description is kept, not copied. The memory is not cleared.
void* wal_alloc(u32 size, const char* description);
void wal_free(void* addr);
void wal_free_safe(void* memory);
// These two take no lock: no other thread may allocate or free meanwhile.
int wal_alloc_stat();
void wal_alloc_purge(PurgeCallback before_free);

// ---- Console

int wal_printf(const char* format, ...);
// Puts "[name]" in front when a thread of this layer other than the main one prints.
int wal_vprintf(const char* format, va_list arguments);
int wal_vprint_sync(const char* format, va_list arguments);

// A module has no terminal: these move no data. wal_console_gets needs a buffer of 12 bytes.
int wal_console_init();
int wal_console_info_get();
int wal_console_write(const void* buffer, u32 length);
int wal_console_read(void* buffer, u32 length);
char* wal_console_gets(char* buffer);

// ---- Threads
//
// A thread stops cooperatively: once asked to, it ends in its next wal_sleep, wal_usleep or
// wal_thread_yield. Its stack is not unwound, so it must hold no guard across these calls.

using WalThread = task_struct*;
using ThreadEntry = void (*)(void* argument);

inline constexpr int wal_default_priority = -1;

// Priorities run from 0 (highest) to 255. Every thread has the kernel's fixed stack, whatever its size here.
WalThread wal_thread_create(const char* name, u32 stack_size, int priority, ThreadEntry entry, void* argument);
// Asks the thread to stop and waits for one exit, which may be any thread's, also an earlier one.
int wal_thread_destroy(WalThread thread);
// Returns only to a caller that wal_thread_create did not make. The main thread takes all others with it.
void wal_thread_exit(int code);
void wal_thread_yield();
WalThread wal_thread_self();
// The buffer, or null and an empty text for a thread that wal_thread_create did not make.
char* wal_thread_name(WalThread thread, char* buffer, u32 size);
void wal_thread_main_set(WalThread thread);
WalThread wal_thread_main_get();

// There is no thread-local storage: these do nothing and answer 0.
int wal_tls_key_create();
int wal_tls_key_set();
int wal_tls_key_get();
int wal_tls_key_delete();

// ---- Sleeps

// Only where the caller may sleep.
void wal_sleep(u32 seconds);
// These two busy-wait where the caller may not sleep.
void wal_msleep(u32 milliseconds);
void wal_usleep(u32 usec);
// Spins on a loop that the first call, and every call with 0, calibrates.
void wal_udelay(u32 microseconds);

// ---- Timers and time

using TimerCallback = void (*)(unsigned long data);

u32 wal_ms2abs_jiffies(u32 milliseconds);
// The timer must not be armed. The callback runs once, in timer context.
int wal_timer_start(u32 milliseconds, TimerCallback callback, unsigned long data, timer_list* timer);
int wal_timer_settime(timer_list* timer, u32 milliseconds);
// 1 when the timer was armed. Does not wait for a running callback.
int wal_timer_delete(timer_list* timer);

// Wall clock, since 1970.
u32 wal_time();
void wal_time_ns(u32* seconds, u32* nanoseconds);
// Monotonic; both wrap at 32 bits.
u32 wal_time_usecs();
u32 wal_time_tick();
// `format` receives six integers: month from 0, day, year from 1900, hour, minute, second. Returns `time`.
u32 wal_strftime(char* buffer, u32 size, const char* format, u32 time);

} // namespace dax
