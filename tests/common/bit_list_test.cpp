#include "common/bit_list.h"
#include "tests/support/fixture.h"

#include <vector>

namespace dax::test {
namespace {

std::vector<u32> vlans_of(const VlanList& list)
{
    std::vector<u32> vlans;
    for (const u32 vlan : list)
        vlans.push_back(vlan);
    return vlans;
}

TEST(BitList, CountsFromTheTopBitOfTheFirstByte)
{
    u8 list[2] = {};
    for (const u32 bit : {0, 7, 8})
        KEL_BitLSet(list, bit);
    EXPECT_THAT(list, ElementsAre(0x81, 0x80));

    KEL_BitLClr(list, 0);
    EXPECT_THAT(list, ElementsAre(0x01, 0x80));
    EXPECT_TRUE(KEL_BitLTst(list, 7));
    EXPECT_FALSE(KEL_BitLTst(list, 9));
}

TEST(BitList, WholeListTestsLookAtTheCountedBitsOnly)
{
    const struct {
        std::vector<u8> list;
        u32 bit_count;
        u32 sum;
        bool all_set;
    } cases[] = {
        {{0xFF}, 0, 0, true},
        {{0x00, 0x0F}, 12, 0, false},
        {{0x00, 0x1F}, 12, 0x10, false},
        {{0xFF, 0xF0}, 12, 0x1EF, true},
        {{0xFF, 0xE0}, 12, 0x1DF, false},
        {{0xFE, 0xF0}, 12, 0x1EE, false},
        {{0x80, 0x80}, 16, 0x100, false},
        {{0xFF, 0xFF}, 16, 0x1FE, true},
    };
    for (const auto& [list, bit_count, sum, all_set] : cases) {
        SCOPED_TRACE(testing::PrintToString(list));
        EXPECT_EQ(KEL_BitLTstAll(list.data(), bit_count), sum);
        EXPECT_EQ(KEL_BitLIsAllBitSet(list.data(), bit_count), all_set);
    }
}

TEST(BitList, LogicWorksOnTheCountedBytes)
{
    const u8 other[] = {0x3C, 0x3C, 0x3C};
    u8 list[] = {0xF0, 0xF0, 0xF0};
    KEL_BitLAnd(list, other, 1);
    EXPECT_THAT(list, ElementsAre(0x30, 0xF0, 0xF0));
    KEL_BitLOr(list, other, 2);
    EXPECT_THAT(list, ElementsAre(0x3C, 0xFC, 0xF0));
    KEL_BitLNot(list, 2);
    EXPECT_THAT(list, ElementsAre(0xC3, 0x03, 0xF0));
}

TEST(VlanList, WalksItsVlansAscending)
{
    VlanList list{};
    EXPECT_TRUE(list.empty());
    for (const u32 vlan : {4094, 17, 9, 8, 1, 2000})
        list.add(vlan);
    list.remove(17);

    EXPECT_THAT(vlans_of(list), ElementsAre(1, 8, 9, 2000, 4094));
    EXPECT_TRUE(list.has(4094));
    EXPECT_FALSE(list.has(17));
    EXPECT_EQ(list.bits[0], 0x81);
    EXPECT_EQ(list.bits[511], 0x04);
}

TEST(VlanList, KnowsNoVlanOutsideTheRange)
{
    VlanList list{};
    list.bits[511] = 0x03;
    const VlanList before = list;
    for (const u32 vlan : {0U, 4095U, 4096U, 0xFFFFFFFFU}) {
        list.add(vlan);
        list.remove(vlan);
        EXPECT_FALSE(list.has(vlan));
    }
    EXPECT_TRUE(list == before);
    EXPECT_TRUE(list.empty());
    EXPECT_THAT(vlans_of(list), ElementsAre());
}

} // namespace
} // namespace dax::test
