#include "sim/kernel/files.h"
#include "tests/support/fixture.h"
#include "wal/linux/wal.h"

#include <string>

namespace dax::test {
namespace {

constexpr const char* path = "/config/notes";

TEST(WalFile, WritesSeeksAndReadsKernelBuffers)
{
    const mm_segment_t limit = get_fs();
    {
        const OpenFile file(path, open_read_write | open_create);
        ASSERT_TRUE(file);
        char text[8] = {};
        EXPECT_EQ(wal_write(*file, "abcdef", 6), 6);
        EXPECT_EQ(wal_lseek(*file, -4, seek_from_end), 2);
        EXPECT_EQ(wal_read(*file, text, sizeof(text)), 4);
        EXPECT_STREQ(text, "cdef");
        EXPECT_EQ(wal_ioctl(*file, 1, nullptr), -25);
    }
    EXPECT_EQ(sim::read_file(path), "abcdef");
    EXPECT_EQ(sim::open_files(), 0U);
    EXPECT_EQ(get_fs(), limit);
}

TEST(WalFile, FailuresReachTheCaller)
{
    char byte = 0;
    const WalFile missing = wal_open(path, open_read_only);
    EXPECT_EQ(missing, WalFile::Invalid);
    EXPECT_LT(wal_read(missing, &byte, 1), 0);
    EXPECT_LT(wal_close(missing), 0);

    OpenFile file(path, open_read_write | open_create);
    sim::file_faults() = {.read = true, .write = true, .close = true};
    EXPECT_LT(wal_read(*file, &byte, 1), 0);
    EXPECT_LT(wal_write(*file, &byte, 1), 0);
    EXPECT_LT(file.close(), 0);
    EXPECT_FALSE(file);
}

TEST(WalFile, StreamModes)
{
    const struct {
        const char* mode;
        const char* read;
        const char* content;
    } cases[] = {
        {"r", "1234", "123456"},
        {"rb+", "1234", "1234abcd"},
        {"w", "", "abcd"},
        {"a", "", "123456abcd"},
    };
    for (const auto& [mode, read, content] : cases) {
        sim::write_file(path, "123456");
        const WalFile file = wal_fopen(path, mode);
        char text[8] = {};
        wal_fread(text, 2, 2, file);
        wal_fwrite("abcdef", 2, 2, file);
        EXPECT_LT(wal_fwrite("abcdef", 0x10000, 0x10000, file), 0);
        EXPECT_EQ(wal_fclose(file), 0) << mode;
        EXPECT_STREQ(text, read) << mode;
        EXPECT_EQ(sim::read_file(path), content) << mode;
    }
    EXPECT_EQ(wal_fopen(path, "x"), WalFile::Invalid);
}

TEST(WalFile, PathsAndDirectories)
{
    EXPECT_STREQ(dax::basename("switch/common/avl.cpp"), "avl.cpp");
    EXPECT_STREQ(dax::basename("plain"), "plain");
    EXPECT_STREQ(dax::basename("/config/"), "");

    char buffer[300];
    EXPECT_STREQ(wal_getcwd(buffer, sizeof(buffer)), "/");
    wal_homedir_set(std::string(280, 'h').c_str());
    EXPECT_EQ(wal_homedir_get(buffer, sizeof(buffer)), std::string(255, 'h'));
    EXPECT_STREQ(wal_homedir_get(buffer, 3), "hh");
}

} // namespace
} // namespace dax::test
