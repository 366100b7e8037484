/*
 * Programs multicast routes into the two simulated chips and follows them through outgoing lists,
 * moves, VLAN changes, hit queries and injected failures. The Mroutes fixture holds the addresses
 * and input of the current route; its helpers build requests from them, and a test switches routes
 * by assigning those two members. A route must be added before it can take outgoing interfaces.
 * Results are read from the chips as text through members() and group_of(), and many tests end by
 * comparing the switch with a Baseline, so that a forgotten egress or layer-3 interface shows.
 */
#include "bcm_dax/mcast/commcast.h"
#include "sim/kel/route.h"
#include "tests/mcast/mcast_test.h"

namespace dax::test {
namespace {

// The colliding addresses further down depend on this exact hash. The second half requires that a
// table size of 0 gives 0, where a plain modulo would divide by zero.
static_assert(common_fnv_hash(std::array<u8, 3>{'a', 'b', 'c'}, 1024) == 640 && common_fnv_hash({}, 0) == 0);

// Routes come in by vlan10, whose layer-3 interface is 100, unless a test says otherwise.
class Mroutes : public TwoChipSwitch {
protected:
    static constexpr int group = 3000;

    void SetUp() override
    {
        TwoChipSwitch::SetUp();
        create_vlan(10, {"eth1110"});
        create_vlan(20, {"eth1102"}, {"eth1126"});
        sim::set_l3_number(sim::create_vlan_interface(10), 0, 100);
        // A number above 4095 is taken down by 4095 before it reaches the chips, so routes coming
        // in by vlan20 are looked up under 4295 - 4095 = 200.
        sim::set_l3_number(sim::create_vlan_interface(20), 0, 4095 + 200);
        input = ifindex_of("vlan10");
    }

    int add_route(u32 id = group) const
    {
        return set(Command::MrouteInput, no_interface, McastMrtRecord{addresses, input, id});
    }
    // Carries only the addresses, so it works whatever input currently names, even after a move
    // that failed or was ignored.
    int delete_route() const { return del(Command::MrouteInput, no_interface, McastMrtRecord{addresses}); }
    int move_route(Interface to)
    {
        // The exchange puts the old input into the record and stores the new one in the same step.
        // The member therefore changes even when the request fails, and the next request names the
        // new input.
        const McastMrtRecord record{addresses, std::exchange(input, to.ifindex), 0, to.ifindex};
        return set(Command::MrouteInputUpdate, no_interface, record);
    }

    int send_oifs(Command command, const Interfaces& oifs) const
    {
        // The third field tells where the interface indexes start: straight after the head, as
        // WithInterfaces lays them out.
        const McastMrtOifRecord head{addresses, static_cast<u32>(oifs.size()), sizeof(head), input};
        return set(command, no_interface, WithInterfaces(head, oifs));
    }
    int set_oifs(const Interfaces& oifs) const { return send_oifs(Command::MrouteOutputAdd, oifs); }
    int update_oifs(const Interfaces& oifs) const { return send_oifs(Command::MrouteOutputUpdate, oifs); }

    // Placed in the hit field before asking. If it comes back unchanged, the request succeeded
    // without writing an answer, which differs from an answer of 0.
    static constexpr u32 not_written = 7;
    u32 hit() const
    {
        return answer_to(Command::MrouteHit, no_interface, McastMrtHitRecord{addresses, not_written, input}).hit;
    }

    static std::vector<std::string> members() { return members_of(group); }

    McastMrtAddresses addresses = {McastIpType::Ipv4, channel, McastIpType::Ipv4, sender};
    u32 input = 0;
};

TEST_F(Mroutes, TheGroupFollowsTheOutgoingInterfaces)
{
    create_group(3, {"eth1105"});
    const Baseline before;
    ASSERT_EQ(add_route(), 0);
    EXPECT_EQ(group_of(channel_on(100)), group);
    ASSERT_EQ(set_oifs({"eth1125", "ag3", "vlan20", "cpu0"}), 0);
    // A routed port or trunk sends with VLAN 4095, and a trunk needs an egress on each unit.
    // vlan20 expands to its tagged and untagged ports, and cpu0 adds nothing.
    EXPECT_THAT(members(),
                UnorderedElementsAre("eth1125>4095", "ag3@0>4095", "ag3@1>4095", "eth1102>20", "eth1126>20"));

    sim::record_calls();
    // The same four interfaces in another order are no change, so the update must not touch the
    // chips at all.
    ASSERT_EQ(update_oifs({"cpu0", "vlan20", "ag3", "eth1125"}), 0);
    EXPECT_THAT(sim::recorded_calls("bcm_"), IsEmpty());
    ASSERT_EQ(update_oifs({"eth1125", "eth1101"}), 0);
    EXPECT_THAT(members(), UnorderedElementsAre("eth1101>4095", "eth1125>4095"));
    // The layer-3 interface of VLAN 20 went with its last egress, while the 4095 one is still used
    // by the two ports.
    EXPECT_THAT(interface_vlans(), ElementsAre(4095));
    ASSERT_EQ(update_oifs({}), 0);
    EXPECT_THAT(members(), IsEmpty());
    EXPECT_THAT(interface_vlans(), IsEmpty());

    // The list is left filled on purpose: deleting the route has to release the egresses and their
    // layer-3 interfaces by itself.
    ASSERT_EQ(update_oifs({"ag3", "eth1101", "vlan20"}) | delete_route(), 0);
    before.expect_restored();
}

TEST_F(Mroutes, TheGroupFollowsAVlansMemberListButNotItsUntaggedList)
{
    ASSERT_EQ(add_route(), 0);
    ASSERT_EQ(set_oifs({"vlan20"}), 0);
    add_to_vlan(20, {"eth1103"}, {"eth1127"});
    add_to_vlan(10, {"eth1104"});
    remove_from_vlan(20, {"eth1102", "eth1126"});
    EXPECT_THAT(members(), UnorderedElementsAre("eth1103>20", "eth1127>20"));

    // These two requests carry only an untagged list. Changing how a port is tagged does not
    // change who is in the VLAN, so the egresses stay.
    ASSERT_EQ(send_vlan_members(Entry::Set, vlan_list({20}), {}, {"eth1105"}), 0);
    ASSERT_EQ(send_vlan_members(Entry::Del, vlan_list({20}), {}, {"eth1127"}), 0);
    EXPECT_THAT(members(), UnorderedElementsAre("eth1103>20", "eth1127>20"));

    sim::fail_call("bcm_multicast_egress_delete", {.times = 1});
    EXPECT_EQ(send_vlan_members(Entry::Del, vlan_list({20}), {"eth1103"}), -1);
    // The egress survived the failed removal, so joining again must not make a second one for
    // eth1103.
    add_to_vlan(20, {"eth1103"});
    EXPECT_THAT(members(), UnorderedElementsAre("eth1103>20", "eth1127>20"));

    sim::fail_call("bcm_multicast_egress_add", {.times = 1});
    EXPECT_EQ(send_vlan_members(Entry::Set, vlan_list({20}), {"eth1106"}), -1);
    // Neither of these has an egress, and that stops neither its leaving nor the removal of the others.
    remove_from_vlan(20, {"eth1106"});
    EXPECT_EQ(update_oifs({}), 0);
    // The route no longer lists vlan20, so a port that joins the VLAN now must not appear in the
    // group.
    add_to_vlan(20, {"eth1107"});
    EXPECT_THAT(members(), IsEmpty());
}

TEST_F(Mroutes, ASecondSetReplacesTheListButLeavesTheEgresses)
{
    const Baseline before;
    ASSERT_EQ(add_route(), 0);
    ASSERT_EQ(set_oifs({"vlan20"}), 0);
    // The stored list is now just eth1101. The egresses of vlan20 stay in the group, but nothing
    // follows that VLAN any more, so eth1103 gets none, and the empty update removes only eth1101.
    ASSERT_EQ(set_oifs({"eth1101"}), 0);
    add_to_vlan(20, {"eth1103"});
    ASSERT_EQ(update_oifs({}), 0);
    EXPECT_THAT(members(), UnorderedElementsAre("eth1102>20", "eth1126>20"));
    remove_from_vlan(20, {"eth1103"});
    ASSERT_EQ(delete_route(), 0);
    before.expect_restored();
}

TEST_F(Mroutes, OnlyWhatWasProgrammedIsStored)
{
    EXPECT_EQ(set_oifs({"eth1101"}), -1) << "no such route";
    ASSERT_EQ(add_route(), 0);
    // Fails the egress of eth1101 only; eth1102 is still tried and added. The later update must
    // add eth1101, which it would skip as already present if the failed one had been stored.
    sim::fail_call("bcm_multicast_egress_add", {.times = 1});
    EXPECT_EQ(set_oifs({"eth1101", "eth1102"}), -1);
    EXPECT_THAT(members(), ElementsAre("eth1102>4095"));
    EXPECT_EQ(update_oifs({"eth1101", "eth1102"}), 0);

    // 65 interfaces still fit the 70 slots of WithInterfaces, so the refusal comes from the
    // request handler and not from at() throwing in the helper.
    const Interfaces too_many(65, Interface("eth1103"));
    EXPECT_EQ(set_oifs(too_many), -1);
    EXPECT_EQ(update_oifs(too_many), -1);
    // Processing stops at the unknown interface: eth1104 already has its egress and eth1105 gets
    // none. The list is not stored, so the empty update below cannot remove eth1104.
    EXPECT_EQ(set_oifs({"eth1104", no_such_interface, "eth1105"}), -1);
    EXPECT_EQ(update_oifs({no_such_interface}), -1);
    EXPECT_THAT(members(), UnorderedElementsAre("eth1101>4095", "eth1102>4095", "eth1104>4095"));
    EXPECT_EQ(update_oifs({}), 0);
    EXPECT_THAT(members(), ElementsAre("eth1104>4095"));
}

TEST_F(Mroutes, AnOutgoingSubinterfaceUsesOnlyItsOwnVlans)
{
    const net_device& subinterface = sim::create_subinterface(device("eth1125"), 20, 21);
    ASSERT_EQ(add_route(), 0);
    ASSERT_EQ(set_oifs({subinterface, "vlan20"}), 0);
    EXPECT_THAT(members(), UnorderedElementsAre("eth1125>20", "eth1125>21", "eth1102>20", "eth1126>20"));

    // VLAN 20 was used by both the subinterface and vlan20. Dropping the first must remove VLAN 21
    // and its interface but keep VLAN 20, which goes on following its members.
    ASSERT_EQ(update_oifs({"vlan20"}), 0);
    add_to_vlan(20, {"eth1103"});
    EXPECT_THAT(members(), UnorderedElementsAre("eth1102>20", "eth1103>20", "eth1126>20"));
    EXPECT_THAT(interface_vlans(), ElementsAre(20));
}

TEST_F(Mroutes, TheEntriesOfAnIncomingSubinterfaceShareOneGroup)
{
    net_device& subinterface = sim::create_subinterface(device("eth1125"), 30, 31);
    sim::set_l3_number(subinterface, 30, 300);
    sim::set_l3_number(subinterface, 31, 310);
    input = subinterface.ifindex;
    const Baseline before;
    sweep([&] { return add_route() | update_oifs({"eth1101"}); }, [&] { delete_route(); });

    ASSERT_EQ(add_route(), 0);
    // With such an input only the update request is accepted for outgoing interfaces. The one
    // egress that results serves both entries and must appear once, not once for each VLAN.
    EXPECT_EQ(set_oifs({"eth1101"}), -1);
    ASSERT_EQ(update_oifs({"eth1101"}), 0);
    EXPECT_THAT(members(), ElementsAre("eth1101>4095"));
    ASSERT_EQ(update_oifs({}), 0);
    EXPECT_THAT(members(), IsEmpty());
    // Answered with 0 but not carried out: the entries stay under 300 and 310.
    EXPECT_EQ(move_route("vlan10"), 0);
    EXPECT_EQ(group_of(channel_on(300)), group);
    EXPECT_EQ(group_of(channel_on(310)), group);
    ASSERT_EQ(delete_route(), 0);
    before.expect_restored();
}

TEST_F(Mroutes, AMovedRouteKeepsItsGroupAndDisplacesAnother)
{
    const Baseline before;
    input = ifindex_of("vlan20");
    ASSERT_EQ(add_route(group + 1), 0);
    ASSERT_EQ(set_oifs({"vlan10"}), 0);
    input = ifindex_of("vlan10");
    ASSERT_EQ(add_route(), 0);
    ASSERT_EQ(set_oifs({"eth1125"}), 0);

    // Both routes have the same addresses, so the one already on vlan20 has to give way. Its group
    // + 1 is replaced by group, and the layer-3 interface of VLAN 10, which only its outgoing list
    // used, must go too.
    ASSERT_EQ(move_route("vlan20"), 0);
    EXPECT_EQ(group_of(channel_on(200)), group);
    EXPECT_THAT(members(), ElementsAre("eth1125>4095"));
    EXPECT_THAT(interface_vlans(), ElementsAre(4095));
    ASSERT_EQ(move_route("eth1101"), 0);
    EXPECT_EQ(group_of(channel_on(4095)), group);

    // The move fails on unit 1 only, after the helper has already set input to vlan10. The next
    // move therefore names vlan10 as the old input and must still find the route.
    sim::fail_call("bcm_ipmc_add", {.unit = 1, .times = 1});
    EXPECT_EQ(move_route("vlan10"), -1);
    EXPECT_EQ(move_route("vlan20"), 0);
    EXPECT_THAT(members(), ElementsAre("eth1125>4095")) << "the entry is found under the input that failed";
    ASSERT_EQ(delete_route(), 0);
    before.expect_restored();
}

TEST_F(Mroutes, AnotherInputCannotHaveTheSameGroup)
{
    ASSERT_EQ(add_route(), 0);
    const Baseline before;
    input = ifindex_of("vlan20");
    EXPECT_EQ(add_route(), -1);
    before.expect_restored();
}

TEST_F(Mroutes, EveryRouteFollowsItsVlansNewInterface)
{
    ASSERT_EQ(add_route(), 0);
    const McastMrtAddresses first = addresses;
    ++addresses.group.ipv4;
    ASSERT_EQ(add_route(group + 1), 0);
    // A new interface for VLAN 20 must not touch routes that come in by VLAN 10.
    make_l3_interface(20);
    EXPECT_EQ(group_of(channel_on(100)), group);
    const u32 ingress_if = make_l3_interface(10).id;
    EXPECT_EQ(group_of(channel_on(ingress_if)), group);
    EXPECT_EQ(group_of({ingress_if, sender.ipv4, channel.ipv4 + 1}), group + 1);
    ASSERT_EQ(delete_route(), 0);
    addresses = first;
    ASSERT_EQ(delete_route(), 0);
    // No baseline is compared here, because the layer-3 interfaces made above are still in place.
    EXPECT_TRUE(sim::multicast_state[0].ipmc.empty() && sim::multicast_state[1].ipmc.empty());
}

// A route's bucket, from the key of its table: source, 4 bytes, group, 4 bytes, input VLAN most significant byte first.
constexpr u32 bucket_of(const Ipv6Address& source, const Ipv6Address& group, u16 vlan)
{
    // 16 bytes of source, 4 left zero, 16 of group, 4 left zero and 2 of VLAN make 42. VLAN 3294
    // is 0x0cde, so the last two bytes are 0x0c and 0xde.
    std::array<u8, 42> key{};
    std::copy(source.begin(), source.end(), key.begin());
    std::copy(group.begin(), group.end(), key.begin() + 20);
    key[40] = static_cast<u8>(vlan >> 8);
    key[41] = static_cast<u8>(vlan);
    return common_fnv_hash(key, 1024);
}

// The route made later comes first in the bucket that both share, and it has either the flow or the input VLAN of
// the one that is looked up.
TEST_F(Mroutes, ALookupTakesTheFlowAndTheInputVlanOfItsOwnRoute)
{
    constexpr Ipv6Address neighbour6 = {0xff, 0x3e, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0xd3};
    constexpr u16 far_vlan = 3294;
    // These addresses and this VLAN only serve the test while they share a bucket with the
    // looked-up route. If the hash, the key layout or the table size changes, the build stops here
    // and new values have to be found.
    static_assert(bucket_of(sender6, neighbour6, 10) == bucket_of(sender6, channel6, 10));
    static_assert(bucket_of(sender6, channel6, far_vlan) == bucket_of(sender6, channel6, 10));
    sim::set_l3_number(sim::create_vlan_interface(far_vlan), 0, 330);
    const McastMrtAddresses own = {McastIpType::Ipv6, block_of(channel6), McastIpType::Ipv6, block_of(sender6)};
    const McastMrtAddresses neighbour = {McastIpType::Ipv6, block_of(neighbour6), McastIpType::Ipv6, block_of(sender6)};
    const struct {
        McastMrtAddresses addresses;
        const char* input;
    } others[] = {{neighbour, "vlan10"}, {own, "vlan3294"}};
    for (const auto& other : others) {
        SCOPED_TRACE(other.input);
        addresses = own;
        input = ifindex_of("vlan10");
        ASSERT_EQ(add_route(), 0);
        addresses = other.addresses;
        input = ifindex_of(other.input);
        ASSERT_EQ(add_route(group + 1), 0);

        addresses = own;
        input = ifindex_of("vlan10");
        // The other route was added last and is met first in the bucket. A lookup that compared
        // too little would put eth1125 into group + 1.
        ASSERT_EQ(set_oifs({"eth1125"}), 0);
        EXPECT_THAT(members(), ElementsAre("eth1125>4095"));
        EXPECT_THAT(members_of(group + 1), IsEmpty());
        ASSERT_EQ(update_oifs({}) | delete_route(), 0);
        addresses = other.addresses;
        ASSERT_EQ(delete_route(), 0);
    }
}

TEST_F(Mroutes, AHitOnEitherChipCounts)
{
    addresses = {McastIpType::Ipv6, block_of(channel6), McastIpType::Ipv6, block_of(sender6)};
    EXPECT_EQ(hit(), not_written);
    ASSERT_EQ(add_route(), 0);
    EXPECT_EQ(hit(), 0U);
    for (const int unit : units()) {
        // Only one unit has the hit in each round, so the answer must combine both chips and not
        // depend on which one is asked first.
        sim::multicast_state[unit].hits = {channel6_on(100)};
        EXPECT_EQ(hit(), 1U);
        sim::multicast_state[unit].hits.clear();
    }
    sim::fail_call("bcm_ipmc_find", {.unit = 1});
    EXPECT_EQ(get(Command::MrouteHit, no_interface, McastMrtHitRecord{addresses, 0, input}), -1);
}

TEST_F(Mroutes, InputsThatTheChipsCannotServeAreAcceptedAndIgnored)
{
    device("vlan20").flags |= netdev_flag_loopback;
    const Baseline before;
    for (const u32 ifindex : {no_such_interface, ifindex_of("vlan20")}) {
        input = ifindex;
        EXPECT_EQ(add_route(), 0);
    }
    EXPECT_EQ(hit(), not_written);
    input = ifindex_of("vlan10");
    // The operator | makes both requests run, and 0 means that both succeeded. The move leaves
    // input at eth1101, which is why it is set again below.
    EXPECT_EQ(move_route("eth1101") | delete_route(), 0) << "no such route";
    input = no_such_interface;
    EXPECT_EQ(move_route("eth1101"), -1) << "an unknown old input";
    EXPECT_EQ(move_route(no_such_interface), 0) << "an unknown new input";
    input = ifindex_of("vlan10");
    // An IPv6 source with an IPv4 group is refused. The input has to be a usable one here, since a
    // route with an unusable input is accepted without effect.
    addresses.source_type = McastIpType::Ipv6;
    EXPECT_EQ(add_route(), -1);
    before.expect_restored();
}

TEST_F(Mroutes, EveryFailureIsReportedAndLeavesNothingThatADeleteCannotReach)
{
    create_group(3);
    // An interface whose deletion has failed waits in the pool for its next user.
    const auto delete_all = [&] {
        EXPECT_EQ(delete_route(), 0);
        // A complete cycle after the cleanup shows that leftovers of the failure, such as a pooled
        // interface, do not get in the way of a new route.
        EXPECT_EQ(add_route() || set_oifs({"eth1101", "vlan20"}) || delete_route(), 0);
    };
    sweep(
        [&] {
            const bool failed = add_route() || set_oifs({"eth1125", "vlan20"}) || update_oifs({"ag3", "vlan20"}) ||
                                move_route("eth1101") || delete_route();
            const std::string& call = sim::last_failed_call();
            // Checked both ways: a failed chip call must make some request fail, and without one
            // all of them must succeed. An error swallowed along the way shows up here with the
            // name of the call.
            EXPECT_EQ(failed, !call.empty()) << call;
            return failed;
        },
        delete_all);
}

} // namespace
} // namespace dax::test
