#include "sim/base/heap.h"
#include "tests/support/assertions.h"
#include "tests/support/fixture.h"
#include "wal/linux/wal.h"

#include <cstring>

namespace dax::test {
namespace {

using testing::Pair;

TEST(WalAlloc, ListsAndPurgesTheNewestBlockFirst)
{
    void* const first = wal_alloc(5, nullptr);
    void* const freed = wal_alloc(0, "freed");
    char* const copy = wal_strdup("text");
    char* const cut = wal_strndup("longer text", 6);
    EXPECT_STREQ(copy, "text");
    EXPECT_STREQ(cut, "longer");
    wal_free_safe(freed);
    wal_free_safe(nullptr);

    wal_alloc_stat();
    EXPECT_EQ(sim::take_console(), sim::format("%8p: 0x00000007 wal_strndup\n%8p: 0x00000005 wal_strdup\n"
                                               "%8p: 0x00000005 unknown\nGrand total of 17 bytes allocated\n",
                                               cut, copy, first));

    static std::vector<std::pair<void*, u32>> purged;
    wal_alloc_purge([](void* memory, u32 size, const char*) {
        purged.emplace_back(memory, size);
        return -1;
    });
    EXPECT_THAT(purged, ElementsAre(Pair(cut, 7), Pair(copy, 5), Pair(first, 5)));
    EXPECT_THAT(sim::live_blocks(), IsEmpty());
}

TEST(WalAlloc, FallsBackToVmallocAndThenFails)
{
    EXPECT_EQ(wal_alloc(0xFFFFFFFF, "wraps"), nullptr);
    EXPECT_EQ(wal_alloc(0xFFFFFFE4, "wraps"), nullptr);

    sim::fail_call("kmalloc");
    void* const memory = wal_alloc(8, "virtual");
    EXPECT_THAT(sim::live_blocks(), ElementsAre(Pair("vmalloc", 1)));
    wal_free(memory);
    EXPECT_THAT(sim::live_blocks(), IsEmpty());

    sim::fail_call("vmalloc");
    EXPECT_EQ(wal_strdup("text"), nullptr);
    EXPECT_EQ(sim::take_console(), "");
}

TEST(WalAlloc, AForeignPointerReleasesNothing)
{
    Assertions assertions;
    auto* const memory = static_cast<u8*>(wal_alloc(8, "kept"));
    wal_free(nullptr);
    wal_free(memory + 4);
    EXPECT_THAT(assertions.take(), ElementsAre("GOOD_PTR(addr)", "GOOD_PTR(ai)"));

    wal_free(memory);
    EXPECT_THAT(assertions.take(), IsEmpty());
    EXPECT_THAT(sim::live_blocks(), IsEmpty());
}

TEST(WalAlloc, ADamagedBlockIsReportedAndKept)
{
    constexpr int word = sizeof(u32);
    constexpr int pointer = sizeof(void*);
    const auto free_with_word_overwritten = [](int offset) {
        auto* const memory = static_cast<u8*>(wal_alloc(5, "damaged"));
        const u32 damage = 3;
        std::memcpy(memory + offset, &damage, sizeof(damage));
        wal_free(memory);
    };
    Assertions assertions;

    free_with_word_overwritten(word); // still inside the rounded area
    EXPECT_THAT(assertions.take(), IsEmpty());
    free_with_word_overwritten(2 * word);
    EXPECT_THAT(assertions.take(), ElementsAre("GOOD_END(ai)"));
    free_with_word_overwritten(-(2 * word + 4 * pointer));
    EXPECT_THAT(assertions.take(), ElementsAre("GOOD_START(ai)"));
    free_with_word_overwritten(-pointer);
    EXPECT_EQ(sim::take_console(), "<3>wal_free: Unknown source: 3\n");
    EXPECT_THAT(sim::live_blocks(), ElementsAre(Pair("kmalloc", 3)));
}

} // namespace
} // namespace dax::test
