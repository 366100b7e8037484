#include "tests/support/fixture.h"
#include "wal/linux/wal.h"

#include <limits>
#include <string>

namespace dax::test {
namespace {

std::string formatted(const char* format, auto... arguments)
{
    char buffer[128];
    const int length = wal_sprintf(buffer, format, arguments...);
    EXPECT_EQ(static_cast<size_t>(length), std::string(buffer).size()) << format;
    return buffer;
}

TEST(WalFormat, Numbers)
{
    const struct {
        const char* format;
        int value;
        const char* expected;
    } cases[] = {
        {"%5d", 42, "   42"},      {"%-5d|", 42, "42   |"},    {"%-05d|", 42, "42   |"},
        {"%5i", -42, "  -42"},     {"%05d", -42, "-0042"},     {"%ld", std::numeric_limits<int>::min(), "-2147483648"},
        {"%lu", -1, "4294967295"}, {"%.0d", 0, "0"},           {"%6.4d", -42, " -0042"},
        {"%06.3d", -42, "-  042"}, {"%06.3u", 42, "   042"},   {"%+d", 5, "+5"},
        {"% d", 5, " 5"},          {"%+ d", 5, "+5"},          {"%+04d", 5, "+005"},
        {"%+ 04d", 5, " 005"},     {"%0+d", 5, "+5"},          {"%+u", 5, "5"},
        {"%#x", 5, "0x05"},        {"%#X", 0x12AB, "0X12AB"},  {"%#08x", 0xAB, "    0xab"},
        {"%#.2x", 5, "0x0005"},    {"%08x", 0xAB, "000000ab"}, {"%#o", 8, "010"},
        {"%#O", 0, "00"},          {"%hd", 0x18000, "-32768"}, {"%hx", 0x12345, "2345"},
        {"%hu", -1, "65535"},      {"%9l-3d|", 7, "7  |"},     {"%03.1c", 0x141, "00A"},
        {"%2c|", 0, "  |"},        {"%3%", 0, "  %"},          {"%5y%d", 7, "y7"},
        {"50%", 0, "50"},          {"50%-3.", 0, "50"},
    };
    for (const auto& [format, value, expected] : cases)
        EXPECT_EQ(formatted(format, value), expected) << format;
}

TEST(WalFormat, TextsPointersAndCountsFromArguments)
{
    const char unterminated[] = {'a', 'b'};
    EXPECT_EQ(formatted("%.0s|%5.2s|%-4s|%04s", "whole", unterminated, "ab", "ab"), "whole|   ab|ab  |00ab");
    EXPECT_EQ(formatted("%s", static_cast<const char*>(nullptr)), "<NULL>");
    EXPECT_EQ(formatted("%#p|%d", reinterpret_cast<void*>(0x1F), 3), "0x1f|3");
    EXPECT_EQ(formatted("%*.*d|%.**d", 5, 3, 7, 5, 3, 7), "  007|  007");
    EXPECT_EQ(formatted("%*.*d|", -5, -3, 7), "7|");
}

TEST(WalFormat, APrecisionIsCutToTheConversionArea)
{
    EXPECT_EQ(formatted("%.47u", 1), std::string(46, '0') + "1");
    EXPECT_EQ(formatted("%.48d", -1), "-" + std::string(45, '0') + "1");
    EXPECT_EQ(formatted("%#.99999999999x", 1), "0x" + std::string(44, '0') + "1");
}

TEST(WalFormat, StoresWhatFitsAndCountsAll)
{
    char buffer[] = "........";
    EXPECT_EQ(wal_snprintf(buffer, 0, "%d", 123), 3);
    EXPECT_STREQ(buffer, "........");
    EXPECT_EQ(wal_snprintf(buffer, 1, "%d", 123), 3);
    EXPECT_STREQ(buffer, "");

    s32 so_far = 0;
    EXPECT_EQ(wal_snprintf(buffer, 4, "a%1000d%nz", 1, &so_far), 1002);
    EXPECT_EQ(so_far, 1001);
    EXPECT_STREQ(buffer, "a  ");
    EXPECT_STREQ(buffer + 4, "....");
}

TEST(WalFormat, NumberToText)
{
    char buffer[68];
    EXPECT_STREQ(wal_ltoa(buffer, 0, 10, false, 0), "0");
    EXPECT_STREQ(wal_ltoa(buffer, 5, 2, false, 2), "101");
    EXPECT_STREQ(wal_itoa(buffer, 0xBEEF, 16, true, 6), "00BEEF");
    EXPECT_EQ(wal_ltoa(buffer, 1, 10, false, 67), std::string(66, '0') + "1");
    EXPECT_EQ(wal_ltoa(buffer, 1, 10, false, 1000), std::string(66, '0') + "1");
    for (const int base : {0, 1, 17})
        EXPECT_STREQ(wal_ltoa(buffer, 20, base, false, 0), "");
}

} // namespace
} // namespace dax::test
