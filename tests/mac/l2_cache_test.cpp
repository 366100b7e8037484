// The L2 cache's user entries, and the group ids that they draw.
#include "bcm_dax/mcast/mcast.h"
#include "sim/sdk/l2.h"
#include "sim/sdk/multicast.h"
#include "tests/support/macs.h"

namespace dax::test {
namespace {

constexpr MacAddress reserved_mac = {0x01, 0x19, 0xa7, 0x00, 0x00, 0x01};
constexpr int l2_entry_queue = 2;

class L2Cache : public TwoChipSwitch {
protected:
    void SetUp() override
    {
        TwoChipSwitch::SetUp();
        bring_up({"eth1101", "eth1102", "eth1103", "eth1125"});
    }

    static int add(const L2CacheUserReq& request) { return bcm_dax_l2cache_add(&request, "a rather long name"); }
    static int remove(const L2CacheUserReq& request) { return bcm_dax_l2cache_del(&request); }
    static Outcome send_to(const Mac& mac) { return receive("eth1101", ethernet(mac, station(1)).ipv4()); }
    static bool floods(const Mac& mac) { return send_to(mac).out.size() == 3; }

    static L2CacheUserReq to_port(const char* name)
    {
        L2CacheUserReq request{.flags = BCM_L2_CACHE_MULTICAST, .mac = reserved_mac};
        request.ports[chip_port(name).unit].add(chip_port(name).port);
        return request;
    }

    static u32 lowest_free_id()
    {
        u32 id = 0;
        EXPECT_EQ(bcm_mcast_gid_alloc(id), 0);
        bcm_mcast_gid_free(static_cast<int>(id));
        return id;
    }
};

TEST_F(Switch, WhatTheChipsL2CachesHeldBeforeTheStartIsGone)
{
    const bcm_l2_cache_addr_t drop_everything = {.flags = BCM_L2_CACHE_DISCARD};
    for (const int unit : {0, 1})
        ASSERT_EQ(sim::l2_state[unit].cache.replace(9, drop_everything), BCM_E_NONE);
    start(family1_board);
    bring_up({"eth1101", "eth1125"});
    EXPECT_EQ(receive("eth1101", ethernet(station(2), station(1)).ipv4()), forwarded_to({"eth1125"}));
}

TEST_F(L2Cache, TheBridgeGroupAddressIsReservedFromTheStart)
{
    const Outcome outcome = send_to("01:80:c2:00:00:00");
    EXPECT_THAT(outcome.out, IsEmpty());
    EXPECT_THAT(units_knowing(station(1)), IsEmpty());
    EXPECT_EQ(bcm_dax_l2cache_find({.mac = {0x01, 0x80, 0xc2, 0, 0, 0}})->group_id, 0U);
}

TEST_F(L2Cache, UsersOfOnePatternShareAnEntry)
{
    const Baseline before;
    const L2CacheUserReq first{.flags = 0x101, .mac = reserved_mac, .mac_mask = {0xff, 0xff, 0xff, 0xff, 0xff, 0}};
    L2CacheUserReq second = first;
    second.mac[5] = 0x55;
    second.vlan = 7;

    ASSERT_EQ(add(first), 0);
    ASSERT_EQ(add(second), 0);
    ASSERT_EQ(remove(first), 0);
    EXPECT_EQ(send_to(second.mac), trapped_on(l2_entry_queue));
    ASSERT_EQ(remove(second), 0);
    EXPECT_TRUE(floods(second.mac));
    EXPECT_EQ(remove(second), 0);
    before.expect_restored();

    EXPECT_EQ(bcm_dax_l2cache_add(&first, nullptr), -1);
    EXPECT_THAT(sim::take_console(), HasSubstr("Assertion:NULL != pname"));
}

TEST_F(L2Cache, ADiscardEntryKeepsToItsVlan)
{
    ASSERT_EQ(add({.flags = 0x12, .mac = reserved_mac, .vlan = 2, .vlan_mask = 0xfff}), 0);
    EXPECT_TRUE(floods(reserved_mac));
    ASSERT_EQ(add({.flags = 0x12, .mac = reserved_mac, .vlan = 1, .vlan_mask = 0xfff}), 0);
    EXPECT_EQ(send_to(reserved_mac), dropped());
}

TEST_F(L2Cache, AMulticastEntryGathersPortsAndGoesWithOneDelete)
{
    ASSERT_EQ(add(to_port("eth1102")), 0);
    EXPECT_EQ(send_to(reserved_mac), forwarded_to({"eth1102"}));
    ASSERT_EQ(add(to_port("eth1103")), 0);
    EXPECT_EQ(send_to(reserved_mac), forwarded_to({"eth1102", "eth1103"}));
    ASSERT_EQ(remove(to_port("eth1103")), 0);
    EXPECT_TRUE(floods(reserved_mac));
}

TEST_F(L2Cache, AFailedInstallLeavesNothing)
{
    const u32 free_id = lowest_free_id();
    sim::fail_call("bcm_multicast_create", {.unit = 0, .times = 1});
    EXPECT_EQ(add(to_port("eth1125")), -1) << "also on the unit without members";
    EXPECT_EQ(lowest_free_id(), free_id);
    sweep([] { return add(to_port("eth1125")); },
          [&] {
              remove(to_port("eth1125"));
              EXPECT_EQ(lowest_free_id(), free_id);
          });
}

TEST_F(L2Cache, AFailedDeleteCanBeRepeatedWithoutHarmToLaterEntries)
{
    const Baseline before;
    const L2CacheUserReq later{.flags = BCM_L2_CACHE_COPY_TO_CPU, .mac = station(2)};
    ASSERT_EQ(add(to_port("eth1102")), 0);
    sim::fail_call("bcm_l2_cache_delete", {.unit = 1, .times = 1});
    EXPECT_EQ(remove(to_port("eth1102")), -1);

    ASSERT_EQ(add(later), 0);
    EXPECT_EQ(remove(to_port("eth1102")), 0);
    EXPECT_EQ(send_to(later.mac), trapped_on(l2_entry_queue));
    ASSERT_EQ(remove(later), 0);
    before.expect_restored();
}

TEST_F(L2Cache, AFullListRefusesEvenAKnownPattern)
{
    u32 added = 0;
    while (add({.mac = station(added)}) == 0)
        ++added;
    EXPECT_EQ(sim::l2_state[1].cache.size(), 129U);
    EXPECT_EQ(add({.mac = station(0)}), -1);
}

TEST_F(L2Cache, WithoutAGroupIdOnlyPlainEntriesGoIn)
{
    u32 id = 0;
    for (u32 expected = lowest_free_id(); expected < mcast_gid_count; ++expected) {
        ASSERT_EQ(bcm_mcast_gid_alloc(id), 0);
        ASSERT_EQ(id, expected);
    }
    EXPECT_EQ(add(to_port("eth1102")), -1);
    ASSERT_EQ(add({.mac = reserved_mac}), 0);
    ASSERT_EQ(remove({.mac = reserved_mac}), 0);
    bcm_mcast_gid_free(-1);
    bcm_mcast_gid_free(2048);
    EXPECT_EQ(bcm_mcast_gid_alloc(id), -14);
    EXPECT_EQ(id, 2047U);

    bcm_mcast_gid_free(700);
    bcm_mcast_gid_free(33);
    EXPECT_EQ(lowest_free_id(), 33U);
}

} // namespace
} // namespace dax::test
