// What KEL hears of faults: from the engine, and from the CCMs that the CPU sees.
#include "bcm_dax/oam/cfm.h"
#include "tests/oam/cfm_fixture.h"

namespace dax::test {
namespace {

constexpr u8 peer = 2;

// The MA's and the MEP's fault bits.
using Faults = std::pair<u32, u32>;

class CfmFaults : public CfmSwitch {
protected:
    // The peer is behind the second chip, and KEL knows that it is well.
    static void watch_peer(const MaInfo& ma)
    {
        ASSERT_EQ(add_all(ma, remote_mep(ma, peer, far)), 0);
        ASSERT_THAT(reports_within(1s), ElementsAre(Faults(0, 0)));
    }

    static std::vector<Faults> reports_within(sim::Duration time)
    {
        sim::advance(time);
        std::vector<Faults> faults;
        for (const sim::Event& event : sim::events(KEL_HW_EVENT_CFM_FAULT))
            faults.emplace_back(event.as<CfmFaultReport>().ma_faults, event.as<CfmFaultReport>().mep_faults);
        sim::clear_events();
        return faults;
    }

    static void engine_finds(u32 group_faults, u32 endpoint_faults)
    {
        sim::set_group_faults(1, endpoint_of(1, peer).group, group_faults);
        sim::set_endpoint_faults(1, endpoint_of(1, peer).id, endpoint_faults);
        sim::settle();
    }

    static MacAddress learnt_mac(const MaInfo& ma, u16 mep_id = peer)
    {
        return answer_to(Command::CfmRemoteMep, no_interface, remote_mep(ma, mep_id, 0U)).mac;
    }

    static constexpr MacAddress peer_address = {0x02, 0, 0, 0, 0, 0x0b};
};

TEST_F(CfmFaults, LossOfCcmsIsReportedAtOnceAndRecoveryUntilKelTakesIt)
{
    watch_peer(ieee_ma());
    engine_finds(0, BCM_OAM_ENDPOINT_FAULT_CCM_LOSS);
    EXPECT_THAT(sim::events(7).at(0).words(), ElementsAre(7, 1, peer, 0, 2, 0, 0, 0, 0, 0, 0));
    EXPECT_THAT(reports_within(3s), ElementsAre(Faults(0, 2)));
    EXPECT_FALSE(receive(far, ccm(ieee_ma(), peer)).cpu_queue) << "a lost peer has no trap";

    engine_finds(0, 0);
    EXPECT_THAT(reports_within(0s), IsEmpty());
    sim::refuse_events(true);
    sim::advance(2s);
    sim::refuse_events(false);
    sim::fail_call("KEL_Malloc", {.times = 1});
    EXPECT_THAT(reports_within(3s), ElementsAre(Faults(0, 0)));
}

TEST_F(CfmFaults, EngineBitsAreMappedByTheMasStandard)
{
    const struct {
        MaInfo ma;
        u32 group, endpoint;
        Faults reported;
    } cases[] = {
        {ieee_ma(), 0x4, 0x2, {0x10, 0x1}},
        {ieee_ma(), 0xb, 0x1c, {0x20, 0xc}},
        {itu_ma(), 0x8, 0x1, {0x400, 0x2}},
    };
    for (const auto& [ma, group, endpoint, reported] : cases) {
        watch_peer(ma);
        engine_finds(group, endpoint);
        EXPECT_THAT(reports_within(0s), ElementsAre(reported));
        EXPECT_EQ(sim::oam_state[1].group_faults[0], group & 0xc) << "the latches are cleared";
        ASSERT_EQ(remove(ma), 0);
    }

    // A group that cannot be read counts as faultless, and reading its MEP clears the latches all the same.
    watch_peer(ieee_ma());
    sim::fail_call("bcm_oam_group_get");
    engine_finds(0x4, 0x2);
    EXPECT_THAT(reports_within(0s), ElementsAre(Faults(0, 0x1)));
    sim::oam_state[1].group_faults[0] |= 0x1; // latched since, without an event
    reports_within(1s);
    EXPECT_EQ(sim::oam_state[1].group_faults[0], 0x4U);
}

TEST_F(CfmFaults, NothingNewIsReportedWhileCfmIsOff)
{
    watch_peer(ieee_ma());
    ASSERT_EQ(set(Command::CfmPortEnable, far, kel_disabled), 0);
    EXPECT_THAT(reports_within(2s), IsEmpty());
    ASSERT_EQ(set(Command::CfmPortEnable, far, kel_enabled), 0);
    EXPECT_THAT(reports_within(2s), ElementsAre(Faults(0, 0)));

    // A port or group made after start-up has the word 0, which is not 1: the pass takes its CFM for off.
    const u32 remade = ifindex_of("eth1103");
    ASSERT_EQ(del(Command::PortDevice, remade) | set(Command::PortDevice, remade), 0);
    const net_device& group = create_group(3, {other});
    ASSERT_EQ(add_all(remote_mep(ieee_ma(), 8, remade), remote_mep(ieee_ma(), 9, group)), 0);
    EXPECT_NO_FATAL_FAILURE(endpoint_of(0, 8));
    EXPECT_NO_FATAL_FAILURE(endpoint_of(0, 9));
    EXPECT_THAT(reports_within(2s), IsEmpty());
    // Its local MEP is silenced only by a word that is 2.
    ASSERT_EQ(add(local_mep(ieee_ma(), 7, remade)), 0);
    EXPECT_EQ(endpoint_of(0, 7).ccm_period_ms, 1000);

    ASSERT_EQ(set(Command::CfmEnable, no_interface, kel_disabled), 0);
    EXPECT_EQ(receive(far, ccm(ieee_ma(), peer)), trapped_on(ccm_queue));
    engine_finds(0, BCM_OAM_ENDPOINT_FAULT_CCM_LOSS);
    EXPECT_THAT(reports_within(2s), IsEmpty());
    EXPECT_EQ(learnt_mac(ieee_ma()), MacAddress{});
}

TEST_F(CfmFaults, GoodCcmTeachesThePeersAddressAndEndsTheTrap)
{
    const MaInfo ma = ieee_ma();
    watch_peer(ma);
    // The trap outranks the rules that keep CCMs from the CPU.
    std::vector<int> trap_priorities;
    for (const sim::Rule& rule : sim::rules_matching(chip_port(far).unit, sim::Field::OuterVlanId, ma.vlan)) {
        if (rule.stage == sim::Stage::Ingress)
            trap_priorities.push_back(rule.priority);
    }
    EXPECT_THAT(trap_priorities, ElementsAre(300));
    for (const std::optional<u16> inner_vlan : {std::optional<u16>(), std::optional<u16>(77)}) {
        EXPECT_EQ(receive(far, ccm(ma, peer, inner_vlan)), trapped_on(ccm_queue));
        EXPECT_THAT(reports_within(2s), IsEmpty());
        EXPECT_EQ(learnt_mac(ma), peer_address);
        EXPECT_FALSE(receive(far, ccm(ma, peer)).cpu_queue);

        // A replaced MEP starts anew.
        ASSERT_EQ(add(remote_mep(ma, peer, far)), 0);
        EXPECT_EQ(learnt_mac(ma), MacAddress{});
        EXPECT_THAT(reports_within(1s), ElementsAre(Faults(0, 0)));
    }
}

TEST_F(CfmFaults, PeerBehindAGroupIsKnownByItsTrunk)
{
    const MaInfo ma = ieee_ma();
    const net_device& group = create_group(3, {other});
    ASSERT_EQ(set(Command::CfmPortEnable, group, kel_enabled), 0);
    ASSERT_EQ(add_all(ma, local_mep(ma, 1, near), remote_mep(ma, peer, group)), 0);
    EXPECT_EQ(receive(near, ccm(ma, peer)), trapped_on(ccm_queue));
    EXPECT_THAT(reports_within(1s), ElementsAre(Faults(0, 0)));
    EXPECT_EQ(learnt_mac(ma), MacAddress{});

    EXPECT_EQ(receive(other, ccm(ma, peer)), trapped_on(ccm_queue));
    sim::advance(10ms);
    EXPECT_EQ(learnt_mac(ma), peer_address);
    RemoteMepInfo same_vlan = remote_mep(ma, 9, near);
    EXPECT_EQ(rmepMacSyn(same_vlan), 0);
    EXPECT_EQ(same_vlan.mac, peer_address);

    sim::set_endpoint_faults(0, endpoint_of(0, peer).id, BCM_OAM_ENDPOINT_FAULT_CCM_LOSS);
    sim::settle();
    EXPECT_EQ(sim::events(7).at(0).as<CfmFaultReport>().group_mark, 0xffffffffU);
}

TEST_F(CfmFaults, AGroupWithTrunkIdZeroTrapsOnlyItsMembersCcms)
{
    const MaInfo ma = ieee_ma();
    const net_device& group = create_group(0, {other});
    ASSERT_EQ(priv_of(group)->trunk_id, 0U);
    ASSERT_EQ(set(Command::CfmPortEnable, group, kel_enabled), 0);
    ASSERT_EQ(add_all(ma, remote_mep(ma, peer, group)), 0);
    EXPECT_THAT(reports_within(1s), ElementsAre(Faults(0, 0)));
    EXPECT_FALSE(receive(near, ccm(ma, peer)).cpu_queue);
    EXPECT_EQ(receive(other, ccm(ma, peer)), trapped_on(ccm_queue));
}

TEST_F(CfmFaults, WrongCcmGivesItsFaultWhichThenClears)
{
    const struct {
        MaInfo ma;
        u32 level, interval;
        u8 mep_id;
        u32 fault;
    } cases[] = {
        {itu_ma(), 5, 3, peer, 0x40},  {itu_ma(), 5, 4, 7, 0x100}, {itu_ma(), 4, 4, peer, 0x800},
        {ieee_ma(), 4, 4, peer, 0x20}, {ieee_ma(), 5, 3, 7, 0},
    };
    for (const auto& [ma, level, interval, mep_id, fault] : cases) {
        SCOPED_TRACE(fault);
        watch_peer(ma);
        ASSERT_EQ(add(local_mep(ma, 1, far)), 0);
        MaInfo peers_view = ma;
        peers_view.level = level;
        peers_view.interval = interval;
        EXPECT_EQ(receive(far, ccm(peers_view, mep_id)), trapped_on(ccm_queue));
        EXPECT_EQ(reports_within(2s), (fault ? std::vector<Faults>{{fault, 2}, {0, 0}} : std::vector<Faults>{}));
        EXPECT_EQ(learnt_mac(ma), MacAddress{});
        ASSERT_EQ(remove(ma), 0);
    }
}

TEST_F(CfmFaults, ItuGroupFaultIsLeftToTheSoftwareCheck)
{
    MaInfo ma = itu_ma();
    watch_peer(ma);
    ma.level = 7;
    EXPECT_FALSE(receive(far, ccm(ma, peer)).cpu_queue);
    engine_finds(BCM_OAM_GROUP_FAULT_FIRST, BCM_OAM_ENDPOINT_FAULT_CCM_LOSS);
    EXPECT_THAT(reports_within(1s), IsEmpty());

    EXPECT_EQ(receive(far, ccm(ma, peer)), trapped_on(ccm_queue));
    sim::advance(10ms);
    EXPECT_FALSE(receive(far, ccm(ma, peer)).cpu_queue) << "one is enough";
    // The first chip's group has no fault, but its unit does not speak for this peer.
    EXPECT_THAT(reports_within(2s), ElementsAre(Faults(0x800, 2)));
}

TEST_F(CfmFaults, FloodOfWrongCcmsDoesNotGrowMemory)
{
    watch_peer(itu_ma());
    sim::refuse_events(true);
    const auto flood = [](int seconds) {
        for (int frame = 0; frame < 50 * seconds; ++frame) {
            ASSERT_EQ(receive(far, ccm(itu_ma(), 7)), trapped_on(ccm_queue));
            sim::advance(20ms);
        }
    };
    flood(1);
    const sim::HeapCensus before = sim::live_blocks();
    flood(4);
    EXPECT_EQ(sim::live_blocks(), before);
    sim::refuse_events(false);
    EXPECT_THAT(reports_within(1s), ElementsAre(Faults(0x100, 2), Faults(0, 0)));
}

TEST_F(CfmFaults, QueueGivesElevenReportsASecondOldestFirst)
{
    for (u32 number = 0; number < 14; ++number)
        eventListAdd({.ma = {7, number / 13}, .ma_faults = number});
    EXPECT_EQ(reports_within(1s).size(), 11U);
    eventListSet({7, 1}, 0x40);
    EXPECT_THAT(reports_within(1s), ElementsAre(Faults(0x40, 2), Faults(11, 0), Faults(12, 0)));
}

TEST_F(CfmFaults, AReportThatKelRefusesStaysAtTheHeadOfTheQueue)
{
    for (u32 number = 1; number <= 5; ++number)
        eventListAdd({.ma = {7, 0}, .ma_faults = number});
    sim::fail_call("KEL_hwEventInvoke", {.skip = 2, .times = 1, .first_argument = KEL_HW_EVENT_CFM_FAULT});
    EXPECT_THAT(reports_within(1s), ElementsAre(Faults(1, 0), Faults(2, 0), Faults(4, 0), Faults(5, 0)));

    eventListAdd({.ma = {7, 0}, .ma_faults = 6});
    EXPECT_THAT(reports_within(1s), ElementsAre(Faults(3, 0), Faults(6, 0)));
    EXPECT_THAT(reports_within(1s), IsEmpty());
}

} // namespace
} // namespace dax::test
