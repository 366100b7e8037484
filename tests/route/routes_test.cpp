/*
 * Drives the driver's route entry points against a simulated pair of chips and checks three places
 * afterwards: the chips' own tables, the software tree route_avl and the console dump. Calls go in
 * through a RouteSlots function or a Command. On the chips a bare address lands in the host table
 * and an address with a prefix length in the route table, while the tree counts and dumps only
 * what belongs in the route table. Most tests take a Baseline first and compare with it at the
 * end, so an entry or ECMP group left behind fails the test.
 */
#include "bcm_dax/acl/acl.h"
#include "sim/kernel/files.h"
#include "sim/sdk/switch.h"
#include "tests/support/macs.h"
#include "tests/support/routes.h"

namespace dax::test {
namespace {

using sim::l3_state;
using testing::Pair;

// The next hops are made after the base set-up and before a test body runs, so they belong to any
// Baseline that a test takes. The one on eth1125 leaves by the second chip, the other two by the
// first.
class Routes : public TwoChipSwitch {
protected:
    void SetUp() override
    {
        TwoChipSwitch::SetUp();
        a = create_next_hop("eth1101");
        b = create_next_hop("eth1125");
        c = create_next_hop("eth1102");
    }

    // Taking the route by reference lets a test read what the driver writes back, such as
    // ecmp_index. The overload for temporaries calls this one, because a named parameter is an
    // lvalue.
    static int add(RouteInfo& route) { return call(&RouteSlots::dest_set, route); }
    static int add(RouteInfo&& route) { return add(route); }
    static int remove(RouteInfo& route) { return call(&RouteSlots::dest_del, route); }
    static int remove(RouteInfo&& route) { return remove(route); }

    static std::vector<std::string> keys_of(const sim::ForwardingTable& table)
    {
        std::vector<std::string> keys;
        for (const auto& [prefix, entry] : table)
            keys.push_back(to_string(prefix));
        return keys;
    }

    // EXPECT_EQ does not end the test, so an empty table gives a default entry here instead of a
    // read through end().
    static sim::Forwarding only(const sim::ForwardingTable& table)
    {
        EXPECT_EQ(table.size(), 1U);
        return table.empty() ? sim::Forwarding{} : table.begin()->second;
    }

    static std::string dump()
    {
        // Drops whatever earlier calls printed, so that the result holds the dump alone.
        sim::take_console();
        EXPECT_EQ(user_ioctl(Command::RouteShow), 0);
        return sim::take_console();
    }

    s32 a = 0;
    s32 b = 0;
    s32 c = 0;
};

TEST_F(Routes, ComeAndGoOnBothChipsAndInTheDump)
{
    const Baseline before;
    // The last-but-four entries mix both families, with and without a length: the two bare
    // addresses must become hosts, the other four prefix routes.
    const std::array destinations = {"10.1.0.0/16", "2001:db8::/33", "10.0.0.7", "2001:db8::7", "::/0", "0.0.0.0/0"};
    for (const char* destination : destinations)
        ASSERT_EQ(add(route_to(destination, {a})), 0);
    for (const sim::L3State& chip : l3_state) {
        EXPECT_THAT(keys_of(chip.routes), ElementsAre("0.0.0.0/0", "10.1.0.0/16", "::/0", "2001:db8::/33"));
        EXPECT_THAT(keys_of(chip.hosts), ElementsAre("10.0.0.7/32", "2001:db8::7/128"));
    }

    // The first next hop made in SetUp has the number 100000, and the three unused places are
    // printed as 0.
    const std::string hops = "<6>IsEcmp:0,ecmp index:0,ecmp count:1,next hop index:100000, 0, 0, 0\n\n";
    // The count is 4 and not 6, because the two hosts are not dumped. The order is the tree's own:
    // it differs from the order of the chip's table checked above.
    EXPECT_EQ(dump(),
              "\r\n route count = 4.\n<6>routeinfo:ip addr=0.0.0.0,ip mask:0.0.0.0\n" + hops +
                  "<6>routeinfo:Ipv6 addr:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00,Ipv6PrefixLen:0\r\n" + hops +
                  "<6>routeinfo:Ipv6 addr:20:01:0d:b8:00:00:00:00:00:00:00:00:00:00:00:00,Ipv6PrefixLen:33\r\n" + hops +
                  "<6>routeinfo:ip addr=10.1.0.0,ip mask:255.255.0.0\n" + hops);
    EXPECT_THAT(answer_to<RouteTableCounts>(Command::RouteCounts), ElementsAre(8192, 8192, 32768, 8, 0, 2, 4));

    for (const char* destination : destinations)
        EXPECT_EQ(remove(route_to(destination, {a})), 0);
    EXPECT_EQ(dump(), "\r\n route count = 0.\n");
    EXPECT_EQ(remove(route_to("10.1.0.0/16", {a})), -1);
    before.expect_restored();
}

TEST_F(Routes, AnEcmpRouteGrowsAndShrinksAndLeavesNoGroup)
{
    RouteInfo route = route_to("10.1.0.0/16", {a, b});
    route.flags = route_flag::sdk_option;
    // The third place is filled while the count is still 2, so raising the count to 3 is all that
    // the replace below needs to bring c in.
    route.next_hops[2] = c;
    ASSERT_EQ(add(route), 0);
    // Kept now, because the replace overwrites route.ecmp_index with the number of the new group.
    const s32 first_group = route.ecmp_index;

    route.ecmp_count = 3;
    sim::record_calls();
    ASSERT_EQ(call(&RouteSlots::dest_replace, route), 0);
    // The order matters: the new group exists before the route points to it, and the old one goes
    // only when the route no longer uses it. Any other order would leave the route on a missing
    // group for a while.
    EXPECT_THAT(sim::recorded_calls("bcmx_l3"),
                ElementsAre(sim::Call{"bcmx_l3_egress_multipath_create", sim::any_unit, {0x100, 3}},
                            sim::Call{"bcmx_l3_route_add", sim::any_unit, {0x104128, route.ecmp_index}},
                            sim::Call{"bcmx_l3_egress_multipath_destroy", sim::any_unit, {first_group}}));
    EXPECT_THAT(contents(l3_state[1].multipaths), ElementsAre(Pair(route.ecmp_index, ElementsAre(a, b, c))));

    // With one next hop the route points straight to a, its group is destroyed and the index
    // written back is 0.
    route.ecmp_count = 1;
    ASSERT_EQ(add(route), 0);
    EXPECT_EQ(route.ecmp_index, 0);
    EXPECT_EQ(only(l3_state[1].routes).egress, a);
    EXPECT_TRUE(l3_state[1].multipaths.empty());

    route.ecmp_count = max_ecmp_paths + 1;
    // Taken while the single-hop route is installed, so the refused add must also leave that route
    // as it was.
    const Baseline before;
    sim::record_calls();
    EXPECT_EQ(add(route), -1);
    EXPECT_THAT(sim::recorded_calls("bcmx_l3"), IsEmpty());
    before.expect_restored();
}

TEST_F(Routes, AFailedAddLeavesNothing)
{
    // One destination goes to the route table and the other to the host table, and two next hops
    // bring an ECMP group into both cases.
    for (const char* destination : {"10.1.0.0/16", "2001:db8::7"}) {
        RouteInfo route = route_to(destination, {a, b});
        sweep([&] { return add(route); }, [&] { remove(route); });
    }
}

TEST_F(Routes, AFullHostTableSpillsIntoTheRouteTable)
{
    // Only the second chip is short of room, yet the hosts that follow must move to the route
    // table on both chips, which is why the first chip's table is checked below.
    l3_state[1].hosts.capacity = 1;
    const Baseline before;
    RouteInfo spilt = route_to("10.0.0.2", {a, b});
    ASSERT_EQ(add(route_to("10.0.0.1", {a})), 0);
    ASSERT_EQ(add(spilt), 0);
    ASSERT_EQ(add(route_to("10.0.0.3", {a})), 0);
    EXPECT_THAT(keys_of(l3_state[0].routes), ElementsAre("10.0.0.2/32", "10.0.0.3/32"));
    EXPECT_THAT(dump(), HasSubstr("addr=10.0.0.2,ip mask:255.255.255.255"));
    EXPECT_EQ(remove(route_to("10.0.0.3", {a})), 0);

    // Set again when there is room, it is in both tables, and its delete must clear both.
    EXPECT_EQ(remove(route_to("10.0.0.1", {a})), 0);
    // The earlier entry for this address had the group of a and b. Replacing it with c must
    // release that group too, or the baseline check at the end fails.
    ASSERT_EQ(add(route_to("10.0.0.2", {c})), 0);
    EXPECT_EQ(remove(route_to("10.0.0.2", {c})), 0);
    EXPECT_EQ(dax_avl_count(route_avl), 0);
    before.expect_restored();
}

TEST_F(Routes, DeletingAHostLeavesThePrefixRouteOfItsAddress)
{
    // The written /32 makes this a prefix route, although it covers the same single address as the
    // host added next. The two live in different tables, so deleting the host must leave this one
    // with egress a.
    ASSERT_EQ(add(route_to("10.0.0.2/32", {a})), 0);
    ASSERT_EQ(add(route_to("10.0.0.2", {b})), 0);
    EXPECT_EQ(remove(route_to("10.0.0.2", {b})), 0);
    EXPECT_EQ(only(l3_state[0].routes).egress, a);
}

TEST_F(Routes, TheTableLoadsToItsLimitAndClears)
{
    RouteInfo route = route_to("10.0.0.0/24", {a});
    for (int i = 0; i < 16384; ++i, route.ip += 256)
        ASSERT_EQ(add(route), 0);
    EXPECT_EQ(add(route), -1);
    EXPECT_EQ(add(route_to("10.0.0.0/24", {b})), 0) << "a replacement needs no room";
    // A host still fits when the prefix table is full, and it does not count towards the 16384.
    ASSERT_EQ(add(route_to("10.0.0.1", {a})), 0);

    // A clear that the chips refuse must keep the tree whole, so that the second clear still knows
    // what to remove.
    sim::fail_call("bcmx_l3_route_delete_all", {.times = 1});
    EXPECT_EQ(set(Command::RouteClear), -1);
    EXPECT_EQ(dax_avl_count(route_avl), 16384);
    EXPECT_EQ(set(Command::RouteClear), 0);
    EXPECT_TRUE(l3_state[1].routes.empty() && l3_state[1].hosts.empty());
    EXPECT_EQ(dump(), "\r\n route count = 0.\n");
}

TEST_F(Routes, WithoutANextHopOrOfAnUnknownTypeNeverReachTheChips)
{
    RouteInfo unknown = route_to("10.2.0.0/16", {a});
    // A route of an unknown type is answered with 0 but stored nowhere: the count of 2 below comes
    // from the two routes without a next hop.
    unknown.type = RouteType{3};
    EXPECT_EQ(add(unknown), 0);
    // Joined with a bitwise or, both calls run and the result is 0 only if both succeeded.
    EXPECT_EQ(add(route_to("10.1.0.0/16", {})) | add(route_to("2001:db8::/32", {})), 0);
    EXPECT_TRUE(l3_state[0].routes.empty() && l3_state[1].routes.empty());
    EXPECT_EQ(dax_avl_count(route_avl), 2);

    EXPECT_EQ(remove(unknown), 0);
    EXPECT_EQ(remove(route_to("10.1.0.0/16", {})), 0);
    EXPECT_EQ(dax_avl_count(route_avl), 1);
    EXPECT_EQ(remove(route_to("2001:db8::/32", {})), 0);
    EXPECT_EQ(dax_avl_count(route_avl), 0);
    EXPECT_EQ(remove(route_to("2001:db8::/32", {})), -1) << "gone from the tree too";
}

TEST_F(Routes, OwnAddressesGetTheirCpuQueue)
{
    ASSERT_EQ(add(route_to("10.0.0.1", {create_next_hop(sys_info.cpu_ifindex)})), 0);
    // The host entry's priority carries the number of the CPU queue. It is there because the next
    // hop is the CPU interface, and a replacement with an ordinary next hop must clear the 0x400
    // flag again.
    EXPECT_EQ(only(l3_state[1].hosts).priority, static_cast<int>(cpu_queue_of(CpuPacket::Ip2Me)));
    EXPECT_TRUE(only(l3_state[1].hosts).flags & 0x400);

    ASSERT_EQ(add(route_to("10.0.0.1", {a})), 0);
    EXPECT_FALSE(only(l3_state[1].hosts).flags & 0x400);
    EXPECT_EQ(add(route_to("10.0.0.1", {12345})), -1);
}

TEST_F(Routes, LongIpv6PrefixesCanBeCut)
{
    bcm_route_debug_ipv6_prefix_flag_set(1);
    RouteInfo route = route_to("2001:db8::1/128", {a});
    ASSERT_EQ(add(route), 0);
    // The cut from 128 to 64 is written back to the caller's route.
    EXPECT_EQ(route.ipv6_prefix_length, 64U);
    EXPECT_THAT(keys_of(l3_state[0].routes), ElementsAre("2001:db8::/64"));
    // The hit query for the uncut /128 finds nothing, whereas the delete with the same /128
    // reaches the /64 entry.
    EXPECT_EQ(call(&RouteSlots::hit_get, route_to("2001:db8::1/128", {a})), -1);
    EXPECT_EQ(remove(route_to("2001:db8::1/128", {a})), 0);
    EXPECT_EQ(dax_avl_count(route_avl), 0);
}

TEST_F(Routes, ReportAHitOnce)
{
    for (const char* destination : {"10.1.0.0/16", "2001:db8::/32", "10.0.0.7", "2001:db8::7"}) {
        SCOPED_TRACE(destination);
        // The flags go in and come out of the same field, so each query starts from a fresh route.
        const auto flags_after_query = [&](u32 flags) {
            RouteInfo route = route_to(destination, {a});
            route.flags = flags;
            EXPECT_EQ(set(Command::RouteHit, no_interface, route), 0);
            return route.flags;
        };
        ASSERT_EQ(add(route_to(destination, {a})), 0);
        EXPECT_EQ(flags_after_query(0), route_flag::hit) << "a new route counts as hit";
        EXPECT_EQ(flags_after_query(0), 0U);
        // A hit flag that the caller passes in stays set, even though the query before this one
        // had already used up the chip's own.
        EXPECT_EQ(flags_after_query(route_flag::hit), route_flag::hit);
    }
}

TEST_F(Routes, TheTableAddsAndFindsTheMacsOfNeighbours)
{
    MacEntry added{.mac = station(1), .vlan = 1, .ifindex = ifindex_of("eth1125"), .flag = flag_of(MacKind::Static)};
    // Only the address and VLAN are given, as the key; the lookup fills in the interface and the
    // flag.
    MacEntry found{.mac = station(1), .vlan = 1};
    EXPECT_EQ(call(&RouteSlots::mac_get, found), -1);
    ASSERT_EQ(call(&RouteSlots::mac_add, added), 0);
    EXPECT_THAT(units_knowing(station(1)), ElementsAre(0, 1));
    ASSERT_EQ(call(&RouteSlots::mac_get, found), 0);
    EXPECT_EQ(found.ifindex, added.ifindex);
    EXPECT_EQ(found.flag, mac_flag::is_static);
}

TEST_F(Routes, ForwardingIsOnFromTheStartAndCanBeSwitchedOff)
{
    const auto controls = [] {
        // The first three values follow the routing switch and the last three must not move with
        // it. Of the last control only the low two bits are compared.
        return std::array{int{l3_state[1].enabled},    sim::switch_control(1, 22),  sim::switch_control(1, 250),
                          sim::switch_control(1, 230), sim::switch_control(1, 639), sim::switch_control(1, 0, 136) & 3};
    };
    EXPECT_THAT(controls(), ElementsAre(1, 1, 1, 1, 1, 3));
    EXPECT_EQ(set(Command::RouteEnable, no_interface, 2U), 0);
    EXPECT_THAT(controls(), ElementsAre(0, 0, 0, 1, 1, 3));
    EXPECT_EQ(set(Command::RouteEnable, no_interface, 1U), 0);
    EXPECT_THAT(controls(), ElementsAre(1, 1, 1, 1, 1, 3));
}

TEST_F(Routes, WithoutTheTreeAnAddFails)
{
    // The global is set to null before the tree is freed, so the calls below see no tree instead
    // of a dangling one. A delete then answers 0, not the -1 it gives when a tree exists without
    // the route.
    dax_avl_destroy(std::exchange(route_avl, nullptr));
    EXPECT_EQ(add(route_to("10.1.0.0/16", {a})), -1);
    EXPECT_EQ(remove(route_to("10.1.0.0/16", {a})), 0);
    EXPECT_EQ(set(Command::RouteClear), 0);
    EXPECT_EQ(dump(), "\r\n route count = 0.\n");
}

TEST_F(Routes, TheIpv6TableSizeIsKeptInTheSettings)
{
    EXPECT_EQ(bcm_route_lpm_config_set(0, 512), 0);
    EXPECT_THAT(sim::read_file("/config/dax.conf").value(), HasSubstr("lpm_num_ipv6_128b=512"));
    EXPECT_EQ(bcm_route_lpm_config_del(), 0);
    EXPECT_THAT(sim::read_file("/config/dax.conf").value(), Not(HasSubstr("lpm_num_ipv6_128b")));
}

using RouteStartUp = Switch;

TEST_F(RouteStartUp, AcceptsAFixedEcmpLimit)
{
    // The failure is planned before start, because the limit is set during start-up. This one
    // status is accepted, and start-up goes on to make the tree.
    sim::fail_call("bcmx_l3_route_max_ecmp_set", {.status = BCM_E_UNAVAIL});
    start(family4_board);
    EXPECT_NE(route_avl, nullptr);
}

TEST_F(RouteStartUp, OffersKelNothingAfterAFailure)
{
    sim::fail_call("bcmx_l3_route_max_ecmp_set");
    start(family4_board);
    // After any other failure the route functions are not handed over, so the slot stays null.
    EXPECT_EQ(sim::route_functions().dest_set, nullptr);
}

} // namespace
} // namespace dax::test
