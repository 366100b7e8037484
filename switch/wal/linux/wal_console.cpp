// The module's console is the kernel log.
#include "common/format.h"
#include "kernel/print.h"
#include "kernel/string.h"
#include "wal/linux/wal.h"

namespace dax {
namespace {

constexpr u32 thread_tag_size = 80;

} // namespace

int wal_printf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int result = vprintk(format, arguments);
    va_end(arguments);
    return result;
}

int wal_vprintf(const char* format, va_list arguments)
{
    char name[thread_tag_size] = "";
    if (wal_thread_self() != wal_thread_main_get())
        wal_thread_name(wal_thread_self(), name, sizeof(name));
    if (name[0] != '\0')
        printk("[%s]", name);
    vprintk(format, arguments);
    return 0;
}

int wal_vprint_sync(const char* format, va_list arguments)
{
    return vprintk(format, arguments);
}

int wal_console_init()
{
    return 0;
}

int wal_console_info_get()
{
    return -1;
}

int wal_console_write(const void* /*buffer*/, u32 /*length*/)
{
    return 0;
}

int wal_console_read(void* /*buffer*/, u32 /*length*/)
{
    return 0;
}

char* wal_console_gets(char* buffer)
{
    static constexpr char answer[] = "not support";
    memcpy(buffer, answer, sizeof(answer));
    return buffer;
}

} // namespace dax
