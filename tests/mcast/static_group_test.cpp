/*
 * Sets, reads back and deletes one static multicast entry in VLAN 10 and compares its member ports
 * with what each command should leave. The address is derived from ring 3, so the static commands
 * and the ring command act on the same entry. The fixture builds requests from interface names and
 * turns the answer's interface indexes back into names. The tests then change aggregate membership
 * underneath the entry, and finish with refused requests and a full table.
 */
#include "bcm_dax/protocol/protocol.h"
#include "tests/mcast/mcast_test.h"

namespace dax::test {
namespace {

constexpr u32 ring = 3;
constexpr MacAddress address = group_mac::erps(ring);

using PortList = WithInterfaces<L2McastPortListRequest>;
using Names = std::vector<std::string>;

class StaticGroups : public TwoChipSwitch {
protected:
    void SetUp() override
    {
        TwoChipSwitch::SetUp();
        create_vlan(10, {"eth1101"}, {"eth1102"});
    }

    static PortList list_of(const Interfaces& ports, u32 add_ports = 0)
    {
        const auto count = static_cast<u16>(ports.size());
        // With add_ports 0 a set replaces the entry's ports with the list; with 1 it adds the list
        // to them.
        return {{address, 10, {}, count, sizeof(L2McastPortListRequest), 0, add_ports}, ports};
    }

    static int delete_entry()
    {
        // This removes the whole entry, while a delete that carries a port list takes off just
        // those ports.
        return del(Command::StaticMcast, no_interface,
                   L2McastPortListRequest{.mac = address, .vlan = 10, .delete_kind = 1});
    }

    static int set_ring(const Interfaces& ports)
    {
        const ErpsRequest head{ring, 10, static_cast<u16>(ports.size()), sizeof(head)};
        return set(Command::ExpsFrameToCpu, no_interface, WithInterfaces(head, ports));
    }

    // As KEL reads them back.
    static Names members()
    {
        const PortList answer = answer_to(Command::StaticMcast, no_interface, PortList({address, 10}, {}));
        EXPECT_EQ(answer.head.ports_offset, answer.head.port_count != 0 ? 56U : 0U);
        Names names;
        // Only the first port_count indexes belong to the answer; an empty group has no ports and
        // an offset of 0.
        for (const u32 ifindex : std::span(answer.ifindexes).first(answer.head.port_count))
            names.emplace_back(sim::find_device(ifindex)->name);
        return names;
    }
};

TEST_F(StaticGroups, PortsAreReplacedAddedAndRemoved)
{
    create_group(1, {"eth1126"});
    const Baseline before;
    ASSERT_EQ(set(Command::StaticMcast, no_interface, list_of({"eth1125", "eth1101", no_such_interface})), 0);
    ASSERT_EQ(set(Command::StaticMcast, no_interface, list_of({"eth1102", "ag1"}, 1)), 0);
    EXPECT_THAT(members(), UnorderedElementsAre("eth1101", "eth1102", "eth1125", "eth1126"));
    const bcm_mcast_addr_t& entry = *sim::multicast_state[0].addresses.find({10, address});
    EXPECT_EQ(entry.untagged, PortBitmap::of(chip_port("eth1102").port) | soc_pbmp_stacking(0));

    // A set skips an unknown interface and still succeeds, but here one makes the delete fail as a
    // whole: eth1102 is still a member below.
    EXPECT_EQ(del(Command::StaticMcast, no_interface, list_of({"eth1102", no_such_interface})), -1);
    // Naming ag1 does not take off its port eth1126, which stays until an empty list replaces
    // everything.
    EXPECT_EQ(del(Command::StaticMcast, no_interface, list_of({"eth1101", "eth1125", "ag1"})), 0);
    EXPECT_THAT(members(), ElementsAre("eth1102", "eth1126"));
    ASSERT_EQ(set(Command::StaticMcast, no_interface, list_of({})), 0);
    EXPECT_EQ(entry.ports, soc_pbmp_stacking(0));
    EXPECT_THAT(members(), IsEmpty());

    EXPECT_EQ(delete_entry() | delete_entry(), 0);
    EXPECT_EQ(get(Command::StaticMcast, no_interface, list_of({})), -1);
    before.expect_restored();
}

TEST_F(StaticGroups, OnlyARingsLatestListFollowsItsGroup)
{
    create_group(1, {"eth1103"});
    ASSERT_EQ(set(Command::StaticMcast, no_interface, list_of({"ag1"})), 0);
    // The static list took ag1's ports as they were when it was set, so this later join does not
    // reach the entry.
    join_group("ag1", "eth1125");
    EXPECT_THAT(members(), ElementsAre("eth1103"));

    ASSERT_EQ(set_ring({"eth1101", "ag1"}), 0);
    join_group("ag1", "eth1126");
    // ag1 held eth1103 and eth1125 when the ring listed it; it now holds eth1125 and eth1126, and
    // the entry follows.
    leave_group("ag1", "eth1103");
    EXPECT_THAT(members(), UnorderedElementsAre("eth1101", "eth1125", "eth1126"));

    ASSERT_EQ(set_ring({"eth1102"}), 0);
    leave_group("ag1", "eth1126");
    EXPECT_THAT(members(), ElementsAre("eth1102"));

    ASSERT_EQ(set_ring({"ag1"}), 0);
    ASSERT_EQ(delete_entry(), 0);
    // Once the entry is deleted, a change to the ring's aggregate must not bring it back.
    join_group("ag1", "eth1103");
    EXPECT_EQ(sim::multicast_state[0].addresses.find({10, address}), nullptr);
}

TEST_F(StaticGroups, BadAddressesAndAFullTableAreRefused)
{
    for (const L2McastPortListRequest& bad :
         {L2McastPortListRequest{{0x02}, 10}, L2McastPortListRequest{address, 0}, {address, 4095}}) {
        EXPECT_EQ(set(Command::StaticMcast, no_interface, bad), -1);
        EXPECT_EQ(del(Command::StaticMcast, no_interface, bad), -1);
    }
    create_group(1, {"eth1125"});
    const PortList list = list_of({"ag1"});
    sweep([&] { return bcm_lom_l2_mcast_dest_portlist_set(&list.head, L2McastSetType::Erps); }, delete_entry);

    // Only the second chip is full, and that alone fails the set.
    sim::multicast_state[1].addresses.capacity = 0;
    EXPECT_EQ(set(Command::StaticMcast, no_interface, list_of({"eth1101"})), -1);
    EXPECT_THAT(sim::take_console(), HasSubstr("exceeded the maximum count supported by hardware!"));
}

} // namespace
} // namespace dax::test
