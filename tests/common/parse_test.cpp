#include "common/parse.h"
#include "sim/base/heap.h"
#include "tests/support/fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace dax::test {
namespace {

struct Case {
    const char* text;
    std::string result;
};

std::string hex(const u8* bytes, size_t size)
{
    std::string text;
    for (size_t i = 0; i < size; ++i)
        text += {"0123456789abcdef"[bytes[i] / 16], "0123456789abcdef"[bytes[i] % 16]};
    return text;
}

template<size_t Size>
std::string show(const u8 (&bytes)[Size])
{
    return hex(bytes, Size);
}

std::string show(u32 value)
{
    return std::to_string(value);
}

std::string show(const ZonedIpv6Address& result)
{
    return show(result.address) + "%" + show(result.zone);
}

std::string show(const auto& prefix)
{
    return show(prefix.address) + "/" + std::to_string(prefix.length);
}

// A refused text must leave the result as it was.
template<typename Result>
void expect_parses(auto parse, const std::vector<Case>& good, const std::vector<const char*>& bad)
{
    Result result;
    for (const auto& [text, expected] : good) {
        std::memset(&result, 0xEE, sizeof(result));
        EXPECT_EQ(parse(text, result), 0) << text;
        EXPECT_EQ(show(result), expected) << text;
    }
    const std::string before = show(result);
    for (const char* text : bad) {
        EXPECT_EQ(parse(text, result), -1) << text;
        EXPECT_EQ(show(result), before) << text;
    }
    EXPECT_EQ(parse(nullptr, result), -1);
}

template<typename Result>
void expect_parses(int (*parse)(const char*, Result*), const std::vector<Case>& good,
                   const std::vector<const char*>& bad)
{
    expect_parses<Result>([=](const char* text, Result& result) { return parse(text, &result); }, good, bad);
    EXPECT_EQ(parse(good.front().text, nullptr), -1);
}

TEST(Parse, Decimal)
{
    expect_parses(BCM_FmtStr2In, {{"0", "0"}, {"000000000012", "12"}, {"2147483647", "2147483647"}},
                  {"", "2147483648", "4294967297", "18446744073709551617", "12a", "-1", "+1", " 1"});
}

TEST(Parse, UnsignedStopsBehindItsDigits)
{
    const char* end = nullptr;
    expect_parses<u32>([&](const char* text, u32& value) { return BCM_FmtStr2UL(text, &end, &value); },
                       {{"4294967295", "4294967295"}, {"12ab", "12"}}, {"", "a1", "4294967296", "42949672950"});
    EXPECT_STREQ(end, "ab");
}

TEST(Parse, Hexadecimal)
{
    expect_parses(BCM_FmtStr2Hex, {{"0X1f", "31"}, {"", "0"}, {"0x", "0"}, {"10", "16"}, {"0xffffFFFF", "4294967295"}},
                  {"000000001", "1g", "x1", "0x0x1", "\xff"});
}

TEST(Parse, MacAddress)
{
    const std::string mac = "001a2b3c4dff";
    expect_parses<u8[6]>(BCM_FmtStr2Mac,
                         {{"001a2B3c4DfF", mac},
                          {"00:1a:2b:3c:4d:ff", mac},
                          {"00-1a-2b-3c-4d-ff", mac},
                          {"001a-2b3c-4dff", mac},
                          {"001a.2b3c.4dff", mac}},
                         {"", "001a2b3c4df", "001a2b3c4dff0", "001a2b3c4dff:", "00:1a-2b:3c:4d:ff", "00:1a:2b:3c:4d",
                          "00:1a:2b:3c:4d:ff:", "00:1a:2b:3c:4d:ff:00", "0:1a:2b:3c:4d:ff", "001a:2b:3c:4dff",
                          "001a2b:3c4dff", "001a:2b3c4dff", "00 1a 2b 3c 4d ff", "00:1a:2b:3c:4d:fg"});
}

TEST(Parse, Ipv4Address)
{
    expect_parses<u8[4]>(
        BCM_FmtStr2IPv4, {{"010.0.0.1", "0a000001"}, {"255.254.3.40", "fffe0328"}},
        {"", "256.0.0.1", "0001.0.0.1", "1.2.3", "1.2.3.", "1.2.3.4.", "1..2.3", "1.2.3.4.5", "1.2.3.a"});
    EXPECT_EQ(BCM_FmtStr2IPv4("1.2.3.4", nullptr), 0);
}

TEST(Parse, Ipv6Address)
{
    expect_parses<u8[16]>(BCM_FmtStr2IPv6,
                          {
                              {"::", "00000000000000000000000000000000"},
                              {"::1", "00000000000000000000000000000001"},
                              {"1::", "00010000000000000000000000000000"},
                              {"FE80:1::aB:cdef", "fe800001000000000000000000abcdef"},
                              {"::ffff:10.1.2.3", "00000000000000000000ffff0a010203"},
                              {"1:2:3:4:5:6:10.1.2.3", "0001000200030004000500060a010203"},
                              {"1:2:3:4:5:6:7:8", "00010002000300040005000600070008"},
                              {"1:2:3:4::5:6:7:8", "00010002000300040005000600070008"},
                              {"1:2:3:4:5:6:7:8::", "00010002000300040005000600070008"},
                          },
                          {"", ":", ":1", "1:", ":::", "::1:", "1:::2", "1::2::3", "::12345", "::g", "1:2:3:4:5:6:7",
                           "1:2:3:4:5:6:7:8:9", "1:2:3:4:5::6:7:8:9", "10.1.2.3", "10.1.2.3::", "::10.1.2",
                           "::10.1.2.3:4", "1:2:3:4:5:6:7:10.1.2.3"});
    EXPECT_EQ(BCM_FmtStr2IPv6("::1", nullptr), 0);
}

TEST(Parse, Ipv6AddressWithZone)
{
    expect_parses(BCM_FmtStr2IPv6z,
                  {
                      {"fe80::1%3", "fe800000000000000000000000000001%3"},
                      {"fe80::1%", "fe800000000000000000000000000001%0"},
                      {"1111:2222:3333:4444::%123456789", "11112222333344440000000000000000%123456789"},
                  },
                  {"fe80::1", "fe80:1%3", "%3", "::1%eth0", "::1%4294967296", "1111:2222:3333:4444::%1234567890"});
}

TEST(Parse, Prefixes)
{
    expect_parses(BCM_FmtStr2IPv4Prefix,
                  {{"10.0.0.0/8", "0a000000/8"}, {"10.0.0.0/", "0a000000/0"}, {"1.2.3.4/32", "01020304/32"}},
                  {"1.2.3.4/33", "1.2.3.4/264", "1.2.3.4/1:", "9.9.9.9", "9.9.9/8"});
    expect_parses(BCM_FmtStr2IPv6Prefix, {{"1::/128", "00010000000000000000000000000000/128"}},
                  {"1::/129", "1::/65537", "2::", "2:/8"});

    Ipv4Prefix prefix{};
    EXPECT_EQ(BCM_FmtStr2IPv4Prefix("10.1.2.3/33", &prefix), -1);
    EXPECT_EQ(show(prefix), "0a010203/0");
}

TEST(Parse, ValuesInUnalignedBuffers)
{
    alignas(u32) u8 buffer[8] = {};
    const u32 word = 0x01020304;
    EXPECT_EQ(BCM_FmtUL2Char(buffer + 1, word), 0);
    EXPECT_EQ(BCM_FmtSH2Char(buffer + 5, 0xA1B2), 0);
    EXPECT_EQ(std::memcmp(buffer + 1, &word, sizeof(word)), 0);
    EXPECT_EQ(BCM_FmtChar2UL(buffer + 1), word);
    EXPECT_EQ(BCM_FmtChar2SH(buffer + 5), 0xA1B2);
    EXPECT_EQ(buffer[7], 0);
    EXPECT_EQ(BCM_FmtUL2Char(nullptr, 1), -1);
    EXPECT_EQ(BCM_FmtChar2SH(nullptr), 0);
}

int append_number(u32 value, void* context)
{
    *static_cast<std::string*>(context) += std::to_string(value) + " ";
    return value == 99 ? 7 : 0;
}

TEST(NumberList, ShowsEachValueOnceAscending)
{
    const Case cases[] = {
        {"", ""},
        {"1,3-5,4", "1 3 4 5 "},
        {"5,1,0", "0 1 5 "},
        {"2,2", "2 "},
        {"1-3,2-6", "1 2 3 4 5 6 "},
        {"4-5,1-4,2,3", "1 2 3 4 5 "},
        {"4294967295,4294967294-4294967295", "4294967294 4294967295 "},
        {"-5", "4294967291 "},
    };
    for (const auto& [text, expected] : cases) {
        std::string seen;
        EXPECT_EQ(BCM_FmtStrParse(text, append_number, &seen), 0) << text;
        EXPECT_EQ(seen, expected) << text;
    }
}

TEST(NumberList, AnErrorAnywhereMeansNoCall)
{
    std::string seen;
    for (const char* text :
         {"3-1", "1,,2", "1,", ",1", "1-2-3", "1-", "1, 2", "-5,6", "-5-6", "-", "1,2,x", "1,4294967296"})
        EXPECT_EQ(BCM_FmtStrParse(text, append_number, &seen), -1) << text;
    sim::fail_call("KEL_Malloc", {.times = 1});
    EXPECT_EQ(BCM_FmtStrParse("1", append_number, &seen), -1);
    EXPECT_EQ(seen, "");
    EXPECT_EQ(sim::live_blocks(), sim::HeapCensus{});
}

TEST(NumberList, TheActionCanEndTheWalk)
{
    std::string seen;
    EXPECT_EQ(BCM_FmtStrParse("98-100,200", append_number, &seen), 7);
    EXPECT_EQ(seen, "98 99 ");
}

TEST(NumberList, FillsArraysUpToTheirCapacity)
{
    u32 values[3] = {};
    u32 count = 3;
    EXPECT_EQ(BCM_FmtStr2Array("1-5", values, &count), -1);
    EXPECT_THAT(values, ElementsAre(1, 2, 3));
    EXPECT_EQ(count, 3U);

    EXPECT_EQ(BCM_FmtStr2Array("9,7", values, &count), 0);
    EXPECT_THAT(values, ElementsAre(7, 9, 3));
    EXPECT_EQ(count, 2U);

    EXPECT_EQ(BCM_FmtStr2ArrayLen("1-5,3-7", &count), 0);
    EXPECT_EQ(count, 7U);
}

} // namespace
} // namespace dax::test
