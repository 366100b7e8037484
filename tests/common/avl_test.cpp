#include "common/avl.h"
#include "sim/base/heap.h"
#include "tests/support/assertions.h"
#include "tests/support/fixture.h"

#include <algorithm>
#include <map>
#include <random>

namespace dax::test {
namespace {

// Six bytes, so that the entries need padding.
struct Record {
    u16 key;
    u16 value;
    u16 spare;
};

using Contents = std::vector<std::pair<const u16, u16>>;

int by_key(void*, const void* key, const void* stored)
{
    return static_cast<const Record*>(key)->key - static_cast<const Record*>(stored)->key;
}

int checked_height(const AvlEntry* entry)
{
    if (!entry)
        return 0;
    const int left = checked_height(entry->left);
    const int right = checked_height(entry->right);
    EXPECT_EQ(entry->balance, right - left);
    EXPECT_LE(std::abs(right - left), 1);
    return 1 + std::max(left, right);
}

class Avl : public testing::Test {
protected:
    static constexpr u32 capacity = 200;

    void SetUp() override { ASSERT_EQ(dax_avl_create(&tree, this, sizeof(Record), capacity), 0); }
    void TearDown() override { dax_avl_destroy(tree); }

    int insert(u16 key, u16 value = 0)
    {
        const Record record{key, value};
        return dax_avl_insert(tree, by_key, &record);
    }

    Contents contents()
    {
        const auto append = [](void*, void* record, void* seen) {
            static_cast<Contents*>(seen)->emplace_back(static_cast<Record*>(record)->key,
                                                       static_cast<Record*>(record)->value);
            return 1;
        };
        Contents seen;
        EXPECT_EQ(dax_avl_traverse(tree, append, &seen), 0);
        return seen;
    }

    AvlTree* tree = nullptr;
};

TEST_F(Avl, AgreesWithAMapOverALongRandomRun)
{
    std::map<u16, u16> model;
    std::mt19937 random(1);
    int refusals = 0;
    for (int step = 0; step < 100'000 && !HasFailure(); ++step) {
        Record record{static_cast<u16>(random() % 300), static_cast<u16>(step)};
        const u32 insert_percent = step / 5000 % 2 == 0 ? 80 : 10; // fills and drains in turn
        if (random() % 100 < insert_percent) {
            const bool fits = model.size() < capacity || model.contains(record.key);
            ASSERT_EQ(insert(record.key, record.value), fits ? 0 : -1);
            if (fits)
                model[record.key] = record.value;
            refusals += !fits;
        } else {
            ASSERT_EQ(dax_avl_delete(tree, by_key, &record), static_cast<int>(model.erase(record.key)));
        }
        ASSERT_EQ(dax_avl_count(tree), std::ssize(model));

        record = {static_cast<u16>(random() % 300), 0};
        ASSERT_EQ(dax_avl_lookup(tree, by_key, &record), model.contains(record.key) ? 1 : 0);
        ASSERT_EQ(record.value, model.contains(record.key) ? model[record.key] : 0);
        if (step % 50 == 0) {
            ASSERT_EQ(contents(), Contents(model.begin(), model.end()));
            checked_height(tree->root);
        }
    }
    EXPECT_GT(refusals, 0);
}

TEST_F(Avl, FindsItsEndsAndIsWholeAgainAfterDeletingAll)
{
    for (int round = 0; round < 2; ++round) {
        Record record{};
        EXPECT_EQ(dax_avl_lookup_min(tree, &record), -1);
        EXPECT_EQ(dax_avl_lookup_max(tree, &record), -1);
        for (u16 key = 1; key <= capacity; ++key)
            ASSERT_EQ(insert(key), 0);
        EXPECT_EQ(dax_avl_lookup_min(tree, &record), 0);
        EXPECT_EQ(record.key, 1);
        EXPECT_EQ(dax_avl_lookup_max(tree, &record), 0);
        EXPECT_EQ(record.key, capacity);

        EXPECT_EQ(dax_avl_delete_all(tree), 0);
        EXPECT_EQ(dax_avl_count(tree), 0);
    }
}

TEST_F(Avl, AWalkEndsAtTheFirstNegativeResult)
{
    for (u16 key = 1; key <= 20; ++key)
        insert(key);
    const auto stop_at_three = [](void*, void* record, void* visits) {
        ++*static_cast<int*>(visits);
        return static_cast<Record*>(record)->key == 3 ? -7 : 0;
    };
    int visits = 0;
    EXPECT_EQ(dax_avl_traverse(tree, stop_at_three, &visits), -7);
    EXPECT_EQ(visits, 3);
    EXPECT_EQ(dax_avl_traverse(nullptr, stop_at_three, &visits), 0);
    EXPECT_EQ(dax_avl_count(nullptr), 0);
}

TEST_F(Avl, ALookupHandsBothWordsToItsCompareFunction)
{
    insert(5, 50);
    const auto note_user_data = [](void* user_data, const void* key, const void* stored, void* extra) {
        *static_cast<void**>(extra) = user_data;
        return by_key(user_data, key, stored);
    };
    Record record{5};
    void* user_data = nullptr;
    EXPECT_EQ(dax_avl_lookup_lkupdata(tree, note_user_data, &record, &user_data), 1);
    EXPECT_EQ(record.value, 50);
    EXPECT_EQ(user_data, this);
}

TEST_F(Avl, AWrongCountFailsAnAssertion)
{
    Assertions assertions;
    insert(1);
    tree->count = 0;
    dax_avl_delete_all(tree);
    EXPECT_EQ(dax_avl_count(tree), 0);
    tree->count = 1;
    dax_avl_delete_all(tree);
    EXPECT_THAT(assertions.take(), ElementsAre("avl->count > 0", "avl->count == 0"));
}

TEST_F(Avl, AFailedCreationLeavesNothing)
{
    const sim::HeapCensus before = sim::live_blocks();
    for (int failing = 1; failing <= 3; ++failing) {
        AvlTree* other = tree;
        sim::fail_nth_call(failing);
        EXPECT_EQ(dax_avl_create(&other, nullptr, sizeof(Record), 10), -1);
        EXPECT_EQ(other, nullptr);
        EXPECT_EQ(dax_avl_destroy(other), 0);
    }
    AvlTree* other = nullptr;
    EXPECT_EQ(dax_avl_create(&other, nullptr, 88, 0x20000000), -1);
    EXPECT_EQ(sim::live_blocks(), before);
}

} // namespace
} // namespace dax::test
