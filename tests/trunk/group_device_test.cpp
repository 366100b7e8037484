/*
 * Makes and destroys group devices by name, and compares the net device, the driver's private
 * record and the SDK trunks on the two chips. Where a test takes a Baseline, it does so before the
 * first creation and compares after the last destruction, so that anything left in memory or in
 * the chip tables shows. Injected failures cover creations and destructions that stop half-way.
 * The last tests use a group that stays, for sending and for shutdown.
 */
#include "bcm_dax/trunk/trunk.h"
#include "sim/sdk/trunk.h"
#include "tests/support/groups.h"

namespace dax::test {
namespace {

using GroupDevice = TwoChipSwitch;

TEST_F(GroupDevice, ComesAndGoesAgainAndAgainWithNothingLeft)
{
    const Baseline before;
    const size_t devices = sim::live_devices();
    // All 127 groups exist side by side before the first is destroyed, and the later rounds need
    // every id to be free again.
    for (int round = 0; round < 3; ++round) {
        for (u32 tgid = 1; tgid <= 127; ++tgid)
            create_group(tgid);
        for (u32 tgid = 1; tgid <= 127; ++tgid) {
            net_device& group = device("ag" + std::to_string(tgid));
            EXPECT_EQ(group.ifflags, 0x2U);
            EXPECT_EQ(group.priv_flags, 0x20U);
            EXPECT_EQ(priv_of(group)->trunk_id, tgid);
            EXPECT_TRUE(sim::trunk_exists(0, tgid) && sim::trunk_exists(1, tgid));
            EXPECT_EQ(ordinary_group_by_tgid(tgid).get(), &group);
            ASSERT_EQ(destroy_group(group), 0);
            EXPECT_FALSE(ordinary_group_by_tgid(tgid));
        }
    }
    before.expect_restored();
    EXPECT_EQ(sim::live_devices(), devices);
}

TEST_F(GroupDevice, AStackTrunkHasNoSdkTrunkAndIsNoOrdinaryGroup)
{
    const Baseline before;
    ASSERT_EQ(request_group("is1-2"), 0);
    const dev_priv_t& trunk = *priv_of(device("is1-2"));
    EXPECT_EQ(device("is1-2").ifflags, 0x12U);
    // The name's numbers are split: for "is1-2", 1 is the unit and 2 the group id.
    EXPECT_EQ(std::tuple(trunk.usp_unit, trunk.group.tgid, trunk.swi_unit), std::tuple(1U, 2U, -1));
    EXPECT_FALSE(sim::trunk_exists(0, 2));
    EXPECT_FALSE(ordinary_group_by_tgid(2));

    // This group shares id 2 with the stack trunk, whose destruction must leave the SDK trunk of
    // ag2 alone.
    net_device& namesake = create_group(2);
    ASSERT_EQ(destroy_group("is1-2"), 0);
    EXPECT_TRUE(sim::trunk_exists(0, 2));
    ASSERT_EQ(destroy_group(namesake), 0);
    before.expect_restored();
}

TEST_F(GroupDevice, BadNamesCreateNothing)
{
    const Baseline before;
    // A Linux interface name has room for 15 characters and the terminator, so the zero-padded
    // name of 16 is refused here, and the one of 15 below is accepted.
    for (const char* name :
         {"", "ag", "ag1x", "ag99999999999", "ag500", "a-very-long-name1", "ag00000000000001", "is", "is1", "is1-x"})
        EXPECT_EQ(request_group(name), -1) << name;
    before.expect_restored();
    ASSERT_EQ(request_group("ag0000000000001"), 0) << "the longest name that fits";
    EXPECT_EQ(priv_of(device("ag0000000000001"))->group.tgid, 1U);
}

TEST_F(GroupDevice, AFailedCreationTakesBackOnlyItsOwnTrunks)
{
    // Occupies id 5 on the second chip only, so ag5 fails there after its trunk on the first chip
    // was made. That one must go again, and this one must stay.
    ASSERT_EQ(bcm_trunk_create(1, BCM_TRUNK_WITH_ID, 5), 0);
    log_everything();
    EXPECT_EQ(request_group("ag5"), -1);
    EXPECT_THAT(sim::take_console(), HasSubstr("trunk create error:exists already, unit:1, tgid:5."));
    EXPECT_FALSE(sim::trunk_exists(0, 5));
    EXPECT_TRUE(sim::trunk_exists(1, 5));

    sweep([] { return request_group("ag6"); },
          [] {
              // In the rounds where the creation failed there is no device to destroy.
              if (sim::find_device("ag6"))
                  destroy_group("ag6");
          });
}

TEST_F(GroupDevice, ADestructionThatFailedOnTheSecondChipCanBeRepeated)
{
    create_group(3);
    // Fails a single call, so the second attempt gets through; it has to succeed from whatever
    // state the first one left.
    sim::fail_call("bcm_trunk_destroy", {.unit = 1, .times = 1});
    EXPECT_EQ(destroy_group("ag3"), -1);
    EXPECT_EQ(destroy_group("ag3"), 0);
    EXPECT_FALSE(sim::trunk_exists(1, 3));
}

TEST_F(GroupDevice, OnlyGroupsAreDestroyed)
{
    EXPECT_EQ(destroy_group("eth1101"), -1);
    EXPECT_NE(sim::find_device("eth1101"), nullptr);
    EXPECT_EQ(destroy_group(no_interface), -1);
    EXPECT_THAT(sim::take_console(), HasSubstr("ag_destory: dev is NULL!"));
}

TEST_F(OneChipSwitch, TheKernelsFramesOnAGroupLeaveByItsFirstMember)
{
    bring_up({"eth1101", "eth1102"});
    // The higher port is listed first, so the result shows that the list's order decides, not the
    // port number.
    create_group(1, {"eth1102", "eth1101"});
    EXPECT_EQ(transmit("ag1", ethernet().type(0x88b5)), forwarded_to({"eth1102"}));
}

TEST_F(GroupDevice, ShutdownMovesOnlyTheCarrier)
{
    net_device& group = create_group(1);
    // Each value is sent twice, so a repeated request must leave carrier and queue as they are.
    for (const u32 shut : {1, 1, 0, 0}) {
        ASSERT_EQ(set(Command::Shutdown, group, shut), 0);
        EXPECT_EQ(netif_carrier_ok(&group), !shut);
        EXPECT_EQ(netif_queue_stopped(&group), shut == 1);
    }
    EXPECT_THAT(sim::events(), IsEmpty());
}

} // namespace
} // namespace dax::test
