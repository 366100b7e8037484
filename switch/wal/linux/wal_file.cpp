// Access to files from kernel context.
#include "common/lock.h"
#include "common/text.h"
#include "kernel/errors.h"
#include "wal/linux/wal.h"

namespace dax {
namespace {

int with_kernel_file(WalFile handle, auto operation)
{
    if (handle == WalFile::Invalid)
        return error_bad_file;
    const KernelBuffersAllowed kernel_buffers;
    return static_cast<int>(operation(reinterpret_cast<file*>(handle)));
}

} // namespace

WalFile wal_open(const char* path, u32 flags, u32 permissions)
{
    file* const opened = filp_open(path, flags, permissions);
    return opened ? WalFile{reinterpret_cast<std::intptr_t>(opened)} : WalFile::Invalid;
}

int wal_read(WalFile file, void* buffer, u32 length)
{
    return with_kernel_file(file, [&](auto* opened) { return vfs_read(opened, buffer, length); });
}

int wal_write(WalFile file, const void* buffer, u32 length)
{
    return with_kernel_file(file, [&](auto* opened) { return vfs_write(opened, buffer, length); });
}

int wal_lseek(WalFile file, int offset, int origin)
{
    return with_kernel_file(file, [&](auto* opened) { return vfs_llseek(opened, offset, origin); });
}

int wal_truncate(WalFile file, u32 size)
{
    return with_kernel_file(file, [&](auto* opened) { return vfs_truncate(opened, size); });
}

int wal_ioctl(WalFile file, u32 command, void* argument)
{
    return with_kernel_file(file, [&](auto* opened) { return vfs_ioctl(opened, command, argument); });
}

int wal_close(WalFile file)
{
    return with_kernel_file(file, filp_close);
}

WalFile wal_fopen(const char* path, const char* mode)
{
    const bool update = is_one_of('+', mode);
    const u32 for_writing = open_create | (update ? open_read_write : open_write_only);
    switch (*mode) {
    case 'r': return wal_open(path, update ? open_read_write : open_read_only);
    case 'w': return wal_open(path, for_writing | open_truncate);
    case 'a': return wal_open(path, for_writing | open_append);
    default: return WalFile::Invalid;
    }
}

int wal_fread(void* buffer, u32 size, u32 count, WalFile file)
{
    u32 length = 0;
    return __builtin_mul_overflow(size, count, &length) ? error_invalid : wal_read(file, buffer, length);
}

int wal_fwrite(const void* buffer, u32 size, u32 count, WalFile file)
{
    u32 length = 0;
    return __builtin_mul_overflow(size, count, &length) ? error_invalid : wal_write(file, buffer, length);
}

int wal_fclose(WalFile file)
{
    return wal_close(file);
}

} // namespace dax
