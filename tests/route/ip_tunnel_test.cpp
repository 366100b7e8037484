/*
 * Drives the commands that add and delete IP tunnels on a switch with two chips, and the counting
 * of references to tunnel terminators. The fixture first brings up VLAN 10 with an L3 interface,
 * since the request needs the numbers of both. The tests then send that one request through add()
 * and remove() and compare the chips' initiator and terminator tables. The last test calls the
 * counting functions directly, without a switch.
 */
#include "bcm_dax/route/ip_tunnel.h"
#include "sim/kel/interface.h"
#include "tests/support/routes.h"
#include "tests/support/vlans.h"

namespace dax::test {
namespace {

using sim::l3_state;

class IpTunnels : public TwoChipSwitch {
protected:
    void SetUp() override
    {
        TwoChipSwitch::SetUp();
        create_vlan(10, {"eth1101", "eth1125"});
        request.tunnelIdx = sim::create_vlan_interface(10).ifindex;
        request.intfIdx = create_l3_interface(request.tunnelIdx, 10).id;
    }

    int add() { return set(Command::IpTunnel, no_interface, request); }
    int remove() { return del(Command::IpTunnel, no_interface, request); }

    // Needs a terminator on the chip: begin() of an empty table has nothing to read.
    static PortBitmap terminating_ports(int unit) { return l3_state[unit].terminators.begin()->second.pbmp; }

    static constexpr u32 local = ipv4_address(10, 0, 0, 1);
    static constexpr u32 remote = ipv4_address(10, 9, 0, 1);
    IpTunnelRequest request{.local_ip = local, .remote_ip = remote, .ulExitVlan = 10};
};

TEST_F(IpTunnels, ComeAndGoOnBothChips)
{
    const Baseline before;
    ASSERT_EQ(add(), 0);
    for (const char* name : {"eth1101", "eth1125"}) {
        const auto [unit, port] = chip_port(name);
        const bcm_tunnel_initiator_t initiator{0x10000, 3, 255, remote, local, 10, 1};
        EXPECT_THAT(contents(l3_state[unit].initiators), ElementsAre(testing::Pair(request.intfIdx, initiator)));
        const bcm_tunnel_terminator_t terminator{0x10008, 3, local, ~0U, remote, ~0U, 10, terminating_ports(unit)};
        EXPECT_EQ(l3_state[unit].terminators.begin()->second, terminator);
        EXPECT_TRUE(terminating_ports(unit).has(port));
        EXPECT_FALSE(terminating_ports(unit).has(0));
    }
    EXPECT_EQ(remove(), 0);
    before.expect_restored();
    EXPECT_EQ(remove(), 0);
}

TEST_F(IpTunnels, OnAPortEndOnlyThere)
{
    request.tunnelIdx = ifindex_of("eth1126");
    ASSERT_EQ(add(), 0);
    // Chip 0 gets a terminator too, but one with no ports, as eth1126 is on chip 1.
    EXPECT_TRUE(terminating_ports(0).empty());
    EXPECT_EQ(terminating_ports(1), PortBitmap::of(chip_port("eth1126").port));
}

TEST_F(IpTunnels, ThatFailLeaveNothing)
{
    sweep([&] { return add(); }, [&] { remove(); });

    const Baseline before;
    sim::fail_call("KEL_Malloc", {.times = 1});
    EXPECT_EQ(add(), -2);
    request.tunnelIdx = 0x7777;
    EXPECT_EQ(add(), -1);
    before.expect_restored();
}

TEST_F(IpTunnels, LoseTheirTerminatorsEvenIfAnInitiatorStays)
{
    ASSERT_EQ(add(), 0);
    // A failed clear on chip 0 must not stop the rest of the removal, and a second delete then
    // succeeds.
    sim::fail_call("bcm_tunnel_initiator_clear", {.unit = 0});
    EXPECT_EQ(remove(), -1);
    EXPECT_TRUE(l3_state[0].terminators.empty() && l3_state[1].terminators.empty() && l3_state[1].initiators.empty());
    EXPECT_EQ(remove(), 0);
}

TEST(TerminatorReferences, AreCountedByKeyAndValue)
{
    u32 count = 0;
    // The result is a slot number counted from 1, and these 256 values fill the table: key 2 then
    // gets 0, while a pair already held gives its slot 5 again and a count of 2.
    for (u32 value = 0; value < 256; ++value)
        ASSERT_EQ(_IpTunnelTerminatorRefAdd({1}, value, count), value + 1);
    EXPECT_EQ(_IpTunnelTerminatorRefAdd({2}, 0, count), 0U);
    EXPECT_EQ(_IpTunnelTerminatorRefAdd({1}, 4, count), 5U);
    EXPECT_EQ(count, 2U);
    EXPECT_EQ(_IpTunnelTerminatorRefDel({1}, 7, count), 8U);
    // At a count of 0 slot 8 is free, so the next new pair takes it.
    EXPECT_EQ(count, 0U);
    EXPECT_EQ(_IpTunnelTerminatorRefAdd({2}, 0, count), 8U);
    bcm_dax_iptunnel_ref_init();
    EXPECT_EQ(_IpTunnelTerminatorRefDel({2}, 0, count), 0U);
}

} // namespace
} // namespace dax::test
