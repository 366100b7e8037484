// Paths, and the little that the module knows of directories.
#include "common/format.h"
#include "wal/linux/wal.h"

namespace dax {
namespace {

constexpr u32 max_home_length = 255;

char home_directory[max_home_length + 1] = "/";

} // namespace

const char* basename(const char* path)
{
    const char* name = path;
    for (; *path != '\0'; ++path) {
        if (*path == '/')
            name = path + 1;
    }
    return name;
}

char* wal_getcwd(char* buffer, u32 size)
{
    wal_snprintf(buffer, size, "/");
    return buffer;
}

char* wal_homedir_get(char* buffer, u32 size)
{
    wal_snprintf(buffer, size, "%s", home_directory);
    return buffer;
}

int wal_homedir_set(const char* directory)
{
    wal_snprintf(home_directory, sizeof(home_directory), "%s", directory ? directory : "/");
    return 0;
}

int wal_ls(const char* /*path*/, const char* /*flags*/)
{
    printk("no filesystem\n");
    return 0;
}

int wal_cd(const char* /*directory*/)
{
    return 0;
}

void* wal_mmap(WalFile /*file*/, u32 /*offset*/, u32 /*length*/)
{
    return nullptr;
}

int wal_feof(WalFile /*file*/)
{
    return 0;
}

int wal_ferror(WalFile /*file*/)
{
    return 0;
}

int wal_fsize(WalFile /*file*/)
{
    return 0;
}

int wal_remove(const char* /*path*/)
{
    return 0;
}

int wal_rename(const char* /*from*/, const char* /*to*/)
{
    return 0;
}

int wal_mkdir(const char* /*path*/)
{
    return 0;
}

int wal_rmdir(const char* /*path*/)
{
    return 0;
}

WalDirectory* wal_opendir(const char* /*path*/)
{
    return nullptr;
}

int wal_closedir(WalDirectory* /*directory*/)
{
    return 0;
}

WalDirectoryEntry* wal_readdir(WalDirectory* /*directory*/)
{
    return nullptr;
}

void wal_rewinddir(WalDirectory* /*directory*/) {}

} // namespace dax
