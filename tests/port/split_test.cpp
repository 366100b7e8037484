#include "bcm_dax/port/internal.h"
#include "sim/kernel/files.h"
#include "tests/port/port_test.h"

namespace dax::test {
namespace {

constexpr const char* split_file = "/config/fortygige2tengige.conf";

using SplitFile = TwoChipSwitch;

int read_choices(const std::string& choices)
{
    sim::write_file(split_file, std::string(28, '9') + choices);
    return switch_drv.swd_fortygige_config_init();
}

// The panel ports that count as lanes.
std::vector<u32> lanes()
{
    std::vector<u32> ports;
    for (u32 port = 1; port <= 80; ++port) {
        if (switch_drv.swd_port_is_fortygige_changed(7, port) == 0)
            ports.push_back(port);
    }
    return ports;
}

TEST_F(SplitFile, ItsPairsSplitTheGroupsInTheirOrderOnABoardThatHasAny)
{
    EXPECT_EQ(read_choices("6:10 2:40 1:10 4:40 5:40 6:10\n"), 12);
    EXPECT_THAT(lanes(), IsEmpty());
    dax_get()->split_group_count = 4;
    EXPECT_THAT(lanes(), ElementsAre(37, 38, 39, 40, 45, 46, 47, 48));

    dax_get()->split_group_count = 7;
    card_of_slot(main_slot)->port_count = 72;
    EXPECT_THAT(lanes(), ElementsAre(49, 50, 51, 52, 57, 58, 59, 60, 69, 70, 71, 72));
}

TEST_F(SplitFile, ADamagedOneCountsUpToItsFault)
{
    dax_get()->split_group_count = 4;
    EXPECT_EQ(bcm_fortygige_config_init(), -1) << "missing";
    sim::write_file(split_file, "");
    EXPECT_EQ(bcm_fortygige_config_init(), 0);
    EXPECT_EQ(read_choices("x1:10"), 0);
    EXPECT_EQ(read_choices("12:10"), 1);
    EXPECT_EQ(read_choices(std::string(53, ' ') + "1:10"), 2) << "cut off after the first digit";
    EXPECT_THAT(lanes(), IsEmpty());
    EXPECT_EQ(read_choices("1:100 2:10"), 3) << "a speed has two digits at most, the third is the next group";
    EXPECT_EQ(read_choices("1:40 2:10 3:ten 4:10"), 5);
    EXPECT_THAT(lanes(), ElementsAre(41, 42, 43, 44));

    sim::file_faults().read = true;
    EXPECT_EQ(read_choices("1:10"), -1);
    EXPECT_THAT(sim::take_console(), HasSubstr("read file /config/fortygige2tengige.conf error"));
    sim::file_faults() = {.no_operations = true};
    EXPECT_EQ(bcm_fortygige_config_init(), -1);
    EXPECT_THAT(sim::take_console(), HasSubstr("cann't readable or writable"));
    EXPECT_THAT(lanes(), ElementsAre(41, 42, 43, 44));
}

TEST_F(SplitFile, AWriteOverwritesOnlyItsStartAndIsFlushed)
{
    std::string text = "abcd";
    const auto write = [&] { return read_write_file(FileAccess::Write, split_file, text.data(), text.size()); };
    const int syncs = sim::board().syncs;
    EXPECT_EQ(write(), 0);
    text = "xy";
    sim::file_faults().close = true;
    EXPECT_EQ(write(), 0);
    EXPECT_EQ(sim::read_file(split_file), "xycd");
    EXPECT_EQ(sim::board().syncs, syncs + 2);

    sim::file_faults() = {.short_write = true};
    EXPECT_EQ(write(), -1);
    EXPECT_EQ(read_write_file(FileAccess::Read, nullptr, text.data(), 1), -1);
    EXPECT_THAT(sim::take_console(),
                testing::ContainsRegex("close file .* fail\nwrite file .* error\ninput parameter ERR"));
}

TEST_F(TwoChipSwitch, SplittingAtRunTimeAndUnidirectionalDetectionAreNotOffered)
{
    EXPECT_EQ(set(Command::PortSplit, "eth1149", 1), 0);
    EXPECT_EQ(user_ioctl(Command::AllPortsSplit), -1);
    EXPECT_EQ(set(Command::UnidirectionalDetect, no_interface, 1), -1);
}

TEST_F(TwoChipSwitch, ABitmapIndexNamesARowOfThePortTable)
{
    sim::ChipPort found{};
    for (const auto& [index, name] : {std::pair(1, "eth1101"), {48, "eth1148"}, {49, "eth1149"}}) {
        ASSERT_EQ(bcm_swi_port_get_by_pbmp_index(index, found.unit, found.port), 0);
        EXPECT_EQ(found, chip_port(name));
    }
    for (const u32 index : {0, 50})
        EXPECT_EQ(bcm_swi_port_get_by_pbmp_index(index, found.unit, found.port), -1);
    EXPECT_EQ(std::pair(bcm_port_logic_port_invalid(29), bcm_port_logic_port_invalid(30)), std::pair(0, 1));
}

} // namespace
} // namespace dax::test
