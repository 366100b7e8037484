#include "common/address.h"
#include "common/index.h"
#include "common/list.h"
#include "common/port_bitmap.h"
#include "tests/support/fixture.h"

#include <list>
#include <random>

namespace dax::test {
namespace {

struct Node {
    ListLink<Node> link;
    IndexLink<Node> index_link;
    u32 key;
};

template<typename Range>
std::vector<u32> numbers_in(const Range& range)
{
    std::vector<u32> numbers;
    for (const auto number : range)
        numbers.push_back(number);
    return numbers;
}

TEST(ListAndIndex, AgreeWithAStandardListOverARandomRun)
{
    std::array<Node, 64> nodes{};
    List<Node> list;
    Index<Node, &Node::key, 4> index;
    std::list<Node*> model;
    std::mt19937 random(1);

    for (int step = 0; step < 5000; ++step) {
        Node& node = nodes[random() % nodes.size()];
        if (model.remove(&node)) {
            list.remove(node);
            index.remove(node);
        } else {
            node.key = random() % 16;
            list.push_back(node);
            index.insert(node);
            model.push_back(&node);
        }

        std::list<Node*> listed;
        for (Node& each : list)
            listed.push_back(&each);
        ASSERT_EQ(listed, model);
        ASSERT_EQ(list.size(), model.size());

        std::list<Node*> indexed;
        for (Node* each = index.find(node.key); each; each = index.find_next(*each))
            indexed.push_back(each);
        listed.remove_if([&](const Node* each) { return each->key != node.key; });
        ASSERT_EQ(indexed, listed);
    }
}

TEST(List, AWalkMayRemoveTheNodeThatItStandsOn)
{
    Node first{.key = 1}, second{.key = 2}, third{.key = 3};
    List<Node> list;
    list.push_front(third);
    list.push_front(first);
    list.insert_before(&third, second);

    std::vector<u32> seen;
    for (Node& node : list) {
        seen.push_back(node.key);
        list.remove(node);
    }
    EXPECT_THAT(seen, ElementsAre(1, 2, 3));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.last(), nullptr);
}

TEST(Bitmaps, WalkAcrossWordsAndIgnoreNumbersOutOfRange)
{
    PortBitmap ports;
    for (const u32 port : {0, 31, 32, 255, 256, -1})
        ports.add(port);
    EXPECT_THAT(numbers_in(ports), ElementsAre(0, 31, 32, 255));
    EXPECT_THAT(numbers_in(ports & PortBitmap::of(32).add(33)), ElementsAre(32));

    BitSet<40> ids{};
    for (const u32 id : Range<u32>(1, 50))
        ids.add(id);
    EXPECT_EQ(ids.first_free(), 0U);
    EXPECT_EQ(ids.first_free(1), 40U);
    ids.remove(33);
    EXPECT_EQ(ids.first_free(1), 33U);
}

TEST(MacAddress, CountsOnWithCarry)
{
    EXPECT_EQ(mac_plus({2, 0, 0, 0, 0xff, 0xff}, 0x102), (MacAddress{2, 0, 0, 1, 1, 1}));
}

} // namespace
} // namespace dax::test
