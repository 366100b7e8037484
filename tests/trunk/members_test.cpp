/*
 * Changes the members of groups by command and checks the outcome in the SDK trunks, in the ports'
 * records and in the ports that simulated frames leave by. Members sit on either chip of the
 * switch or on another stack member, which is reached through the stack port. Frames from several
 * source stations spread over a group, so the set of ports they use shows which members carry
 * traffic. The later tests send bad requests and make calls fail, and then look for traces in
 * memory and chip tables.
 */
#include "sim/kel/interface.h"
#include "sim/sdk/switch.h"
#include "sim/sdk/trunk.h"
#include "tests/support/groups.h"
#include "tests/support/macs.h"
#include "tests/support/stacked_switch.h"

namespace dax::test {
namespace {

using Names = std::set<std::string>;

const Frame plain = ethernet().type(0x88b5);

class Groups : public StackedSwitch {
protected:
    void SetUp() override
    {
        StackedSwitch::SetUp();
        bring_up({"eth1103", "eth1126"});
    }

    // Every port that the frames of eight stations behind eth1103 leave by, each frame by one at most.
    static Names ports_towards(const Mac& destination)
    {
        Names used;
        // Only the source address varies, so that the hash can pick different members. Stations
        // 100 to 107 keep clear of the low numbers that the tests use as destinations.
        for (u32 sender = 100; sender < 108; ++sender) {
            auto out = receive("eth1103", ethernet(destination, station(sender)).type(0x88b5)).out;
            // The lowest bit of the first byte marks a multicast or broadcast address. Such frames
            // are flooded to the stack port as well, which says nothing about the group, so that
            // port is left out of the count.
            if (destination.bytes[0] & 1)
                out.erase(stack_port);
            EXPECT_LE(out.size(), 1U);
            used.insert(out.begin(), out.end());
        }
        return used;
    }

    // The static entry names the group by its id and gives no port, so frames to this address
    // depend on the group's members and not on what was learned.
    static int add_on_group(const MacAddress& mac, u16 tgid)
    {
        return set(Command::MacAdd, no_interface,
                   MacEntry{.mac = mac, .vlan = 1, .trunk_id = tgid, .flag = flag_of(MacKind::Static)});
    }

    static std::vector<u32> member_flags(int tgid)
    {
        // Both chips must have the trunk, as the pointers are dereferenced. Their copies have to
        // be equal, so the flags of unit 0 stand for both.
        EXPECT_EQ(*sim::find_trunk(0, tgid), *sim::find_trunk(1, tgid));
        std::vector<u32> flags;
        for (const bcm_trunk_member_t& member : sim::find_trunk(0, tgid)->members)
            flags.push_back(member.flags);
        return flags;
    }
};

int set_share_mode(u32 tgid, u32 mode)
{
    return set(Command::TrunkMode, no_interface, TrunkModeRequest{tgid, 0, mode});
}

// Group 2, so that a member's group id is not mistaken for a left-over 1.
TEST_F(Groups, OnlySelectedMembersCarryTrafficAndTheHashModeOutlastsThem)
{
    const net_device& group = create_group(2, {"eth1101", "eth1125", "eth1102", "eth1126"});
    ASSERT_EQ(set_share_mode(2, 5), 0);
    ASSERT_EQ(add_on_group(station(1), 2), 0);

    ASSERT_EQ(select_members(group, {"eth1101", "eth1125"}, {"eth1102", "eth1126"}), 0);
    // Selected members come first, with flags 0; the two unselected ones stay in the trunk with
    // flags 2 and carry neither unicast nor broadcast.
    EXPECT_THAT(member_flags(2), ElementsAre(0, 0, 2, 2));
    EXPECT_EQ(ports_towards(station(1)), (Names{"eth1101", "eth1125"}));
    EXPECT_EQ(ports_towards(broadcast), (Names{"eth1101", "eth1125"}));

    leave_group(group, "eth1101");
    EXPECT_EQ(ports_towards(station(1)), Names{"eth1125"});
    // Only the port that left loses its group id; eth1126 is unselected but still a member. The 5
    // below was set before the members were rewritten twice.
    EXPECT_EQ(record_of("eth1101").trunk_id, 0U);
    EXPECT_EQ(record_of("eth1126").trunk_id, 2U);
    EXPECT_EQ(sim::find_trunk(1, 2)->info.psc, 5);

    // With no member selected, the unselected one is not kept either: the trunk becomes empty and
    // the port's record goes back to 0.
    ASSERT_EQ(select_members(group, {}, {"eth1125"}), 0);
    EXPECT_THAT(member_flags(2), IsEmpty());
    EXPECT_EQ(record_of("eth1125").trunk_id, 0U);
    EXPECT_THAT(ports_towards(station(1)), IsEmpty());
}

TEST_F(Groups, AFrameFromAMemberIsTheGroupsAndNeverReturnsToIt)
{
    const net_device& group = create_group(1, {"eth1101", "eth1125"});
    // The flood leaves out the sender and also eth1101, the other member of its group.
    EXPECT_THAT(announce("eth1125", station(1)).out, ElementsAre("eth1102", "eth1103", "eth1126", stack_port));

    // Station 3 is given to the CPU port, so that the next frame is received there and its packet
    // information can be read: `agindex` is the group, `apindex` the member it came in by.
    ASSERT_EQ(add_mac(station(3), 1, "cpu0", MacKind::Interface), 0);
    receive("eth1125", ethernet(station(3), station(1)).ipv4());
    const pkt_info_t& info = sim::received_frames().at(0).pkt_info;
    EXPECT_EQ(std::pair(info.agindex, info.apindex), std::pair(group.ifindex, ifindex_of("eth1125")));
    EXPECT_EQ(answer_to(Command::MacLookup, no_interface, MacEntry{.mac = station(1), .vlan = 1}).trunk_id, 1);

    sim::advance(1s);
    // Station 1 was learned on the group, so a frame for it from another member would go back
    // where it came from.
    EXPECT_EQ(receive("eth1101", ethernet(station(1), station(2)).type(0x88b5)), dropped());
    EXPECT_EQ(ports_towards(station(1)), (Names{"eth1101", "eth1125"}));
}

TEST_F(Groups, TheCpuSendsOnTheFirstMember)
{
    const net_device& group = create_group(1);
    log_everything();
    // Without members there is no first port to send on, and the message shows -1 for both module
    // and port.
    EXPECT_EQ(transmit("ag1", plain), dropped());
    EXPECT_THAT(sim::take_console(), HasSubstr("port get err: mod[-1], port[-1]"));

    // eth1125 is listed first, so it is used although eth1101 has the lower number. In the next
    // list the first member is on another switch of the stack, and the frame leaves by the stack
    // port.
    ASSERT_EQ(select_members(group, {"eth1125", "eth1101"}), 0);
    EXPECT_EQ(transmit("ag1", plain), forwarded_to({"eth1125"}));
    ASSERT_EQ(select_members(group, {"eth2130", "eth1101"}), 0);
    EXPECT_EQ(transmit("ag1", plain), forwarded_to({stack_port}));

    // Neither a port nor a stack trunk without a unit has a trunk to read.
    u32 member = 7;
    ASSERT_EQ(request_group("is1-1"), 0);
    sim::take_console();
    for (const char* no_trunk : {"eth1101", "is1-1"})
        EXPECT_EQ(bcm_dax_get_apindex_by_agindex(ifindex_of(no_trunk), &member), -1) << no_trunk;
    EXPECT_THAT(sim::take_console(), Not(HasSubstr("find firt port")));
    // A null result pointer is refused as well. `member` still has its 7, so the failed calls have
    // not written to it.
    EXPECT_EQ(bcm_dax_get_apindex_by_agindex(group.ifindex, nullptr), -1);
    EXPECT_EQ(member, 7U);
}

TEST_F(Groups, UnicastPrefersLocalMembersWhileThereAreAny)
{
    const net_device& group = create_group(1, {"eth1101", "eth2101", "eth1125"});
    ASSERT_EQ(add_on_group(station(1), 1), 0);
    // The 8 belongs to eth2101, the member on the other switch. It keeps unicast away from that
    // port while eth1101 and eth1125 are there to carry it.
    EXPECT_THAT(member_flags(1), ElementsAre(0, 8, 0));
    EXPECT_EQ(ports_towards(station(1)), (Names{"eth1101", "eth1125"}));
    EXPECT_EQ(priv_of(group)->group.member_pbmp[0].count(), 1);

    // Now the remote port is the only selected member, so it has to carry the unicast after all;
    // the next step brings a local one back.
    ASSERT_EQ(select_members(group, {"eth2101"}, {"eth1101"}), 0);
    EXPECT_EQ(ports_towards(station(1)), Names{stack_port});
    ASSERT_EQ(select_members(group, {"eth2101", "eth1101"}), 0);
    EXPECT_EQ(ports_towards(station(1)), Names{"eth1101"}) << "one local member is enough";

    // With this setting local and remote members share the unicast. The members are selected again
    // afterwards, so the test says nothing of groups that were programmed before the change.
    ASSERT_EQ(set(Command::TrunkLocalFirst, no_interface, 2), 0);
    ASSERT_EQ(select_members(group, {"eth1101", "eth2101"}), 0);
    EXPECT_EQ(ports_towards(station(1)), (Names{"eth1101", stack_port}));
}

TEST_F(Groups, AMemberHasTheGroupsSpanningTreeStateUntilItLeaves)
{
    create_vlan(10, {"eth1101", "eth1103"});
    create_vlan(20, {"eth1101", "eth1103"});
    const net_device& group = create_group(1);
    for (const u32 vlan : {10, 20}) {
        // The two instances get different states, blocking for VLAN 10 and learning for 20, so
        // each must reach the member separately.
        ASSERT_EQ(map_instance(vlan_list({vlan})), 0);
        ASSERT_EQ(set_stp_state(group, vlan_list({vlan}), vlan == 10 ? stp_blocking : stp_learning), 0);
    }
    const auto passes = [](u16 vlan) { return announce("eth1101", station(1), vlan).out.contains("eth1103"); };

    join_group(group, "eth1101");
    // Neither state forwards. What tells them apart is that the station is learned in VLAN 20 all
    // the same.
    EXPECT_FALSE(passes(10) || passes(20));
    EXPECT_THAT(units_knowing(station(1), 20), Not(IsEmpty()));
    leave_group(group, "eth1101");
    EXPECT_TRUE(passes(10) && passes(20));
    // The port's own list entry must go too when it leaves, not just the state in the chip.
    EXPECT_EQ(ifvlanlist.find(ifindex_of("eth1101")), nullptr);
}

TEST_F(Groups, AStackingPortJoinsOnlyTheBitmap)
{
    const net_device& group = create_group(1);
    ASSERT_EQ(send_group_member(group, stack_port, true), 0);
    EXPECT_THAT(member_flags(1), IsEmpty());
    EXPECT_EQ(record_of(stack_port).trunk_id, 0U);
    EXPECT_TRUE(priv_of(group)->group.member_pbmp[1].has(chip_port(stack_port).port));
}

TEST_F(Groups, BadRequestsLeaveTheChipsAlone)
{
    const net_device& group = create_group(1, {"eth1101"});
    const net_device& vlan_interface = sim::create_vlan_interface(10);
    const Baseline before;
    // The first port is valid and the second is not a port, so the request must be refused as a
    // whole: eth1101 is still the member, and eth1102 has not replaced it.
    EXPECT_EQ(select_members(group, {"eth1102", vlan_interface}), -1);
    EXPECT_EQ(record_of("eth1101").trunk_id, 1U);
    EXPECT_EQ(select_members(group, {"eth1102", 0x7777U}), -1);
    EXPECT_EQ(send_group_member(group, 0x7777U, true), -1);
    EXPECT_EQ(send_group_member(group, vlan_interface, true), -1);
    EXPECT_EQ(set(Command::Trunk, no_interface, trunk_request(9, 0x7777U, {"eth1102"})), -1);
    // The interface is valid here but no group has the id 9, so the answer is the SDK's code and
    // not -1.
    EXPECT_EQ(set(Command::Trunk, no_interface, trunk_request(9, group, {})), BCM_E_NOT_FOUND);
    EXPECT_EQ(del(Command::Trunk, no_interface, trunk_request(1, group, {})), 0);
    sim::fail_call("KEL_Malloc");
    EXPECT_EQ(send_group_member(group, "eth1102", true), -1);
    before.expect_restored();
}

TEST_F(Groups, EightMembersAtMostAreProgrammed)
{
    Interfaces ports;
    // Ports 1110 to 1118 are nine, one more than the trunk takes.
    for (int number = 1110; number < 1119; ++number)
        ports.emplace_back("eth" + std::to_string(number));
    TrunkSetRequest request = trunk_request(1, create_group(1), ports);
    // The two counts now add up to 0, so a limit on their sum alone would not stop the nine ports.
    request.unselected_count = -request.selected_count;
    ASSERT_EQ(set(Command::Trunk, no_interface, request), 0);
    EXPECT_EQ(member_flags(1), std::vector<u32>(8));
}

TEST_F(Groups, JoiningAndLeavingLeaveNothingBehind)
{
    const net_device& group = create_group(1);
    // Gives the group a state to hand on, so that the calls which copy it to a new member are
    // among those that sweep() makes fail.
    ASSERT_EQ(map_instance(vlan_list({1})), 0);
    ASSERT_EQ(set_stp_state(group, vlan_list({1}), stp_blocking), 0);
    // A member whose state could not be recorded keeps that state in the chip.
    sweep([&] { return send_group_member(group, "eth1125", true) || select_members(group, {"eth1125"}); },
          [&] { leave_group(group, "eth1125"); }, {.tables = {"STG"}});
}

TEST_F(TwoChipSwitch, ShareModesBecomeCriteria)
{
    create_group(1);
    // Modes 1, 3 and 6 reach the trunk unchanged, while 7, 8 and 15 become 0. Each 0 follows
    // another value, so it cannot be a left-over from the round before.
    for (const auto& [mode, psc] : {std::pair(1, 1), {7, 0}, {6, 6}, {8, 0}, {3, 3}, {15, 0}}) {
        ASSERT_EQ(set_share_mode(1, mode), 0);
        EXPECT_EQ(sim::find_trunk(1, 1)->info.psc, psc) << mode;
    }
    // One past the highest mode accepted above; the next call has a good mode but names a group
    // that does not exist.
    EXPECT_EQ(set_share_mode(1, 16), -1);
    EXPECT_EQ(set_share_mode(2, 1), -1);
}

TEST_F(Switch, TheSecondChipFamilyHasTheEnhancedHash)
{
    start(family2_board);
    create_group(4);
    // Mode 8 ended as 0 in the test before; on this board it is written through the SDK's shell as
    // RTAG 7.
    ASSERT_EQ(set_share_mode(4, 8), 0);
    EXPECT_EQ(sim::soc(0).shell_lines.back(), "modify trunk_group 4 1 RTAG=7");
    EXPECT_EQ(sim::port_state[0].controls.get({19, 5}), 2);
    EXPECT_EQ(std::pair(sim::switch_control(0, 29, 190), sim::switch_control(0, 1, 192)), std::pair(32, 32));
}

} // namespace
} // namespace dax::test
