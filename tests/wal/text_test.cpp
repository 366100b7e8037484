#include "tests/support/fixture.h"
#include "wal/linux/wal.h"

namespace dax::test {
namespace {

TEST(WalText, IntegersTakeTheirBaseFromThePrefix)
{
    const struct {
        const char* text;
        s32 value;
        const char* rest;
    } cases[] = {
        {"0x1F", 31, ""},      {"0Xfg", 15, "g"},
        {"-010", -8, ""},      {"09", 9, ""},
        {"0b101a", 5, "a"},    {"0", 0, ""},
        {"12ab", 12, "ab"},    {" 1", 0, " 1"},
        {"4294967297", 1, ""}, {"-2147483648", -2147483647 - 1, ""},
    };
    for (const auto& [text, value, rest] : cases) {
        const char* end = nullptr;
        EXPECT_EQ(wal_ctoi(text, &end), value) << text;
        EXPECT_STREQ(end, rest) << text;
    }

    const char* end = "untouched";
    EXPECT_EQ(wal_ctoi(nullptr, &end), 0);
    EXPECT_STREQ(end, "untouched");
    EXPECT_EQ(wal_ctoi("7", nullptr), 7);
}

TEST(WalText, TokenizerSkipsRunsOfDelimiters)
{
    char text[] = ",,a,;bc";
    char* position = nullptr;
    EXPECT_EQ(wal_strtok_r(nullptr, ",", &position), nullptr);
    EXPECT_STREQ(wal_strtok_r(text, ",;", &position), "a");
    EXPECT_STREQ(wal_strtok_r(nullptr, ",;", &position), "bc");
    EXPECT_EQ(wal_strtok_r(nullptr, ",;", &position), nullptr);

    char delimiters_only[] = ",,";
    EXPECT_EQ(wal_strtok_r(delimiters_only, ",", &position), nullptr);
    EXPECT_EQ(position, text + 7);

    char pair[] = "x,y";
    EXPECT_STREQ(wal_strtok_r(pair, ",", nullptr), "x");
}

TEST(WalText, BytesCompareAsUnsigned)
{
    EXPECT_EQ(wal_memcmp("a\x80", "a\x01", 2), 1);
    EXPECT_EQ(wal_memcmp("a\x01", "a\x80", 2), -1);
    EXPECT_EQ(wal_memcmp("a\x01", "a\x80", 1), 0);
}

TEST(WalText, DivisionRounds)
{
    EXPECT_EQ(wal_ceil_func(8, 4), 2);
    EXPECT_EQ(wal_ceil_func(0xFFFFFFFF, 0x10000), 0x10000);
    EXPECT_EQ(wal_ceil_func(1, 0), -1);
    EXPECT_EQ(wal_floor_func(11, 4), 2U);
    EXPECT_EQ(wal_floor_func(1, 0), 0xFFFFFFFFU);
}

TEST(WalText, RandomNumbersFollowTheSeed)
{
    wal_rand();
    wal_srand(1);
    for (const int expected : {16838, 5758, 10113})
        EXPECT_EQ(wal_rand(), expected);
}

} // namespace
} // namespace dax::test
