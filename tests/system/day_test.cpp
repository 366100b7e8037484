// One switch's day: the features are configured together, used, disturbed and removed, again and again.

#include "bcm_dax/mcast/mcast.h"
#include "bcm_dax/oam/oam.h"
#include "bcm_dax/protocol/protocol.h"
#include "bcm_dax/qos/qos.h"
#include "sim/kel/interface.h"
#include "sim/sdk/l3.h"
#include "sim/sdk/multicast.h"
#include "tests/support/fixture.h"
#include "tests/support/groups.h"
#include "tests/support/macs.h"
#include "tests/support/routes.h"
#include "tests/support/rules.h"
#include "tests/support/vlans.h"

namespace dax::test {
namespace {

constexpr u32 office = 10;
constexpr u32 service = 100;
// The two types differ in the filter only: the ACL rule names the first, so a drop of one and
// delivery of the other shows the rule at work.
constexpr u16 forbidden_type = 0x88b5;
constexpr u16 ordinary_type = 0x88b6;

// One access port and one member of the uplink group on each chip.
constexpr const char* near = "eth1101";
constexpr const char* far = "eth1125";
constexpr const char* near_uplink = "eth1102";
constexpr const char* far_uplink = "eth1126";
constexpr const char* customer = "eth1103";

Frame office_frame(const MacAddress& to, const MacAddress& from, u16 type = ordinary_type)
{
    return ethernet(to, from).tag(office).type(type);
}

// The words of a link event: the port's ifindex, then 1 for down or 0 for up.
std::vector<u32> link_event(const char* port, bool down)
{
    return {ifindex_of(port), down};
}

// Each configuring step stores its own undoing in m_removals, so a day is configure(), then
// traffic and disturbances in which every change is put back, then remove_everything(), which
// leaves the list empty for the next day.
class SwitchDay : public TwoChipSwitch {
protected:
    void SetUp() override
    {
        TwoChipSwitch::SetUp();
        bring_up({near, far, near_uplink, far_uplink, customer});
        sim::create_vlan_interface(office);
    }

    // Bridging comes first, since it makes the group ag1 and VLAN 10, which the later steps refer
    // to.
    void configure()
    {
        configure_bridging();
        configure_filters();
        configure_routing();
        configure_cfm();
    }

    void remove_everything()
    {
        // Last in, first out: the route goes before its next hops, and the rate limit on ag1
        // before the group. The first answer other than 0 ends the function, and the number
        // printed is the step's place in the order of configuration, from 1.
        for (; !m_removals.empty(); m_removals.pop_back())
            ASSERT_EQ(m_removals.back()(), 0) << "removal " << m_removals.size();
        sim::advance(2s);
    }

    static void carry_traffic()
    {
        // A broadcast reaches the other chip and one member of the group; its answer is not flooded.
        const Outcome flood = receive(near, office_frame(broadcast_mac, station(1)));
        EXPECT_EQ(flood.out.count(far), 1U);
        // Either uplink may carry the broadcast, but the sum fails on no copy as well as on two.
        EXPECT_EQ(flood.out.count(near_uplink) + flood.out.count(far_uplink), 1U);
        // Depends on the flood before it, from which station 1 was learned on `near`.
        EXPECT_EQ(receive(far, office_frame(station(1), station(2))), forwarded_to({near}));

        // The addresses are those of the frame just forwarded, so only the EtherType can be the
        // reason for the drop.
        EXPECT_EQ(receive(far, office_frame(station(1), station(2), forbidden_type)), dropped());
        // A DHCP server's message, from UDP port 67 to 68. The same frame enters both ports:
        // `near` is trusted and traps it, `far` is untrusted and drops it.
        const Frame offer = ethernet(broadcast_mac, station(4)).tag(office).ipv4().udp(67, 68);
        EXPECT_EQ(receive(near, offer), trapped_on(17));
        EXPECT_EQ(receive(far, offer), dropped());
        EXPECT_EQ(transmit(far, office_frame(station(2), station(3))), forwarded_to({far}));

        // Each chip holds one route although it has two next hops, and one multicast entry
        // although the stream has two listeners.
        for (const int unit : {0, 1}) {
            EXPECT_EQ(sim::l3_state[unit].routes.size(), 1U);
            EXPECT_EQ(sim::multicast_state[unit].ipmc.size(), 1U);
        }
    }

    static void flap_a_link()
    {
        const auto [unit, port] = chip_port(far);
        // Down first, then up, so that the port works again for the steps that follow. Events are
        // cleared before each change, so each must bring exactly one of its own.
        for (const bool down : {true, false}) {
            sim::clear_events();
            sim::set_cable(unit, port, !down);
            sim::advance(2s);
            const std::vector<sim::Event> events = sim::events(KEL_HW_EVENT_LINK_STATE);
            ASSERT_EQ(events.size(), 1U);
            EXPECT_EQ(events.front().words(), link_event(far, down));
        }
    }

    // Works on the instance that configure_bridging() mapped for VLAN 10. With ag1 blocked, a
    // broadcast reaches only the other access port. Forwarding must be restored, because
    // change_the_members() expects a frame on an uplink.
    static void block_the_uplink_for_a_while()
    {
        ASSERT_EQ(set_stp_state("ag1", vlan_list({office}), stp_blocking), 0);
        EXPECT_EQ(receive(near, office_frame(broadcast_mac, station(1))), forwarded_to({far}));
        ASSERT_EQ(set_stp_state("ag1", vlan_list({office}), stp_forwarding), 0);
    }

    // With one uplink gone from the group and the VLAN, the other has to carry the broadcast,
    // whatever was chosen before. The port is put back into both, since the second round of
    // traffic and the group's removal count on two members.
    static void change_the_members()
    {
        leave_group("ag1", near_uplink);
        remove_from_vlan(office, {near_uplink});
        EXPECT_EQ(receive(near, office_frame(broadcast_mac, station(1))), forwarded_to({far, far_uplink}));
        add_to_vlan(office, {near_uplink});
        join_group("ag1", near_uplink);
    }

private:
    // Sets a record now, and deletes it, with what the driver wrote into it, at the end of the day.
    template<typename Record>
    Record for_the_day(Command command, Interface interface, Record record)
    {
        EXPECT_EQ(set(command, interface, record), 0) << std::hex << number_of(command);
        // The lambda copies the record after the set, so ids that the driver filled in reach the
        // delete. The returned copy gives the same ids to the caller, as configure_routing()
        // needs.
        m_removals.emplace_back([=] { return del(command, interface, record); });
        return record;
    }

    // For settings that are taken back by a second set instead of a delete; `off` must be the
    // value from before the day, or the baseline will differ.
    template<typename Value>
    void switch_for_the_day(Command command, Interface interface, Value on, Value off)
    {
        EXPECT_EQ(set(command, interface, on), 0) << std::hex << number_of(command);
        m_removals.emplace_back([=] { return set(command, interface, off); });
    }

    void configure_bridging()
    {
        for_the_day(Command::Vlans, no_interface, vlan_list({office, service}));
        add_to_vlan(office, {near, far, near_uplink, far_uplink});
        ASSERT_EQ(map_instance(vlan_list({office})), 0);
        m_removals.emplace_back([] { return unmap_instance(vlan_list({office})); });

        create_group(1, {near_uplink, far_uplink});
        // One removal covers the group and its members, which leave before the group is destroyed.
        // It must come off the list before the VLANs do.
        m_removals.emplace_back([] {
            leave_group("ag1", near_uplink);
            leave_group("ag1", far_uplink);
            return destroy_group("ag1");
        });
        for_the_day(Command::Qinq, customer, QinqRequest{.outer_vid = service, .cvlans = vlan_list({20, 21})});
    }

    void configure_filters()
    {
        switch_for_the_day(Command::DhcpSnooping, near, SnoopState::Trusted, SnoopState::Off);
        switch_for_the_day(Command::DhcpSnooping, far, SnoopState::Untrusted, SnoopState::Off);

        HostAcl acl(far, {AclRuleRec::of(RuleType::Mac, 1).match_ether_type(forbidden_type).drop().count()});
        ASSERT_EQ(acl.set(), 0);
        // The lambda owns a copy taken after set(), as `acl` itself ends with this function;
        // `mutable` lets del() change that copy.
        m_removals.emplace_back([acl]() mutable { return acl.del(); });

        // Both names are looked up at once, so ag1 and the VLAN interface from SetUp() must exist
        // by now.
        for (const char* interface : {"ag1", "vlan10"})
            for_the_day(Command::RateLimit, no_interface,
                        RateLimitRequest{ifindex_of(interface), 0, 0, TrafficDirection::Ingress, 64000, 64});
    }

    void configure_routing()
    {
        // The order follows the ids: the interface's id goes into each next hop, and the ids of
        // the hops go into the route.
        const L3IntfInfo interface =
            for_the_day(Command::RouteInterface, no_interface,
                        L3IntfInfo{.vlan = office, .mac = router_mac, .ifindex = ifindex_of("vlan10")});
        std::vector<s32> next_hops;
        for (const char* port : {near, far}) {
            const NextHopInfo hop{.mac = neighbour_mac,
                                  .ifindex = ifindex_of(port),
                                  .vlan = office,
                                  .l3_interface = static_cast<u32>(interface.id)};
            next_hops.push_back(for_the_day(Command::NextHop, no_interface, hop).id);
        }
        for_the_day(Command::Route, no_interface, route_to("10.1.0.0/16", next_hops));

        L2mcEntryRequest stream{
            McastIpType::Ipv4, {{ipv4_address(10, 0, 0, 1)}}, {{ipv4_address(239, 1, 1, 1)}}, office};
        // The two requests differ only in the listening port, so they add listeners to one stream.
        for (const char* listener : {near, far}) {
            stream.ifindex = ifindex_of(listener);
            ASSERT_EQ(set(Command::L2McastAdd, no_interface, stream), 0);
        }
        // One delete of the entry takes both listeners with it, so there is no removal for each.
        m_removals.emplace_back([stream] { return del(Command::L2McastEntryDelete, no_interface, stream); });
    }

    // The MA is set before the two MEPs that carry its key, so the reversed removal deletes the
    // MEPs first.
    void configure_cfm()
    {
        constexpr u32 level = 5;
        constexpr u32 every_second = 4;
        switch_for_the_day(Command::CfmEnable, no_interface, kel_enabled, kel_disabled);
        switch_for_the_day(Command::CfmPortEnable, far, kel_enabled, kel_disabled);

        MaInfo ma{};
        ma.key = {1, 1};
        ma.level = level;
        ma.interval = every_second;
        ma.vlan = office;
        ma.maid = {4, 2, 'm', 'd', 2, 1, 1};
        for_the_day(Command::CfmMa, no_interface, ma);

        // Generic, because the local and the remote record are different types that share these
        // field names. Both get the same MA, port and interval, and differ in their ids, 1 and 2.
        const auto on_the_far_port = [&](auto mep, u16 id) {
            mep.ma = ma.key;
            mep.mep_id = id;
            mep.ifindex = ifindex_of(far);
            mep.interval = every_second;
            return mep;
        };
        for_the_day(Command::CfmLocalMep, no_interface, on_the_far_port(LocalMepInfo{}, 1));
        RemoteMepInfo peer = on_the_far_port(RemoteMepInfo{}, 2);
        peer.vlan = office;
        peer.level = level;
        for_the_day(Command::CfmRemoteMep, no_interface, peer);
    }

    std::vector<std::function<int()>> m_removals;
};

TEST_F(SwitchDay, AHundredDaysLeaveTheSwitchAsItStarted)
{
    // Start-up never writes a port's translation key types; removing QinQ writes the normal ones.
    const Leftovers key_types = {{"port configuration"}};
    // Time passes before the baseline is taken, so that work still pending from start-up does not
    // count as a difference later.
    sim::advance(2s);
    const Baseline after_start_up;
    // The loop ends with the first day that fails, because what such a day leaves behind could
    // make the following ones fail too.
    for (int day = 1; day <= 100 && !HasFailure(); ++day) {
        SCOPED_TRACE("day " + std::to_string(day));
        configure();
        carry_traffic();
        flap_a_link();
        block_the_uplink_for_a_while();
        change_the_members();
        // The same checks as before the disturbances, to show that link, spanning tree and
        // membership are back as they were.
        carry_traffic();
        remove_everything();

        after_start_up.expect_restored(key_types);
        EXPECT_THAT(dump_macs(), IsEmpty());
        expect_nothing_held();
        // Drops the day's messages, so that they do not pile up over the rounds.
        sim::take_console();
    }
}

} // namespace
} // namespace dax::test
