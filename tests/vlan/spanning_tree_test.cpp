/*
 * Maps lists of VLANs to spanning tree groups (STGs) and sets the states of ports and port groups
 * in them, either for one list or for the whole port. Results are compared from several sides: the
 * state in the simulated chips, the state that the commands report, the events sent to KEL, the
 * frames forwarded and the number of free STGs. The SpanningTree fixture starts with VLANs 10 and
 * 20 mapped as one instance, so one STG is in use before a test begins. Events pile up until
 * take_reports empties the list, so a test calls it before the step whose reports it wants to see.
 */
#include "sim/kel/interface.h"
#include "sim/sdk/vlan.h"
#include "tests/support/groups.h"
#include "tests/support/stacked_switch.h"
#include "tests/support/vlans.h"

#include <random>

namespace dax::test {
namespace {

// The number of STGs free while nothing is mapped. The default STG is not among them, which is why
// the random test computes 254 + 1 minus all STGs in use, the default one included.
constexpr u32 all_stgs_free = 254;

u32 free_stgs()
{
    return answer_to<StgRequest>(Command::StgUnused).single;
}

// Asks through the command, so this is the state that the driver reports. It can differ from
// chip_state: stp_also_blocking is reported as such but is BCM_STP_BLOCK in the chip.
StpState reported_state(Interface interface, u32 vlan)
{
    return answer_to(Command::StgState, no_interface, StgRequest{.ifindex = interface.ifindex, .vlan = vlan}).state;
}

bcm_stp_state_t chip_state(std::string_view name, u32 vlan)
{
    const auto [unit, port] = chip_port(name);
    return sim::stp_state_of(unit, vlan, port);
}

// With single set, every VLAN of the list is mapped to an STG of its own, as if each were a list
// by itself.
int for_each_vlan(Command command, const VlanList& vlans)
{
    return set(command, no_interface, StgRequest{.single = 1, .vlans = vlans});
}

// The command takes the port's state and not the block, so blocking sends kel_disabled.
int block_whole(Interface interface, bool blocked)
{
    return user_ioctl(Command::PortStpState, interface, blocked ? kel_disabled : kel_enabled);
}

// The interfaces that KEL has heard about since the last call.
std::vector<u32> take_reports()
{
    std::vector<u32> ifindexes;
    for (const sim::Event& event : sim::events(KEL_HW_EVENT_STP_VLANLIST))
        ifindexes.push_back(event.as<StpVlanListEvent>().ifindex);
    // Emptying the list is what makes the next call return only newer reports.
    sim::clear_events();
    return ifindexes;
}

// VLANs 10, 20 and 30 on three ports; the first two make up an instance.
class SpanningTree : public StackedSwitch {
protected:
    void SetUp() override
    {
        StackedSwitch::SetUp();
        // The VLANs have to exist on the ports before the mapping. VLAN 30 stays outside the
        // instance and thus in the default STG, which gives the tests a VLAN to compare with.
        for (const u32 vlan : {10, 20, 30})
            create_vlan(vlan, {"eth1101", "eth1102", "eth1125"});
        ASSERT_EQ(map_instance(instance), 0);
    }

    // eth1101 and eth1125.
    static net_device& group_of_two() { return create_group(5, {"eth1101", "eth1125"}); }

    const VlanList instance = vlan_list({10, 20});
};

TEST_F(SpanningTree, ABlockedPortDropsFramesOfItsInstanceOnly)
{
    const auto flood = [](const char* port, u16 vlan) {
        return receive(port, ethernet(broadcast).tag(vlan).type(0x88b5));
    };
    ASSERT_EQ(set_stp_state("eth1125", instance, stp_blocking), 0);

    EXPECT_EQ(flood("eth1125", 10), dropped());
    // A blocked port does not send either: the frame from eth1101 in VLAN 20 skips eth1125, but in
    // VLAN 30, outside the instance, it still gets there.
    EXPECT_THAT(flood("eth1101", 20).out, ElementsAre("eth1102", stack_port));
    EXPECT_THAT(flood("eth1101", 30).out, ElementsAre("eth1102", "eth1125", stack_port));

    const auto event = sim::events(KEL_HW_EVENT_STP_VLANLIST).at(0).as<StpVlanListEvent>();
    EXPECT_EQ(event.state, stp_blocking);
    EXPECT_EQ(event.vlans, instance);
    EXPECT_THAT(take_reports(), ElementsAre(ifindex_of("eth1125")));
}

TEST_F(SpanningTree, EachStateReachesTheChipAndOnlyBlockingCountsAsBlocked)
{
    const std::pair<StpState, bcm_stp_state_t> states[] = {
        {stp_disabled, BCM_STP_DISABLE},   {stp_blocking, BCM_STP_BLOCK},      {stp_learning, BCM_STP_LEARN},
        {stp_forwarding, BCM_STP_FORWARD}, {stp_also_blocking, BCM_STP_BLOCK}, {stp_also_forwarding, BCM_STP_FORWARD}};
    // The range holds VLAN 20 but not VLAN 10. Though both are blocked together, the answer may
    // name only 20, the part of the question that applies.
    const StgRequest question{.ifindex = ifindex_of("eth1125"), .vlans = vlan_range(15, 40)};
    for (const auto& [state, on_chip] : states) {
        ASSERT_EQ(set_stp_state("eth1125", instance, state), 0);
        EXPECT_EQ(chip_state("eth1125", 10), on_chip);
        EXPECT_EQ(reported_state("eth1125", 20), state);
        EXPECT_EQ(answer_to(Command::StgBlockedVlans, no_interface, question).vlans,
                  state == stp_blocking ? vlan_list({20}) : VlanList{});
    }
}

// Some requests that do not apply are accepted and ignored, others are refused. Either way the
// baseline must hold and KEL must hear nothing.
TEST_F(SpanningTree, RequestsThatDoNotApplyChangeNothing)
{
    const net_device& group = group_of_two();
    const net_device& vlan_interface = sim::create_vlan_interface(10);
    const Baseline before;
    EXPECT_EQ(set_stp_state("eth1101", vlan_list({10}), stp_blocking), 0) << "not a mapped list";
    EXPECT_EQ(set_stp_state(vlan_interface, instance, stp_blocking), 0);
    EXPECT_EQ(set_stp_state(group, instance, static_cast<StpState>(6)), -1);
    EXPECT_EQ(set_stp_state(0x7777U, instance, stp_blocking), -1);
    EXPECT_EQ(unmap_instance(vlan_list({10})), 0);
    EXPECT_EQ(block_whole("eth2101", true), 0);
    EXPECT_EQ(block_whole(no_interface, true), -1);
    before.expect_restored();
    EXPECT_THAT(take_reports(), IsEmpty());
    EXPECT_EQ(reported_state(group, 10), stp_forwarding);

    // 0 and 4095 lie just outside the usable VLAN ids 1 to 4094.
    for (const u32 vlan : {0, 4095})
        EXPECT_EQ(get(Command::StgState, no_interface, StgRequest{.ifindex = group.ifindex, .vlan = vlan}), -1);
    for (const Command command : {Command::StgState, Command::StgBlockedVlans}) {
        // For another member's port the query succeeds but leaves the record as it was. The state
        // and the list are filled in beforehand so that an overwritten field would show.
        StgRequest question{.state = stp_learning, .ifindex = ifindex_of("eth2101"), .vlan = 10, .vlans = instance};
        EXPECT_EQ(get(command, no_interface, question), 0);
        EXPECT_EQ(question.state, stp_learning);
        EXPECT_EQ(question.vlans, instance);
        question.ifindex = vlan_interface.ifindex;
        EXPECT_EQ(get(command, no_interface, question), -1);
    }
}

TEST_F(SpanningTree, AnOverlappingInstanceSplitsTheGroupWithItsStates)
{
    const net_device& group = group_of_two();
    const VlanList overlapping = vlan_list({20, 30, 40});
    ASSERT_EQ(set_stp_state(group, instance, stp_blocking), 0);
    ASSERT_EQ(map_instance(overlapping), 0);
    // VLAN 10 is in the first list only, 20 in both, 30 and 40 in the second only. That makes
    // three STGs, and VLAN 20 takes its blocked state along into its new one.
    EXPECT_EQ(free_stgs(), all_stgs_free - 3);
    EXPECT_EQ(chip_state("eth1125", 20), BCM_STP_BLOCK);
    EXPECT_EQ(reported_state(group, 20), stp_blocking);
    EXPECT_EQ(reported_state(group, 30), stp_forwarding);

    take_reports();
    ASSERT_EQ(set_stp_state("eth1102", overlapping, stp_learning), 0);
    EXPECT_EQ(take_reports().size(), 2U) << "one for each STG";
    EXPECT_EQ(set_stp_state("eth1101", overlapping, stp_learning), 0);
    EXPECT_THAT(take_reports(), IsEmpty()) << "the group blocks the first STG, which ends the request";
    EXPECT_EQ(chip_state("eth1101", 30), BCM_STP_FORWARD);
    // VLAN 40 was mapped before it existed. Once created, it has to join the STG of its list and
    // take on the learning state set there.
    create_vlan(40);
    EXPECT_EQ(chip_state("eth1102", 10), BCM_STP_FORWARD);
    EXPECT_EQ(chip_state("eth1102", 20), BCM_STP_LEARN);
    EXPECT_EQ(chip_state("eth1102", 40), BCM_STP_LEARN);

    // Without the second list, VLAN 20 again has the same lists as VLAN 10 and returns to its STG.
    // On eth1102 its state therefore changes from learning to the forwarding of VLAN 10.
    ASSERT_EQ(unmap_instance(overlapping), 0);
    EXPECT_EQ(free_stgs(), all_stgs_free - 1);
    EXPECT_EQ(chip_state("eth1102", 20), BCM_STP_FORWARD);
    EXPECT_EQ(chip_state("eth1125", 20), BCM_STP_BLOCK);
}

// Maps and unmaps random lists and compares the chip with a simple model after each step: VLANs
// held by the same lists share an STG, and VLANs held by different lists do not.
TEST_F(TwoChipSwitch, VlansShareAnStgExactlyWhenTheSameListsHoldThem)
{
    constexpr u32 last = 9;
    ASSERT_EQ(set(Command::Vlans, no_interface, vlan_range(2, last)), 0);
    const Baseline before;
    // Default construction gives a fixed seed, so each run takes the same steps and a failing step
    // number can be reproduced.
    std::mt19937 random;
    std::vector<VlanList> mapped;
    for (int step = 0; step < 300 || !mapped.empty(); ++step) {
        // At most six lists are mapped at once, as a new one needs a size of 5 or less. An empty
        // set always passes the size test, so the other branch never divides by zero. After step
        // 300 lists are only removed, until none is left.
        if (step < 300 && mapped.size() <= random() % 6) {
            const u32 first = 1 + random() % last;
            ASSERT_EQ(map_instance(mapped.emplace_back(vlan_range(first, first + random() % (last + 1 - first)))), 0);
        } else {
            // Moving a random list to the back lets lists be unmapped in another order than they
            // were mapped.
            std::swap(mapped[random() % mapped.size()], mapped.back());
            ASSERT_EQ(unmap_instance(mapped.back()), 0);
            mapped.pop_back();
        }

        std::map<u32, int> stg_by_lists = {{0, BCM_STG_DEFAULT}};
        std::set<int> stgs = {BCM_STG_DEFAULT};
        for (u32 vlan = 1; vlan <= last; ++vlan) {
            u32 lists = 0;
            for (const VlanList& list : mapped)
                lists = lists << 1 | list.has(vlan);
            const int stg = sim::find_vlan(1, vlan)->stg;
            // emplace keeps an entry that is already there, so a later VLAN with the same lists is
            // compared with the STG of the first one.
            ASSERT_EQ(stg_by_lists.emplace(lists, stg).first->second, stg) << "step " << step;
            stgs.insert(stg);
        }
        // Equal counts mean that no two different sets of lists ended up in the same STG.
        ASSERT_EQ(stgs.size(), stg_by_lists.size()) << "step " << step;
        ASSERT_EQ(free_stgs(), all_stgs_free + 1 - stgs.size()) << "step " << step;
    }
    before.expect_restored();
}

TEST_F(SpanningTree, RunningOutOfGroupsIsRefusedWithNothingLost)
{
    // VLANs 101 to 352 take 252 STGs and the fixture's instance takes one, so 254 - 253 leaves a
    // single one free.
    ASSERT_EQ(for_each_vlan(Command::StgMap, vlan_range(101, 352)), 0);
    ASSERT_EQ(free_stgs(), 1U);
    const Baseline before;
    // Needs two new STGs, one for VLAN 20, which would then be in two lists, and one for VLAN 30.
    // With one left, the request must fail before it changes anything.
    EXPECT_EQ(map_instance(vlan_list({20, 30})), -1);
    EXPECT_EQ(for_each_vlan(Command::StgMap, vlan_list({101, 102})), -1) << "refused by count, though it needs none";
    before.expect_restored();

    EXPECT_EQ(map_instance(vlan_list({30})), 0);
    EXPECT_EQ(map_instance(vlan_list({10, 20, 30})), 0) << "needs none";
    EXPECT_EQ(for_each_vlan(Command::StgUnmap, vlan_range(101, 352)), 0);
    EXPECT_EQ(free_stgs(), all_stgs_free - 2);
}

TEST_F(SpanningTree, AFailedMapKeepsNoGroup)
{
    const VlanList overlapping = vlan_list({20, 30});
    sweep([&] { return map_instance(overlapping); },
          [&] {
              unmap_instance(overlapping);
              EXPECT_EQ(free_stgs(), all_stgs_free - 1);
          });

    sim::vlan_state[0].stgs.capacity = 300;
    // Uses up the ids on the first chip directly through the SDK. The loop needs no step of its
    // own, because bcm_stg_create writes each new id into stg.
    for (int stg = 0; stg < sim::highest_stg;)
        ASSERT_EQ(bcm_stg_create(0, &stg), 0);
    const Baseline before;
    EXPECT_EQ(map_instance(overlapping), -1) << "the SDK hands out id 256";
    before.expect_restored();
}

TEST_F(SpanningTree, AnEarlyFailureIsReportedAfterTheRestIsDone)
{
    sim::fail_call("bcm_stg_create", {.times = 1});
    // Creating the STG for VLAN 5 fails, but VLAN 20 still gets its own. Together with the
    // fixture's instance that makes two in use.
    EXPECT_EQ(for_each_vlan(Command::StgMap, vlan_list({5, 20})), -1);
    EXPECT_EQ(free_stgs(), all_stgs_free - 2);

    sim::fail_call("bcm_stg_stp_set", {.times = 1});
    EXPECT_EQ(set_stp_state("eth1101", instance, stp_blocking), -1);
    // VLAN 20 now has an STG apart from VLAN 10. The first call failed, yet the state still had to
    // reach the second STG.
    EXPECT_EQ(chip_state("eth1101", 20), BCM_STP_BLOCK);

    sim::fail_call("bcm_stg_destroy");
    EXPECT_EQ(unmap_instance(vlan_list({20})), 0);
    EXPECT_EQ(free_stgs(), all_stgs_free - 2) << "the group is still in the chips";
}

TEST_F(SpanningTree, APortBlockedAsAWholeReturnsToItsListsStates)
{
    const VlanList first = vlan_list({30});
    const VlanList last = vlan_list({40});
    create_vlan(40);
    ASSERT_EQ(map_instance(first), 0);
    ASSERT_EQ(map_instance(last), 0);
    ASSERT_EQ(unmap_instance(first), 0); // leaves a hole in the ids
    ASSERT_EQ(set_stp_state("eth1101", instance, stp_blocking), 0);

    ASSERT_EQ(block_whole("eth1101", true), 0);
    take_reports();
    // While the whole port is blocked, a new state for a list is accepted and reported, but chip
    // and query stay at blocking. The state is kept and takes effect when the block ends.
    ASSERT_EQ(set_stp_state("eth1101", last, stp_forwarding), 0);
    EXPECT_EQ(take_reports().size(), 1U);
    for (const u32 vlan : {10, 30, 40}) {
        EXPECT_EQ(chip_state("eth1101", vlan), BCM_STP_BLOCK);
        EXPECT_EQ(reported_state("eth1101", vlan), stp_blocking);
    }

    // A failed release is reported, and the same request can be sent again to complete it.
    // Afterwards VLAN 10 is blocked by its list and VLAN 40 forwards as asked during the block.
    sim::fail_call("bcm_port_stp_set", {.times = 1});
    EXPECT_EQ(block_whole("eth1101", false), -1);
    ASSERT_EQ(block_whole("eth1101", false), 0);
    EXPECT_EQ(chip_state("eth1101", 10), BCM_STP_BLOCK);
    EXPECT_EQ(chip_state("eth1101", 40), BCM_STP_FORWARD);
    EXPECT_EQ(reported_state("eth1101", 40), stp_forwarding);
}

TEST_F(SpanningTree, ABlockingGroupOverrulesItsLocalMembers)
{
    const net_device& group = group_of_two();
    ASSERT_EQ(set_stp_state(group, vlan_list({30}), stp_blocking), 0);
    EXPECT_THAT(take_reports(), ElementsAre(group.ifindex)) << "also for a list that is not mapped";
    ASSERT_EQ(set_stp_state(group, instance, stp_blocking), 0);
    EXPECT_THAT(take_reports(), ElementsAre(ifindex_of("eth1101"), ifindex_of("eth1125"), group.ifindex));

    // The request succeeds, but the group's blocking wins: no state changes and no report is sent.
    // Port eth2101 of the other member is not held back and is still reported.
    EXPECT_EQ(set_stp_state("eth1101", instance, stp_forwarding), 0);
    EXPECT_EQ(set_stp_state("eth2101", instance, stp_forwarding), 0);
    EXPECT_THAT(take_reports(), ElementsAre(ifindex_of("eth2101")));
    EXPECT_EQ(chip_state("eth1101", 10), BCM_STP_BLOCK);

    // Copied first, since the reference to the group must not be used after the group is
    // destroyed.
    const u32 ifindex = group.ifindex;
    ASSERT_EQ(destroy_group(group), 0);
    EXPECT_EQ(ifvlanlist.find(ifindex), nullptr);
    EXPECT_NE(ifvlanlist.find(ifindex_of("eth1101")), nullptr);
    // A new group with the same number must not inherit the blocking of the old one.
    EXPECT_EQ(reported_state(create_group(5), 10), stp_forwarding);
}

TEST_F(SpanningTree, AStackTrunkKeepsNoState)
{
    const net_device& group = create_group(1);
    ASSERT_EQ(request_group("is1-1"), 0);
    // A stack trunk's state is accepted and reported to KEL but not stored, so queries for the
    // trunk and for its group still answer forwarding.
    EXPECT_EQ(set_stp_state("is1-1", instance, stp_blocking), 0);
    EXPECT_THAT(take_reports(), ElementsAre(ifindex_of("is1-1")));
    EXPECT_EQ(reported_state("is1-1", 10), stp_forwarding);
    EXPECT_EQ(reported_state(group, 10), stp_forwarding);
}

TEST_F(SpanningTree, AGroupForwardsAgainButForMembersBlockedOnTheirOwn)
{
    const net_device& group = group_of_two();
    ASSERT_EQ(set_stp_state("eth1125", instance, stp_blocking), 0);
    ASSERT_EQ(block_whole(group, true), 0);
    EXPECT_EQ(chip_state("eth1125", 30), BCM_STP_BLOCK);
    // Releasing the group lets VLAN 30 forward on both members, but VLAN 10 stays blocked on
    // eth1125, where the port's own list says so.
    ASSERT_EQ(block_whole(group, false), 0);
    EXPECT_EQ(chip_state("eth1101", 30), BCM_STP_FORWARD);
    EXPECT_EQ(chip_state("eth1125", 30), BCM_STP_FORWARD);
    EXPECT_EQ(chip_state("eth1125", 10), BCM_STP_BLOCK);

    ASSERT_EQ(block_whole("eth1101", true), 0);
    // Only a member's own blocking outlasts the group's release. Learning does not, so VLAN 10
    // goes to forwarding on eth1125, while eth1101 stays blocked because it was blocked as a
    // whole.
    ASSERT_EQ(set_stp_state("eth1125", instance, stp_learning), 0);
    ASSERT_EQ(block_whole(group, false), 0);
    EXPECT_EQ(chip_state("eth1101", 30), BCM_STP_BLOCK);
    EXPECT_EQ(chip_state("eth1125", 10), BCM_STP_FORWARD);
}

TEST_F(SpanningTree, StateCommandsLeaveNothingBehind)
{
    const net_device& group = group_of_two();
    sweep(
        [&] {
            // The operators stop at the first request that fails, so the cleanup may find any part
            // of the sequence done.
            return set_stp_state(group, instance, stp_blocking) || block_whole(group, true) ||
                   block_whole(group, false);
        },
        [&] {
            for (const u32 ifindex : {group.ifindex, ifindex_of("eth1101"), ifindex_of("eth1125")}) {
                // The stored states have to go first. With them in place, the release that follows
                // would bring the blocking of the instance back to the chip.
                ifvlanlist_forget(ifindex);
                block_whole(ifindex, false);
            }
        });
}

} // namespace
} // namespace dax::test
