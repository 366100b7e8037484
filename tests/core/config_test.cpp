#include "common/config.h"
#include "sim/kernel/files.h"
#include "tests/support/fixture.h"

namespace dax::test {
namespace {

using namespace std::string_literals;

class ConfigFile : public Switch {
protected:
    static void holds(const std::string& content) { sim::write_file(dax_config_file, content); }
    static std::string content() { return sim::read_file(dax_config_file).value(); }

    void TearDown() override
    {
        EXPECT_THAT(sim::live_blocks(), IsEmpty());
        Switch::TearDown();
    }
};

TEST_F(ConfigFile, GivesOnlyWholeValuesWithinTheBuffer)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", "......"},
        {"a=1\nkey=on\n", "on...."},
        {"key=123456789\n", "12345."},
        {"monkeys=3\nkey=4\n", "3....."},
        {"key=cut", "......"},
        {"key\n", "......"},
        {"\x80\xff\0key=1\n"s, "......"},
        {std::string(2042, '#') + "key=1\n", "1....."},
        {std::string(2043, '#') + "key=1\n", "......"},
    };
    for (const auto& [file, expected] : cases) {
        holds(file);
        std::string value = "......";
        EXPECT_EQ(dax_config_get(dax_config_file, "key", value.data(), 5), 0);
        EXPECT_EQ(value, expected);
    }
}

TEST_F(ConfigFile, ReadsNumbersOfUpTo7Characters)
{
    holds("hex=0x1f\noct=017\nlong=123456789\nempty=\n");
    const std::tuple<const char*, int, u32> cases[] = {
        {"hex", 0, 31}, {"oct", 0, 15}, {"long", 0, 1234567}, {"empty", -1, 99}, {"absent", -1, 99}};
    for (const auto& [key, status, expected] : cases) {
        u32 value = 99;
        EXPECT_EQ(dax_config_get_ulong(dax_config_file, key, &value), status) << key;
        EXPECT_EQ(value, expected) << key;
    }
}

TEST_F(ConfigFile, SettingTouchesOneLine)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", "key=7\n"},
        {"a=1\n", "a=1\nkey=7\n"},
        {"a=1\nkey=a long value\nb=2\n", "a=1\nkey=7\nb=2\n"},
        {"a=1\nkey=cu", "a=1\nkey=7\n"},
        {std::string(2042, '#'), std::string(2042, '#') + "key=7\n"},
    };
    for (const auto& [before, after] : cases) {
        holds(before);
        EXPECT_EQ(dax_config_set_ulong(dax_config_file, "key", 7), 0);
        EXPECT_EQ(content(), after);
    }
    EXPECT_EQ(sim::board().syncs, static_cast<int>(std::size(cases)));
}

TEST_F(ConfigFile, NeverGrowsBeyondItsLimit)
{
    for (const std::string& full : {std::string(2043, '#'), "key=\n" + std::string(2043, '#')}) {
        holds(full);
        EXPECT_EQ(dax_config_set(dax_config_file, "key", "7"), -1);
        EXPECT_EQ(content(), full);
    }
}

TEST_F(ConfigFile, AFailedWriteIsReportedAndNotCached)
{
    const std::pair<sim::FileFaults, const char*> cases[] = {{{.open = true}, "open"},
                                                             {{.read = true}, "read"},
                                                             {{.write = true}, "write"},
                                                             {{.short_write = true}, "write"}};
    for (const auto& [faults, operation] : cases) {
        holds("other=1\n");
        sim::file_faults() = faults;
        u32 cache = 0;
        EXPECT_EQ(dax_config_mode_set("mode", 1, cache), -1);
        EXPECT_EQ(cache, 0U);
        EXPECT_EQ(sim::take_console(), "<6>"s + operation + " dax config file error: /config/dax.conf");
        EXPECT_EQ(content(), "other=1\n");
    }
}

TEST_F(ConfigFile, RefusesWithoutArgumentsOrMemory)
{
    char value[4];
    EXPECT_EQ(dax_config_get(dax_config_file, "key", value, 0), -1);
    EXPECT_EQ(dax_config_set(dax_config_file, "key", nullptr), -1);
    EXPECT_EQ(sim::take_console(), "<6>dax config get: input param error<6>dax config set: input param error");

    sim::fail_call("KEL_Malloc", {.skip = 1});
    EXPECT_EQ(dax_config_set(dax_config_file, "key", "1"), -1);
    EXPECT_EQ(dax_config_get(dax_config_file, "key", value, sizeof(value)), -1);
    EXPECT_EQ(sim::take_console(), "<6>src buff: malloc error<6>cfg data: malloc error");
}

TEST_F(ConfigFile, AModeIsReadOnce)
{
    holds("on=1\nodd=2\n");
    u32 on = config_mode_unread;
    u32 odd = config_mode_unread;
    EXPECT_EQ(dax_config_mode_get("on", on), 1U);
    EXPECT_EQ(dax_config_mode_get("odd", odd), 0U);

    holds("on=0\n");
    EXPECT_EQ(dax_config_mode_get("on", on), 1U);
    EXPECT_EQ(dax_config_mode_set("odd", 1, odd), 0);
    EXPECT_EQ(dax_config_mode_get("odd", odd), 1U);
}

TEST_F(ConfigFile, AKeyCannotSteerTheEditor)
{
    holds("a=1\nlpm_128b=2\nb=lpm_128b\nc=3\n");
    for (const std::string& key : {""s, "."s, "a/d;w x"s, "a\nd"s, "[a-c]"s, "a\\"s, "^"s, std::string(200, 'a')})
        EXPECT_EQ(dax_config_del(dax_config_file, key.c_str()), -1) << key;
    EXPECT_THAT(sim::helper_runs(), IsEmpty());

    EXPECT_EQ(dax_config_del(dax_config_file, "lpm_128b"), 0);
    sim::advance(1s);
    EXPECT_THAT(sim::helper_runs(), ElementsAre(ElementsAre("/bin/sed", "-ie", "/lpm_128b/d", "/config/dax.conf")));
    EXPECT_EQ(content(), "a=1\nc=3\n");
}

} // namespace
} // namespace dax::test
