// Synchronisation between the chips of a box and between stack members.
#include "bcm_dax/mac/internal.h"
#include "bcm_dax/net/net.h"
#include "sim/sdk/l2.h"
#include "tests/support/groups.h"
#include "tests/support/macs.h"

namespace dax::test {
namespace {

using Records = std::vector<MacSyncRecord>;
using enum MacSyncAction;

// Checks on a simulated two-chip box that a station learnt on one chip is copied to, refreshed on
// and removed from the other, and that changes reach Kel in batches. Frames or direct table writes
// make the chip report an entry to the driver's callback, which copies it or queues a record, and
// the queue is sent when simulated time reaches a batch interval. The two kinds of
// synchronisation, between chips and with the stack, share that callback. The waiting times in the
// tests rest on the aging time of 100 seconds set here.
class MacSync : public TwoChipSwitch {
protected:
    void SetUp() override
    {
        TwoChipSwitch::SetUp();
        bring_up({"eth1101", "eth1102", "eth1125", "eth1126"});
        ASSERT_EQ(set(Command::MacAging, no_interface, 100), 0);
    }

    static int stack_sync(u32 mode) { return set(Command::StackMacSync, no_interface, mode); }

    // Drops earlier events and then lets one batch interval pass, so the caller sees the records
    // of that interval alone, or an empty list if none were sent.
    static Records next_batch()
    {
        sim::clear_events();
        sim::advance(sim::l2_batch_interval);
        const std::vector<sim::Event> batches = sim::events(KEL_HW_EVENT_MAC_SYNC);
        EXPECT_LE(batches.size(), 1U);
        return batches.empty() ? Records{} : batches.front().as_list<MacSyncRecord>();
    }

    static MacSyncRecord record(u32 number, Interface port, MacSyncAction action, u16 trunk = 0)
    {
        return {station(number), {0x80, 0}, 1, port.ifindex, trunk, action};
    }

    // A station on a port of member 2.
    static bcm_l2_addr_t foreign(u32 flags = 0) { return {flags, station(1), 1, 5, 2}; }
};

TEST_F(MacSync, AStationIsReachedFromTheOtherChipAndAgesOutOfBoth)
{
    announce("eth1101", station(1));
    EXPECT_EQ(receive("eth1125", ethernet(station(1), station(2)).ipv4()), forwarded_to({"eth1101"}));
    EXPECT_EQ(receive("eth1101", ethernet(station(2), station(1)).ipv4()), forwarded_to({"eth1125"}));
    EXPECT_EQ(dump_macs().size(), 4U);
    // An entry loses its hit mark in one aging pass and goes in the next, so two periods of 100
    // seconds and one more second outlast both copies.
    sim::advance(201s);
    EXPECT_THAT(dump_macs(), IsEmpty());
}

TEST_F(MacSync, ACopyLivesAndGoesWithItsOriginal)
{
    // Station 2 has to be known first, or the opening frame of the loop would be flooded to the
    // other chip too.
    announce("eth1102", station(2));
    for (int round = 0; round < 8; ++round) {
        // These frames stay on unit 0, so only the driver keeps unit 1's copy alive.
        receive("eth1101", ethernet(station(2), station(1)).ipv4());
        receive("eth1102", ethernet(station(1), station(2)).ipv4());
        sim::advance(60s);
        ASSERT_THAT(units_knowing(station(1)), ElementsAre(0, 1)) << round;
    }
    // The original is deleted directly on unit 0; settling lets the driver take the copy off unit
    // 1.
    ASSERT_EQ(bcm_l2_addr_delete(0, station(1), 1), 0);
    sim::settle();
    EXPECT_THAT(units_knowing(station(1)), IsEmpty());
}

TEST_F(MacSync, AGroupsStationIsRemoteOnTheOtherChip)
{
    const net_device& group = create_group(3);
    ASSERT_EQ(stack_sync(kel_enabled), 0);
    sim::store_address(1, {.flags = BCM_L2_TRUNK_MEMBER, .mac = station(1), .vid = 1, .tgid = 3});
    EXPECT_THAT(next_batch(), ElementsAre(record(1, group, Learned, 3)));
    EXPECT_EQ(sim::find_address(0, station(1), 1)->flags, 0x12c0U);

    // The driver's own copy comes back to the callback as an insertion. The entry has to survive
    // that and merely loses 0x1000, going from 0x12c0 to 0x2c0.
    bcm_l2_addr_t copy = *sim::find_address(0, station(1), 1);
    _bcm_dax_l2_callback(0, &copy, 1, nullptr);
    EXPECT_EQ(sim::find_address(0, station(1), 1)->flags, 0x2c0U);
}

// Unit 0 loses or reports its copy of another member's station, while unit 1's is as the case says.
TEST_F(MacSync, ACopyThatNeitherChipOwnsFollowsItsTwin)
{
    struct Case {
        u32 report_flags;
        bool stack_on;
        std::optional<bcm_l2_addr_t> twin;
        std::vector<int> known_afterwards;
    };
    bcm_l2_addr_t elsewhere = foreign(BCM_L2_HIT);
    elsewhere.port = 6;
    // The first three rows differ in the twin alone. A hit twin with the same destination puts the
    // station back on unit 0, one without a hit goes as well, and one on port 6 is left alone on
    // unit 1. Where there is no twin, unit 0 itself holds the entry at the start.
    const Case cases[] = {
        {0, false, foreign(BCM_L2_HIT), {0, 1}},
        {0, false, foreign(), {}},
        {0, false, elsewhere, {1}},
        {0, true, foreign(BCM_L2_HIT), {1}},
        {BCM_L2_DELETE_IGNORED, false, foreign(), {1}},
        {BCM_L2_MOVE, false, foreign(), {1}},
        {BCM_L2_DELETE_REVIEWED, false, foreign(BCM_L2_HIT), {0, 1}},
        {BCM_L2_DELETE_REVIEWED, false, foreign(), {1}},
        {BCM_L2_DELETE_REVIEWED, true, foreign(), {0, 1}},
        {BCM_L2_DELETE_REVIEWED, true, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(stack_sync(c.stack_on ? kel_enabled : kel_disabled), 0);
        for (sim::L2State& chip : sim::l2_state)
            chip.addresses.clear();
        sim::l2_state[c.twin ? 1 : 0].addresses[{1, station(1)}] = c.twin.value_or(foreign());
        sim::report_address(0, foreign(c.report_flags), false);
        sim::settle();
        EXPECT_EQ(units_knowing(station(1)), c.known_afterwards) << "case " << &c - cases;
    }
}

TEST_F(MacSync, AnotherMembersStationIsPassedOnUnlessKelDoesIt)
{
    sim::store_address(0, foreign());
    sim::settle();
    EXPECT_THAT(units_knowing(station(1)), ElementsAre(0, 1));

    ASSERT_EQ(bcmx_l2_addr_delete(station(1), 1), 0);
    ASSERT_EQ(stack_sync(kel_enabled), 0);
    // With the stack kind on, the driver neither copies the other member's station to unit 1 nor
    // reports it.
    sim::store_address(0, foreign());
    EXPECT_THAT(next_batch(), IsEmpty());
    EXPECT_THAT(units_knowing(station(1)), ElementsAre(0));
}

TEST_F(MacSync, KelHearsTheLatestOfEachStation)
{
    ASSERT_EQ(stack_sync(kel_enabled), 0);
    announce("eth1125", station(2));
    announce("eth1126", station(1));
    ASSERT_EQ(set(Command::MacDelete, no_interface, MacEntry{.mac = station(2), .vlan = 1}), 0);
    ASSERT_EQ(add_mac(station(3), 1, "eth1125"), 0);
    // Station 2 was learnt and deleted within one interval, so just its last state is sent.
    // Records come in station order, not in order of arrival, and station 3, added by command,
    // does not appear.
    EXPECT_THAT(next_batch(), ElementsAre(record(1, "eth1126", Learned), record(2, "eth1125", Aged)));
    EXPECT_THAT(next_batch(), IsEmpty());

    sim::advance(201s);
    ASSERT_EQ(sim::events().size(), 1U);
    EXPECT_EQ(sim::events()[0].as<MacSyncRecord>(), record(1, "eth1126", Aged));
    // Two adds are counted although one Learned record went out, so this counter does not follow
    // the records sent.
    EXPECT_EQ(stKelDispatch.drv_invoke_add, 2U);
    EXPECT_EQ(stKelDispatch.drv_invoke_del, 2U);
}

TEST_F(MacSync, BatchesHoldThirtyAndARefusedOneIsSentAgain)
{
    ASSERT_EQ(stack_sync(kel_enabled), 0);
    // One station more than a batch holds, announced from the highest down so that the ascending
    // order of the records cannot come from their arrival.
    for (u32 n = 31; n > 0; --n)
        announce("eth1101", station(n));
    sim::refuse_events(true);
    EXPECT_THAT(next_batch(), IsEmpty());
    sim::refuse_events(false);

    const Records first = next_batch();
    ASSERT_EQ(first.size(), 30U);
    EXPECT_EQ(first.front(), record(1, "eth1101", Learned));
    EXPECT_THAT(next_batch(), ElementsAre(record(31, "eth1101", Learned)));
}

TEST_F(MacSync, AMovedStationIsReportedAndDroppedOnceItHasComeToRest)
{
    const auto appears_on = [](const char* port) { receive(port, ethernet(station(1), station(1)).ipv4()); };
    ASSERT_EQ(stack_sync(kel_enabled), 0);
    appears_on("eth1101");
    next_batch();
    sim::clear_events();
    appears_on("eth1102");
    sim::advance(40s);
    // The second move restarts the wait: timed from the first, it would end 8 seconds from here.
    // Both moves share one entry.
    appears_on("eth1101");
    EXPECT_EQ(m_macSyncInfo.unit[0].moves.entries.size(), 1U);

    // It has come to rest 48 seconds after its last move, at a batch of its unit.
    sim::advance(48s - sim::l2_batch_interval);
    EXPECT_THAT(sim::events(), IsEmpty());
    // The report goes out although the delete fails, and the move stays listed so that the next
    // batch can try the delete again.
    sim::fail_call("bcmx_l2_addr_delete", {.times = 1});
    sim::record_calls();
    sim::advance(sim::l2_batch_interval);
    ASSERT_THAT(sim::events(), Not(IsEmpty()));
    EXPECT_EQ(sim::events()[0].as<MacSyncRecord>(), record(1, no_interface, Moved));
    sim::advance(sim::l2_batch_interval);
    EXPECT_EQ(sim::recorded_calls("bcmx_l2_addr_delete").size(), 2U) << "a move whose delete failed is tried again";
    EXPECT_THAT(units_knowing(station(1)), IsEmpty());
    EXPECT_TRUE(m_macSyncInfo.unit[0].moves.entries.empty());
}

TEST_F(MacSync, KelInstallsAndRemovesOtherMembersStations)
{
    ASSERT_EQ(set(Command::PortDevice, no_interface, RemoteMemberRequest{.member = 2}), 0);
    ASSERT_EQ(stack_sync(kel_enabled), 0);
    const MacSyncRecord on_port = record(1, "eth2130", Learned);
    ASSERT_EQ(set(Command::StackMacSyncEntries, no_interface, on_port), 0);
    ASSERT_EQ(set(Command::StackMacSyncEntries, no_interface, record(2, no_interface, Learned, 7)), 0);
    const MacEntry first{.mac = station(1), .vlan = 1, .ifindex = on_port.ifindex, .flag = 2, .member_id = 2};
    const MacEntry second{.mac = station(2), .vlan = 1, .trunk_id = 7, .flag = 6};
    // Both entries show twice because the dump lists one chip after the other.
    EXPECT_THAT(dump_macs(), ElementsAre(first, second, first, second));

    sim::fail_call("bcmx_l2_addr_delete", {.times = 1});
    EXPECT_EQ(del(Command::StackMacSyncEntries, no_interface, on_port), -1);
    EXPECT_EQ(del(Command::StackMacSyncEntries, no_interface, on_port), 0);
    // Deleting what is already gone counts as success, unlike the delete that failed in the SDK.
    EXPECT_EQ(del(Command::StackMacSyncEntries, no_interface, on_port), 0);
    EXPECT_THAT(next_batch(), IsEmpty()) << "nothing is echoed";

    EXPECT_EQ(set(Command::StackMacSyncEntries, no_interface, record(1, 0x7777U, Learned)), -1);
    // Unit 1 has no room for the entry, so unit 0 must not keep it either.
    sim::fail_call("bcm_l2_addr_add", {.unit = 1, .status = BCM_E_FULL});
    EXPECT_EQ(set(Command::StackMacSyncEntries, no_interface, on_port), -1);
    EXPECT_THAT(units_knowing(station(1)), IsEmpty());
    // Four installs were asked for and two went through; the unknown interface and the full chip
    // account for the others.
    EXPECT_EQ(stKelDispatch.kel_dis_add, 4U);
    EXPECT_EQ(stKelDispatch.drv_real_add, 2U);
}

TEST_F(MacSync, SwitchingTheStackOffDropsWhatWasPendingAndLeavesTheChipsInStep)
{
    const Baseline before;
    EXPECT_EQ(stack_sync(3), -1);
    ASSERT_EQ(stack_sync(kel_enabled), 0);
    ASSERT_EQ(stack_sync(kel_enabled), 0);
    announce("eth1101", station(1));
    announce("eth1102", station(1));
    const auto hook = sim::l2_state[0].batch_hook;

    ASSERT_EQ(stack_sync(kel_disabled), 0);
    // A hook saved before the stack kind went off may still be called and must send nothing. The
    // same holds further down, when it is called with null user data after the stack kind is on
    // again.
    hook.function(0, hook.user_data); // the SDK was already on its way
    announce("eth1101", station(2));
    EXPECT_THAT(sim::events(), IsEmpty());
    EXPECT_THAT(units_knowing(station(2)), ElementsAre(0, 1));
    before.expect_restored();

    ASSERT_EQ(stack_sync(kel_enabled), 0);
    announce("eth1101", station(3));
    hook.function(0, nullptr);
    EXPECT_THAT(sim::events(), IsEmpty());
}

TEST_F(MacSync, TheCallbackStaysWhileEitherKindNeedsIt)
{
    const auto is_listening = [] { return sim::l2_state[1].callback.function != nullptr; };
    ASSERT_EQ(stack_sync(kel_enabled), 0);
    // The stack kind still needs the callback, so giving up the chip-to-chip kind leaves it in
    // place until the stack kind goes too.
    ASSERT_EQ(bcm_dax_switch_mac_sync_unregister(), 0);
    EXPECT_TRUE(is_listening());
    ASSERT_EQ(stack_sync(kel_disabled), 0);
    EXPECT_FALSE(is_listening());

    sweep([] { return stack_sync(kel_enabled); },
          [&] {
              stack_sync(kel_disabled);
              EXPECT_FALSE(sim::l2_state[0].callback.function || sim::l2_state[0].batch_hook.function);
          });

    ASSERT_EQ(bcm_dax_switch_mac_sync_register(), 0);
    EXPECT_TRUE(is_listening());
}

TEST_F(OneChipSwitch, OneChipSynchronisesOnlyWithTheStack)
{
    bring_up({"eth1101"});
    // With one chip there is no other to copy to, so registering fails, while reports to the stack
    // still work.
    EXPECT_EQ(bcm_dax_switch_mac_sync_register(), -1);
    ASSERT_EQ(set(Command::StackMacSync, no_interface, kel_enabled), 0);
    announce("eth1101", station(1));
    sim::advance(sim::l2_batch_interval);
    EXPECT_EQ(sim::events(KEL_HW_EVENT_MAC_SYNC).size(), 1U);
}

} // namespace
} // namespace dax::test
