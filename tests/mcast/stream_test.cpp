/*
 * Follows one multicast stream, a source and group received in VLAN 10, that two features share:
 * snooping joins ports to it, and VLAN copy adds ports that send it into other VLANs. The fixture
 * wraps each feature's commands and reads the members back from the simulated chips, going from
 * ingress interface to group to ports. Around the stream the tests watch the bitmap of group ids,
 * the pool of interfaces for the VLANs copied into, and the entries on both chips. Those entries
 * sit under the VLAN's number or under the id of its own L3 interface, and much of the code checks
 * when they move between the two. Baselines, failure sweeps and repeated deletes check that what a
 * command took is given back.
 */
#include "bcm_dax/mcast/group_id.h"
#include "bcm_dax/mcast/stream.h"
#include "tests/mcast/mcast_test.h"

namespace dax::test {
namespace {

class Streams : public TwoChipSwitch {
protected:
    void SetUp() override
    {
        TwoChipSwitch::SetUp();
        create_vlan(10);
        create_vlan(20);
    }

    // Without a port the request stands for the stream as a whole, which is how delete_snooped
    // uses it.
    static L2mcEntryRequest snooped(Interface port = no_interface, const McastAddress& group = channel)
    {
        return {McastIpType::Ipv4, sender, group, 10, port.ifindex};
    }
    static int join(Interface port) { return set(Command::L2McastAdd, no_interface, snooped(port)); }
    static int leave(Interface port) { return del(Command::L2McastDelete, no_interface, snooped(port)); }
    static int delete_snooped() { return del(Command::L2McastEntryDelete, no_interface, snooped()); }

    static VlanCopyRequest copied(Interface port, u16 into)
    {
        // The group comes before the source here, the reverse of the order in a snooping request.
        return {McastIpType::Ipv4, channel, sender, 10, 0, port.ifindex, into};
    }
    static int copy(Interface port, u16 into) { return set(Command::McastVlanCopy, no_interface, copied(port, into)); }
    static int uncopy(Interface port, u16 into)
    {
        return del(Command::McastVlanCopy, no_interface, copied(port, into));
    }
    // No port and VLAN 0 together ask for the whole stream to be deleted, whichever VLANs it is
    // copied into.
    static int delete_copied() { return uncopy(no_interface, 0); }

    // A VLAN without an L3 interface of its own is looked up by its number, hence the default of
    // 10; otherwise the tests pass the interface's id. In the names returned, "eth1101>20" is a
    // copy sent into VLAN 20 and a bare name is a member within the stream's own VLAN.
    static std::vector<std::string> members(u32 ingress_if = 10)
    {
        return members_of(group_of(channel_on(ingress_if)));
    }
};

TEST_F(Streams, JoinsAndLeavesShapeTheGroupOnBothChips)
{
    create_group(3);
    const Baseline before;
    const u32 free_id = gid_free_bmp.first_free();
    EXPECT_EQ(join(no_such_interface), -1);
    EXPECT_EQ(leave("eth1101"), -1) << "no such stream";
    // An aggregate without ports still creates the stream and takes a group id; it just adds no
    // members.
    ASSERT_EQ(join("ag3"), 0);
    EXPECT_EQ(group_of(channel_on(10)), free_id);
    EXPECT_THAT(members(), IsEmpty());

    ASSERT_EQ(join("eth1101") | join("eth1125") | join("eth1102"), 0);
    // Taken with three members in place, so that the repeated join below can be shown to allocate
    // nothing, although it adds all three to the chips again.
    const sim::HeapCensus memory = sim::live_blocks();
    sim::record_calls();
    ASSERT_EQ(join("eth1101"), 0);
    EXPECT_EQ(sim::recorded_calls("bcm_multicast_egress_add").size(), 3U) << "every member is added again";
    EXPECT_EQ(sim::live_blocks(), memory);
    EXPECT_THAT(members(), UnorderedElementsAre("eth1101", "eth1102", "eth1125"));

    // Results are combined with | throughout, so 0 means that each command succeeded. Leaving
    // twice with eth1125 and joining again with eth1102 both count as success.
    EXPECT_EQ(leave("eth1125") | leave("eth1125") | leave("eth1101") | leave("ag3") | join("eth1102"), 0);
    EXPECT_THAT(members(), ElementsAre("eth1102"));
    EXPECT_EQ(leave(no_interface), 0) << "a leave that names no port finds the stream and changes nothing";
    EXPECT_THAT(members(), ElementsAre("eth1102"));
    EXPECT_EQ(delete_snooped(), 0);
    EXPECT_EQ(delete_snooped(), -1);
    EXPECT_EQ(gid_free_bmp.first_free(), free_id);
    before.expect_restored();
}

TEST_F(Streams, Ipv6StreamsGoByTheirWholeAddresses)
{
    L2mcEntryRequest first{McastIpType::Ipv6, block_of(sender6), block_of(channel6), 10, ifindex_of("eth1101")};
    L2mcEntryRequest second = first;
    // The two groups differ in a single bit of their last word. If only part of the address were
    // compared, the second join would land in the first stream and the delete below would take
    // both.
    second.group.ipv6[3] ^= 1;
    second.ifindex = ifindex_of("eth1102");
    ASSERT_EQ(set(Command::L2McastAdd, no_interface, first) | set(Command::L2McastAdd, no_interface, second), 0);
    ASSERT_EQ(del(Command::L2McastEntryDelete, no_interface, second), 0);

    const VlanCopyRequest request{McastIpType::Ipv6, first.group, first.source, 10, 0, second.ifindex, 20};
    ASSERT_EQ(set(Command::McastVlanCopy, no_interface, request), 0);
    EXPECT_THAT(members_of(group_of(channel6_on(10))), UnorderedElementsAre("eth1101", "eth1102>20"));
}

TEST_F(Streams, EveryGroupIdCanBeUsed)
{
    const auto add = [](u32 number) {
        return set(Command::L2McastAdd, no_interface, snooped("eth1101", {{channel.ipv4 + number}}));
    };
    // The bits counted are ids already in use, whatever the bitmap's name suggests, so the
    // difference is how many streams can still be added.
    const u32 free_ids = mcast_gid_count - gid_free_bmp.count();
    for (u32 number = 0; number < free_ids; ++number)
        ASSERT_EQ(add(number), 0) << number;
    const Baseline full;
    // One stream more than there are ids has to fail without leaving anything behind.
    EXPECT_EQ(add(free_ids), -1);
    full.expect_restored();

    const int freed = group_of(channel_on(10));
    ASSERT_EQ(delete_snooped(), 0);
    u32 lowest_unused = 1;
    EXPECT_EQ(_bcm_l3_group_resource_add(lowest_unused), 0);
    EXPECT_EQ(lowest_unused, 0U) << "the search knows only the streams";
    EXPECT_EQ(add(free_ids), 0);
    // The id released by deleting the first stream is the only one left, so the new stream must
    // receive exactly that one.
    EXPECT_EQ(group_of({10, sender.ipv4, channel.ipv4 + free_ids}), freed);
}

TEST_F(Streams, AnIdThatARouteHasTakenIsPassedOver)
{
    auto taken = static_cast<bcm_multicast_t>(gid_free_bmp.first_free());
    // Takes the id on the chips without marking it in the bitmap, so the next join still picks it.
    ASSERT_EQ(bcmx_multicast_create(ipmc_group_flags, &taken), 0);
    // The first join collides with the route's group and fails, but it must leave the id marked as
    // used; otherwise the second join would pick it again and fail in the same way.
    EXPECT_EQ(join("eth1101"), -1);
    EXPECT_EQ(join("eth1101"), 0);
    EXPECT_GT(group_of(channel_on(10)), taken);
    EXPECT_THAT(members_of(taken), IsEmpty());
}

TEST_F(Streams, AFailedSetTakesBackOnlyItsOwnWork)
{
    const BitSet ids = gid_free_bmp;
    int status = 0;
    const auto expect_ids_back = [&] {
        // status is the result of the latest swept call. Only a call that succeeded has left a
        // stream to delete; in both cases the bitmap must then be back to where it started.
        EXPECT_EQ(status == 0 ? delete_snooped() : 0, 0);
        EXPECT_EQ(gid_free_bmp, ids);
    };
    sweep([&] { return status = join("eth1125"); }, expect_ids_back);
    sweep([&] { return status = copy("eth1125", 20); }, expect_ids_back, {{"IP multicast port flags"}});

    // From here on the stream exists beforehand, so a failed join or copy may take back only the
    // port it was adding, never the stream or its earlier members.
    ASSERT_EQ(join("eth1101") | copy("eth1102", 20), 0);
    sweep([&] { return status = join("eth1125"); }, [&] { EXPECT_EQ(status == 0 ? leave("eth1125") : 0, 0); });
    sweep([&] { return status = copy("eth1125", 30); }, [&] { EXPECT_EQ(status == 0 ? uncopy("eth1125", 30) : 0, 0); });
    // Both members are already there, so there is nothing to undo after success or failure.
    sweep([] { return join("eth1101") | copy("eth1102", 20); }, [] {});
}

TEST_F(Streams, ARepeatedDeleteFinishesWhatFailedOnTheSecondChip)
{
    const Baseline before;
    const BitSet ids = gid_free_bmp;
    // Either feature's delete takes the whole stream, including the member that the other feature
    // added.
    for (const auto remove : {delete_snooped, delete_copied}) {
        for (const char* call : {"bcm_ipmc_find", "bcm_ipmc_remove", "bcm_multicast_destroy"}) {
            SCOPED_TRACE(call);
            ASSERT_EQ(join("eth1101") | copy("eth1125", 20), 0);
            sim::fail_call(call, {.unit = 1, .times = 1});
            EXPECT_EQ(remove(), -1);
            // The id has to stay taken while the second chip may still hold the group; handing it
            // out again now would mix two streams. The repeated delete releases it.
            EXPECT_NE(gid_free_bmp, ids);
            EXPECT_EQ(remove(), 0);
            EXPECT_EQ(gid_free_bmp, ids);
            before.expect_restored({{"IP multicast port flags"}});
        }
    }
    EXPECT_EQ(delete_copied(), 0) << "no such stream";
}

TEST_F(Streams, EachCopyHoldsOneUseOfItsVlansInterface)
{
    // Without a port the stream is made, but no interface is taken from the pool for VLAN 20.
    ASSERT_EQ(copy(no_interface, 20), 0);
    EXPECT_THAT(interface_vlans(), IsEmpty());
    ASSERT_EQ(copy("eth1101", 20) | copy("eth1101", 20) | copy("eth1125", 20) | copy("eth1102", 10), 0);
    ASSERT_EQ(join("eth1101"), 0);
    // eth1101 appears twice because its membership by snooping and its copy into VLAN 20 are
    // separate. The copy of eth1102 into VLAN 10 itself looks just like a snooped member, and the
    // leave below can remove it.
    EXPECT_THAT(members(), UnorderedElementsAre("eth1101", "eth1101>20", "eth1125>20", "eth1102"));
    const auto [unit, port] = chip_port("eth1125");
    EXPECT_EQ(sim::multicast_state[unit].modify_flags.get(port), 5U);
    // A VLAN that nothing is copied into has no interface in the pool: no copy is deleted, but the port's flag is
    // reset as for any copy that is gone.
    EXPECT_EQ(uncopy("eth1125", 40), 0);
    EXPECT_EQ(sim::multicast_state[unit].modify_flags.get(port), 0U);
    EXPECT_THAT(members(), UnorderedElementsAre("eth1101", "eth1101>20", "eth1125>20", "eth1102"));

    EXPECT_EQ(leave("eth1101") | leave("eth1102") | uncopy("eth1125", 20) | uncopy("eth1125", 20), 0);
    EXPECT_EQ(sim::multicast_state[unit].modify_flags.get(port), 0U);
    EXPECT_THAT(members(), ElementsAre("eth1101>20"));
    // eth1125's copy is gone, but eth1101's still uses VLAN 20's interface.
    EXPECT_THAT(interface_vlans(), ElementsAre(20));
    // eth1101 was copied into VLAN 20 twice, yet this one delete empties the pool: repeating a
    // copy takes no second use.
    EXPECT_EQ(uncopy("eth1101", 20), 0);
    EXPECT_THAT(members(), IsEmpty());
    EXPECT_THAT(interface_vlans(), IsEmpty());
    EXPECT_EQ(uncopy("eth1101", 20), 0) << "gone already, with its VLAN's interface";
    EXPECT_EQ(uncopy(create_group(3), 20), 0) << "not a local port";

    ASSERT_EQ(copy("eth1102", 10) | join("eth1101"), 0);
    EXPECT_EQ(uncopy("eth1101", 10), 0) << "within the VLAN it takes snooping's member";
    ASSERT_EQ(join("eth1125"), 0);
    EXPECT_THAT(members(), UnorderedElementsAre("eth1102", "eth1125"));
    ASSERT_EQ(leave("eth1125") | uncopy("eth1102", 10), 0);

    EXPECT_EQ(copy("eth1101", 0), -1);
    EXPECT_EQ(copy(no_such_interface, 20), -1);
    EXPECT_EQ(uncopy(no_such_interface, 20), -1);
    delete_vlan(10);
    EXPECT_EQ(delete_copied(), 0);
    EXPECT_EQ(group_of(channel_on(10)), -1);
    // The same source and group in VLAN 1 form a different stream. A delete for VLAN 10, which no
    // longer exists, must not fall through to it.
    L2mcEntryRequest in_vlan1 = snooped("eth1101");
    in_vlan1.vlan = 1;
    ASSERT_EQ(set(Command::L2McastAdd, no_interface, in_vlan1), 0);
    EXPECT_EQ(delete_copied(), 0) << "neither the stream nor its VLAN is there";
    EXPECT_THAT(members_of(group_of(channel_on(1))), ElementsAre("eth1101"));
}

TEST_F(Streams, CopiesFollowTheirVlansInterfaceAndSnoopingDoesNot)
{
    const L2mcEntryRequest snooped6{McastIpType::Ipv6, block_of(sender6), block_of(channel6), 10, 0};
    // The IPv6 stream belongs to snooping alone and the IPv4 one to VLAN copy alone, so each shows
    // how its own feature reacts to the VLAN's interface.
    ASSERT_EQ(copy("eth1101", 20) | set(Command::L2McastAdd, no_interface, snooped6), 0);
    L3IntfInfo first = make_l3_interface(10);
    first.ifindex = sim::create_vlan_interface(10).ifindex;
    ASSERT_EQ(del(Command::RouteInterface, no_interface, first), 0);
    // With the interface deleted, the copied stream is found under the VLAN's number again.
    EXPECT_THAT(members(), ElementsAre("eth1101>20"));
    const u32 ingress_if = make_l3_interface(10).id;

    ASSERT_EQ(copy("eth1125", 20), 0);
    EXPECT_THAT(members(ingress_if), UnorderedElementsAre("eth1101>20", "eth1125>20"));
    EXPECT_EQ(del(Command::L2McastEntryDelete, no_interface, snooped6) | delete_copied(), 0);
    // Each stream must be deleted from the place where it ended up; an entry left under the VLAN,
    // the old interface or the new one would show here.
    EXPECT_TRUE(sim::multicast_state[0].ipmc.empty() && sim::multicast_state[1].ipmc.empty());
}

TEST_F(Streams, ASharedStreamLeavesNeitherFeaturesEntryBehind)
{
    // VLAN 10 has no L3 interface yet, so both features would look for the stream under the VLAN's
    // number. Even then VLAN copy's delete must leave a stream it never joined untouched.
    ASSERT_EQ(join("eth1101"), 0);
    {
        const Baseline joined;
        EXPECT_EQ(delete_copied(), 0) << "a stream that VLAN copy never joined is none of its business";
        joined.expect_restored();
    }
    EXPECT_EQ(delete_snooped(), 0);

    const u32 ingress_if = make_l3_interface(10).id;
    const Baseline before;
    ASSERT_EQ(join("eth1101"), 0);
    const Baseline joined;
    EXPECT_EQ(delete_copied(), 0) << "a stream that VLAN copy never joined is not under the VLAN's interface";
    EXPECT_EQ(uncopy("eth1101", 10), -1) << "nor is a port that snooping joined there";
    joined.expect_restored();
    EXPECT_EQ(delete_snooped(), 0);
    before.expect_restored();

    for (const auto remove : {delete_snooped, delete_copied}) {
        ASSERT_EQ(join("eth1101"), 0);
        ASSERT_EQ(copy("eth1125", 20), 0);
        // The copy adds a second entry under the interface while snooping's stays under the VLAN.
        // Both point to one group, and each delete in the loop has to clear both.
        EXPECT_EQ(group_of(channel_on(ingress_if)), group_of(channel_on(10)));
        EXPECT_EQ(remove(), 0);
        before.expect_restored({{"IP multicast port flags"}});
    }
}

TEST_F(Streams, BothFeaturesKeepACopiedStreamWhileItsVlansInterfaceComesAndGoes)
{
    const u32 vlan10 = sim::create_vlan_interface(10).ifindex;
    // The copy comes first here, so the stream is VLAN copy's when snooping joins it, and it moves
    // with the interface. The next test covers the opposite order.
    ASSERT_EQ(copy("eth1125", 20) | join("eth1101"), 0);
    ASSERT_EQ(join("eth1102") | copy("eth1126", 20), 0);

    L3IntfInfo intf = make_l3_interface(10);
    // The stream has moved under the new interface, and a leave through snooping must still find
    // it there.
    EXPECT_EQ(leave("eth1102"), 0);
    EXPECT_EQ(uncopy("eth1126", 20), 0);
    EXPECT_THAT(members(intf.id), UnorderedElementsAre("eth1101", "eth1125>20"));

    intf.ifindex = vlan10;
    ASSERT_EQ(del(Command::RouteInterface, no_interface, intf), 0);
    EXPECT_THAT(members(), UnorderedElementsAre("eth1101", "eth1125>20"));
    // One entry on each chip: moving back under the VLAN has to remove the entry under the
    // interface.
    EXPECT_EQ(sim::multicast_state[0].ipmc.size() + sim::multicast_state[1].ipmc.size(), 2U);
    ASSERT_EQ(delete_snooped(), 0);
    EXPECT_TRUE(sim::multicast_state[0].ipmc.empty() && sim::multicast_state[1].ipmc.empty());
}

TEST_F(Streams, AStreamThatSnoopingMadeStaysUnderItsVlanAlsoWhenCopied)
{
    const u32 vlan10 = sim::create_vlan_interface(10).ifindex;
    // Snooping makes the stream before the copy joins it, so creating an interface for the VLAN
    // does not move it.
    ASSERT_EQ(join("eth1101") | copy("eth1125", 20), 0);
    const auto only_under = [](std::initializer_list<s32> ingress_ifs) {
        for (const int unit : units()) {
            auto& entries = sim::multicast_state[unit].ipmc;
            // Comparing the number of entries as well as finding each one rules out a leftover
            // under some other interface.
            EXPECT_EQ(entries.size(), ingress_ifs.size()) << "unit " << unit;
            for (const s32 ingress_if : ingress_ifs)
                EXPECT_TRUE(entries.find(channel_on(static_cast<u32>(ingress_if))))
                    << "unit " << unit << ", " << ingress_if;
        }
    };
    const auto only_under_vlan = [&] { only_under({10}); };
    L3IntfInfo intf = make_l3_interface(10);
    only_under_vlan();
    EXPECT_THAT(members(), UnorderedElementsAre("eth1101", "eth1125>20"));
    ASSERT_EQ(join("eth1102") | leave("eth1102"), 0);

    intf.ifindex = vlan10;
    ASSERT_EQ(del(Command::RouteInterface, no_interface, intf), 0);
    only_under_vlan();
    EXPECT_THAT(members(), UnorderedElementsAre("eth1101", "eth1125>20"));

    intf = make_l3_interface(10);
    ASSERT_EQ(copy("eth1126", 20), 0);
    only_under({10, intf.id}); // a copy made under the interface has its own entry
    // A second interface for the same VLAN takes over the copy's entry from the first, while
    // snooping's entry stays where it is.
    L3IntfInfo next = make_l3_interface(10);
    only_under({10, next.id});
    EXPECT_THAT(members(next.id), UnorderedElementsAre("eth1101", "eth1125>20", "eth1126>20"));
    next.ifindex = vlan10;
    ASSERT_EQ(del(Command::RouteInterface, no_interface, next), 0);
    only_under_vlan();
    // The older interface no longer carries an entry, so deleting it must change nothing for the
    // stream.
    intf.ifindex = vlan10;
    ASSERT_EQ(del(Command::RouteInterface, no_interface, intf), 0);
    only_under_vlan();
    EXPECT_THAT(members(), UnorderedElementsAre("eth1101", "eth1125>20", "eth1126>20"));
    ASSERT_EQ(delete_snooped(), 0);
    EXPECT_TRUE(sim::multicast_state[0].ipmc.empty() && sim::multicast_state[1].ipmc.empty());

    // Copies joined before the VLAN had an interface are deleted where snooping keeps them.
    const Baseline before;
    ASSERT_EQ(join("eth1101") | copy("eth1125", 20) | copy("eth1126", 20), 0);
    intf = make_l3_interface(10);
    // The VLAN has an interface by now, but this copy's entry was never moved there. The delete
    // has to look under the VLAN's number too.
    EXPECT_EQ(uncopy("eth1125", 20), 0);
    EXPECT_THAT(members(), UnorderedElementsAre("eth1101", "eth1126>20"));
    EXPECT_EQ(delete_copied(), 0);
    EXPECT_THAT(m_lstL3Ipmc, IsEmpty());
    EXPECT_TRUE(sim::multicast_state[0].ipmc.empty() && sim::multicast_state[1].ipmc.empty());
    // The use of VLAN 20's interface is given back; only VLAN 10's own remains.
    EXPECT_THAT(interface_vlans(), ElementsAre(10));
    intf.ifindex = vlan10;
    ASSERT_EQ(del(Command::RouteInterface, no_interface, intf), 0);
    before.expect_restored({{"IP multicast port flags"}});
}

// To the chips 0 is an interface id like any other: that of the pool's interface or of a VLAN's own.
TEST_F(Streams, WithInterfaceIdsFromZeroADeleteTakesOnlyItsOwn)
{
    sim::first_l3_interface_id = 0;
    ASSERT_EQ(copy("eth1125", 20) | copy("eth1125", 30) | uncopy("eth1125", 30), 0);
    // Makes sure that id 0 really is VLAN 20's interface. A lookup for VLAN 30 or 40 that finds
    // nothing, but is taken for id 0, would then delete the copy into VLAN 20.
    ASSERT_EQ(sim::l3_state[1].interfaces.find(0)->l3a_vid, 20);
    ASSERT_EQ(join("eth1101"), 0);
    {
        // Every copy into a VLAN holds a use of its pooled interface: without one, none is left to delete.
        const Baseline copied;
        EXPECT_EQ(uncopy("eth1125", 30), 0);
        EXPECT_EQ(uncopy("eth1125", 40), 0);
        EXPECT_EQ(uncopy("eth1101", 10), 0) << "a copy within the VLAN would hold one too";
        copied.expect_restored();
    }
    EXPECT_THAT(members(), UnorderedElementsAre("eth1101", "eth1125>20"));
    ASSERT_EQ(uncopy("eth1125", 20) | delete_copied(), 0);
    ASSERT_THAT(interface_vlans(), IsEmpty());

    // Id 0 is free again and now goes to VLAN 10's own interface.
    ASSERT_EQ(make_l3_interface(10).id, 0);
    ASSERT_EQ(join("eth1101") | copy("eth1125", 20), 0);
    EXPECT_THAT(members(0), UnorderedElementsAre("eth1101", "eth1125>20"));
    // A stream that neither its VLAN nor VLAN copy can place has no entry to look under.
    VlanCopyRequest elsewhere = copied("eth1125", 20);
    elsewhere.multicast_vlan = 40;
    VlanCopyRequest whole_elsewhere = elsewhere;
    whole_elsewhere.ifindex = 0;
    L2mcEntryRequest snooped_elsewhere = snooped("eth1102");
    snooped_elsewhere.vlan = 40;
    const Baseline shared;
    for (const bool is_snooped : {false, true}) {
        SCOPED_TRACE(is_snooped ? "snooped there" : "unknown");
        EXPECT_EQ(is_snooped ? set(Command::L2McastAdd, no_interface, snooped_elsewhere) : 0, 0);
        // VLAN 40 has no interface. Reading that as id 0 would lead to VLAN 10's stream, so
        // deleting one port must fail, deleting the whole stream must find nothing to do, and the
        // shared stream must stay as it is.
        EXPECT_EQ(del(Command::McastVlanCopy, no_interface, elsewhere), -1);
        EXPECT_EQ(del(Command::McastVlanCopy, no_interface, whole_elsewhere), 0);
        EXPECT_EQ(is_snooped ? del(Command::L2McastEntryDelete, no_interface, snooped_elsewhere) : 0, 0);
        shared.expect_restored();
    }
    EXPECT_EQ(delete_snooped(), 0);
    EXPECT_TRUE(sim::multicast_state[0].ipmc.empty() && sim::multicast_state[1].ipmc.empty());
}

TEST_F(Streams, ACopyThatCannotFollowANewInterfaceKeepsItsEntry)
{
    ASSERT_EQ(copy("eth1101", 20), 0);
    // The new interface makes the copied stream move, and this fails the add of its new entry. The
    // command reports the failure, and the entry under VLAN 10 must still be there.
    sim::fail_call("bcm_ipmc_add", {.times = 1});
    EXPECT_EQ(set(Command::RouteInterface, no_interface, L3IntfInfo{.vlan = 10, .mac = sys_info.system_mac}), -1);
    EXPECT_THAT(members(), ElementsAre("eth1101>20"));
}

TEST_F(Streams, TheReadBackFindsOnlyStreamsOfAnySource)
{
    VlanCopyRequest request = copied("eth1101", 20);
    ASSERT_EQ(copy("eth1101", 20), 0);
    // The stream exists, but it was copied with a specific source, so the read-back does not find
    // it.
    EXPECT_EQ(bcm_lom_mcast_vlan_copy_repl_get(request), -1);
    request.source = {};
    ASSERT_EQ(set(Command::McastVlanCopy, no_interface, request), 0);
    EXPECT_EQ(bcm_lom_mcast_vlan_copy_repl_get(request), 0);
}

TEST_F(Streams, ThePoolCountsEachKindOfUse)
{
    // -5 is a marker: a lookup that finds no interface returns 0 and must leave the caller's value
    // alone.
    bcm_if_t intf = -5;
    const auto take = [&](IntfUse kind) { return _bcm_l3_intf_resource_add(20, &intf, kind); };
    const auto release = [](IntfUse kind) { return _bcm_l3_intf_resource_release(20, kind); };
    std::optional<bcm_if_t> found = -5;
    EXPECT_EQ(_bcm_l3intf_get_by_replvlan(20, &found), 0);
    EXPECT_EQ(found, -5);
    // Neither a join nor a close can be the first use of a VLAN, and a failed attempt must leave
    // no record in the pool.
    EXPECT_EQ(take(intf_use_join), -1);
    EXPECT_EQ(take(intf_use_close), -1);
    EXPECT_EQ(release(DAX_MCAST_INTF_USE), -1);
    EXPECT_THAT(interface_vlans(), IsEmpty());

    EXPECT_EQ(take(intf_use_second), 0);
    // An interface now exists, but a join still needs an open first.
    EXPECT_EQ(take(intf_use_join), -1);
    EXPECT_EQ(take(intf_use_open), 0);
    EXPECT_EQ(take(intf_use_join), 0);
    EXPECT_EQ(_bcm_l3intf_get_by_replvlan(20, &found), 0);
    EXPECT_EQ(found, intf);
    EXPECT_EQ(release(intf_use_second) | release(intf_use_join) | release(DAX_MCAST_INTF_USE), 0);
    // The interface is still on the chip after these three releases; the close is what ends it.
    EXPECT_EQ(*sim::l3_state[1].interfaces.find(intf), (bcm_l3_intf_t{intf, sys_info.system_mac, 20}));

    sim::fail_call("bcm_l3_intf_delete", {.unit = 1, .times = 1});
    // The record must outlive the failed delete, or the second close would have nothing left to
    // finish.
    EXPECT_EQ(release(intf_use_close), -1);
    EXPECT_EQ(release(intf_use_close), 0);
    EXPECT_THAT(interface_vlans(), IsEmpty());
}

} // namespace
} // namespace dax::test
