// Learning modes, limits, MAC security and station moves.
#include "bcm_dax/net/net.h"
#include "sim/kel/interface.h"
#include "sim/sdk/l2.h"
#include "sim/sdk/switch.h"
#include "tests/support/macs.h"
#include "tests/support/vlans.h"

namespace dax::test {
namespace {

// Sends frames from numbered stations into a simulated one-chip switch and checks how the learning
// commands change the outcome. A command alters the driver's records and the chip, a following
// frame shows whether the station is forwarded and learnt, and the dump, port controls and raised
// events show what was stored. Table, limits and events carry over within a test, so the order of
// its steps matters. The last test runs such commands on two chips, paired with calls that undo
// them.
class Learning : public OneChipSwitch {
protected:
    void SetUp() override
    {
        OneChipSwitch::SetUp();
        bring_up({"eth1101", "eth1102", "eth1103"});
    }

    // An empty output means that the frame was dropped. This sends a real frame, so a station that
    // passes may also be learnt and take a place under a limit.
    static bool passes(const char* port, u32 number, u16 vlan = 0)
    {
        return !announce(port, station(number), vlan).out.empty();
    }

    static bool is_known(u32 number) { return !units_knowing(station(number)).empty(); }

    static MacEntry seen_on(const char* port, u32 number)
    {
        return {.mac = station(number), .vlan = 1, .ifindex = ifindex_of(port)};
    }

    static std::vector<MacEntry> reported(u32 event)
    {
        std::vector<MacEntry> stations;
        for (const sim::Event& raised : sim::events(event))
            stations.push_back(raised.as<MacEntry>());
        return stations;
    }
};

TEST_F(Learning, TurningItOffFlushesThePortAndStillForwards)
{
    announce("eth1101", station(1));
    announce("eth1102", station(2));
    // Turning learning on where it is already on must not flush the port.
    ASSERT_EQ(set(Command::PortLearn, "eth1101", kel_enabled), 0);
    EXPECT_TRUE(is_known(1));

    ASSERT_EQ(set(Command::PortLearn, "eth1101", kel_disabled), 0);
    EXPECT_TRUE(passes("eth1101", 1));
    // Station 2 belongs to eth1102. With learning off on eth1101 its frame is forwarded but does
    // not move the entry, so the dump still has eth1102 alone.
    EXPECT_TRUE(passes("eth1101", 2));
    EXPECT_THAT(dump_macs(), ElementsAre(testing::Field(&MacEntry::ifindex, ifindex_of("eth1102"))));

    ASSERT_EQ(set(Command::PortLearn, "eth1101", kel_enabled), 0);
    announce("eth1101", station(1));
    EXPECT_TRUE(is_known(1));
}

TEST_F(Learning, APortLimitHoldsUntilItIsLifted)
{
    announce("eth1101", station(9));
    // Setting a limit flushes what the port had learnt. Station 9 is gone, which leaves both
    // places to stations 1 and 2, and station 3 is refused.
    ASSERT_EQ(set(Command::PortMacLimit, "eth1101", MacLimitRequest{2}), 0);
    EXPECT_FALSE(is_known(9));
    EXPECT_TRUE(passes("eth1101", 1));
    EXPECT_TRUE(passes("eth1101", 2));
    EXPECT_FALSE(passes("eth1101", 3));
    EXPECT_TRUE(passes("eth1102", 4));
    EXPECT_EQ(set(Command::MacSecurity, "eth1101", MacSecurityMode::Drop), -1);

    sim::record_calls();
    // A request of 0 means unlimited and has to reach the chip as BCM_L2_NO_LIMIT, not as a limit
    // of zero places.
    ASSERT_EQ(set(Command::PortMacLimit, "eth1101", MacLimitRequest{0}), 0);
    const auto [unit, chip] = chip_port("eth1101");
    EXPECT_THAT(sim::recorded_calls("bcm_l2_learn_limit_set"),
                ElementsAre(sim::Call{"bcm_l2_learn_limit_set", unit, {BCM_L2_LIMIT_PORT, 0, chip, BCM_L2_NO_LIMIT}}));
    EXPECT_TRUE(passes("eth1101", 3));
    EXPECT_EQ(dump_macs().size(), 4U);
}

TEST_F(Learning, AVlanLimitCountsAllItsPorts)
{
    create_vlan(10, {"eth1101", "eth1102"});
    announce("eth1101", station(9), 10);
    // Station 9 no longer counts once the limit is set, so station 1 gets the single place.
    // Station 2 then fails on the other port of VLAN 10 but passes outside that VLAN.
    ASSERT_EQ(set(Command::VlanMacLimit, no_interface, MacLimitRequest{.limit = 1, .vlan = 10}), 0);
    EXPECT_TRUE(passes("eth1101", 1, 10));
    EXPECT_FALSE(passes("eth1102", 2, 10));
    EXPECT_TRUE(passes("eth1102", 2));

    ASSERT_EQ(set(Command::VlanMacLimit, no_interface, MacLimitRequest{.limit = 0, .vlan = 10}), 0);
    EXPECT_TRUE(passes("eth1102", 2, 10));
    EXPECT_EQ(set(Command::VlanMacLimit, no_interface, MacLimitRequest{.limit = 1, .vlan = 0}), -1);
}

TEST_F(Learning, ASecuredPortReportsANewStationAndHoldsItUntilKelAddsIt)
{
    ASSERT_EQ(set(Command::MacSecurity, "eth1101", MacSecurityMode::Pending), 0);
    EXPECT_FALSE(passes("eth1101", 1));
    // The repeated frame is dropped as well but raises no second event. Station 2 raises none
    // either, since its port is not secured.
    EXPECT_FALSE(passes("eth1101", 1));
    announce("eth1102", station(2));
    EXPECT_THAT(reported(KEL_HW_EVENT_MAC_SECURITY), ElementsAre(seen_on("eth1101", 1)));
    EXPECT_EQ(dump_macs().size(), 1U) << "a pending station is not listed";

    ASSERT_EQ(add_mac(station(1), 1, "eth1101"), 0);
    EXPECT_TRUE(passes("eth1101", 1));

    ASSERT_EQ(set(Command::MacSecurity, "eth1101", MacSecurityMode::Off), 0);
    sim::clear_events();
    EXPECT_TRUE(passes("eth1101", 3));
    EXPECT_THAT(sim::events(), IsEmpty());
}

TEST_F(Learning, SecurityModesProgramThePort)
{
    // Mode, the value expected in both port controls, and the switch control. Mode 1 comes last
    // because it has to bring the port back to 5 and clear the switch control set by the modes
    // before it.
    const std::tuple<u32, int, int> modes[] = {{2, 0xb, 1}, {3, 0, 1}, {4, 5, 1}, {1, 5, 0}};
    for (const auto& [mode, value, secured] : modes) {
        ASSERT_EQ(set(Command::MacSecurity, "eth1101", mode), 0);
        EXPECT_EQ(port_control("eth1101", bcmPortControlL2Learn), value) << mode;
        EXPECT_EQ(port_control("eth1101", bcmPortControlL2Move), value) << mode;
        EXPECT_EQ(sim::switch_control(0, bcmSwitchL2StaticMoveToCpu), secured) << mode;
    }
    EXPECT_EQ(set(Command::MacSecurity, "eth1101", 5), -1);

    // With learning off the chip keeps 4 whatever the security mode asks for, while the record
    // still takes the 0xb.
    ASSERT_EQ(set(Command::PortLearn, "eth1101", kel_disabled), 0);
    EXPECT_EQ(set(Command::MacSecurity, "eth1101", MacSecurityMode::Pending), 0);
    EXPECT_EQ(port_control("eth1101", bcmPortControlL2Learn), 4);
    EXPECT_EQ(record_of("eth1101").cml_words.mac_security, 0xbU);
}

TEST_F(Learning, AnInactiveVlanRaisesNoSecurityEvent)
{
    const Frame frame = ethernet(broadcast, station(1)).ipv4();
    // VLAN 20 was not created here, and 4096 and 0x6fff lie beyond the 12-bit range of VLAN
    // numbers, which ends at 4095.
    for (const u16 vlan : {20, 4096, 0x6fff}) {
        const sk_buff skb{.pkt_info = {.usVlan = vlan}};
        EXPECT_EQ(bcm_dax_mac_sec_event(frame.data(), &skb), -1) << vlan;
    }
    EXPECT_THAT(sim::events(), IsEmpty());
}

TEST_F(Learning, AnotherMembersPortDoesNotReprogramOurs)
{
    ASSERT_EQ(set(Command::PortDevice, no_interface, RemoteMemberRequest{.member = 2}), 0);
    ASSERT_EQ(set(Command::MacSecurity, "eth2101", MacSecurityMode::Drop), 0);
    EXPECT_EQ(record_of("eth2101").mac.mac_sec, kel_enabled);
    ASSERT_EQ(set(Command::PortLearn, "eth2101", kel_disabled), 0);
    ASSERT_EQ(set(Command::PortMacLimit, "eth2101", MacLimitRequest{1}), 0);
    EXPECT_EQ(bcm_port_cml_set(device("eth2101"), 7, CmlRequester::First), 0);
    EXPECT_EQ(record_of("eth2101").cml_words.third, 7U) << "only the third word, whoever asks";

    // A command for eth2101 that reached the local port would show here: a limit of 1 would refuse
    // station 2, and learning switched off would leave the dump empty.
    EXPECT_TRUE(passes("eth1101", 1));
    EXPECT_TRUE(passes("eth1101", 2));
    EXPECT_EQ(dump_macs().size(), 2U);
}

TEST_F(Learning, PortCommandsNeedADeviceWithARecord)
{
    // A VLAN interface is a device without a port record, so it must be refused just like a
    // missing interface.
    const u32 vlan_interface = sim::create_vlan_interface(1).ifindex;
    for (const Command command : {Command::PortLearn, Command::PortMacLimit, Command::MacSecurity}) {
        EXPECT_EQ(set(command, no_interface, MacLimitRequest{1}), -1);
        EXPECT_EQ(set(command, vlan_interface, MacLimitRequest{1}), -1);
    }
}

TEST_F(Learning, AMoveIsReportedOnlyWhenAskedFor)
{
    const auto moves_to = [](const char* port) {
        receive(port, ethernet(station(2), station(1)).ipv4());
        return answer_to(Command::MacLookup, no_interface, seen_on(port, 1)).ifindex == ifindex_of(port);
    };
    announce("eth1103", station(2));
    announce("eth1101", station(1));
    EXPECT_TRUE(moves_to("eth1102"));
    EXPECT_THAT(reported(KEL_HW_EVENT_MAC_MOVE), IsEmpty());

    ASSERT_EQ(set(Command::MacMoveNotify, no_interface, kel_enabled), 0);
    EXPECT_TRUE(moves_to("eth1101"));
    EXPECT_THAT(reported(KEL_HW_EVENT_MAC_MOVE), ElementsAre(seen_on("eth1101", 1)));
    ASSERT_EQ(set(Command::MacMoveNotify, no_interface, kel_disabled), 0);
    sim::clear_events();

    ASSERT_EQ(set(Command::MacMoveRestrain, no_interface, kel_enabled), 0);
    // A learning command in between must not undo the restraint: the station still stays where it
    // was.
    ASSERT_EQ(set(Command::PortLearn, "eth1102", kel_enabled), 0);
    EXPECT_FALSE(moves_to("eth1102"));
    ASSERT_EQ(set(Command::MacMoveRestrain, no_interface, kel_disabled), 0);
    EXPECT_TRUE(moves_to("eth1102"));
    // Two frames came in on eth1102 since the events were cleared, one held back and one let
    // through. One report is expected, even though notification is off by then.
    EXPECT_THAT(reported(KEL_HW_EVENT_MAC_MOVE), ElementsAre(seen_on("eth1102", 1)));
}

TEST_F(Learning, RequestersWishesAreCombined)
{
    struct Step {
        u32 requester;
        u32 value;
        int programmed;
    };
    net_device& port = device("eth1101");
    // A step replaces one requester's word and keeps the others, so the rows depend on their
    // order. Requester 0 asks for 5 twice while requester 2 stays at 4: the first time the port
    // gets 4, the second time 2, because requester 1 has put in 0xb in between.
    for (const Step step : {Step{0, 7, 7}, {2, 1, 3}, {2, 4, 4}, {0, 5, 4}, {0, 0, 0}, {1, 0xb, 0xb}, {0, 5, 2}}) {
        ASSERT_EQ(bcm_port_cml_set(port, step.value, CmlRequester{step.requester}), 0);
        EXPECT_EQ(port_control("eth1101", bcmPortControlL2Learn), step.programmed) << step.requester << step.value;
    }
    EXPECT_EQ(port_control("eth1101", bcmPortControlL2Move), 0xb);
    EXPECT_EQ(bcm_port_cml_set(port, 5, CmlRequester{3}), -1);

    ASSERT_EQ(set(Command::PortLearn, port, kel_disabled), 0);
    // Both calls succeed with learning off, but the port stays at 4 and the middle word still
    // holds the 0xb from the steps above.
    EXPECT_EQ(bcm_port_cml_set(port, 5, CmlRequester::MacSecurity), 0);
    EXPECT_EQ(bcm_port_cml_set(port, 7, CmlRequester::First), 0);
    EXPECT_EQ(port_control("eth1101", bcmPortControlL2Learn), 4);
    EXPECT_EQ(priv_of(port)->cml_words, (CmlWords{7, 0xb, 4}));
}

TEST_F(TwoChipSwitch, LearningCommandsSurviveEveryFailure)
{
    sweep([] { return set(Command::PortLearn, "eth1130", kel_disabled); },
          [] { set(Command::PortLearn, "eth1130", kel_enabled); });
    sweep([] { return set(Command::PortMacLimit, "eth1130", MacLimitRequest{5}); },
          [] { set(Command::PortMacLimit, "eth1130", MacLimitRequest{0}); });
    sweep(
        [] {
            return set(Command::VlanMacLimit, no_interface, MacLimitRequest{5, 1});
        },
        [] {
            set(Command::VlanMacLimit, no_interface, MacLimitRequest{0, 1});
        });
    sweep([] { return set(Command::MacSecurity, "eth1130", MacSecurityMode::Pending); },
          [] { set(Command::MacSecurity, "eth1130", MacSecurityMode::Off); }, {.tables = {"port switch control"}});
}

} // namespace
} // namespace dax::test
