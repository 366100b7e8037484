/*
 * Tests the receive path from a frame's descriptor on the chip to the frame and annotation that
 * the stack gets. Helpers build a delivery as if it came in by a named port, tests then change
 * single descriptor fields, and deliver() injects it, waits for the work to finish and takes what
 * arrived. Checks cover the device a frame is shown on, the port and group it is said to come
 * from, its VLAN tag, the counters, interrupt handling and the debug dump. The last tests, on the
 * plain Switch fixture, arrange a setting or a fault before start(), as reception is set up during
 * it.
 */
#include "bcm_dax/diag/diag.h"
#include "bcm_dax/protocol/protocol.h"
#include "common/config.h"
#include "common/debug.h"
#include "sim/kel/interface.h"
#include "tests/support/groups.h"
#include "tests/support/stacked_switch.h"

namespace dax::test {
namespace {

const Frame in_vlan_10 = ethernet().tag(10).ipv4();

// Unit and chip port come from the device's own record, so the descriptor matches the wiring of
// the board.
sim::Delivery from_port(std::string_view name, const Frame& frame = in_vlan_10)
{
    const dev_priv_t& port = *priv_of(device(name));
    return sim::delivery_from(port.swi_unit, port.swi_port, frame);
}

// The frame arrives at the link, but the source fields name the module and port where it entered
// the stack. Without the override they would describe the link itself.
sim::Delivery over_link(std::string_view link, sim::ModulePort source)
{
    sim::Delivery delivery = from_port(link);
    delivery.descriptor.src_module = static_cast<u16>(source.module);
    delivery.descriptor.src_port = static_cast<u8>(source.port);
    return delivery;
}

// What reaches the stack.
std::vector<sim::ReceivedFrame> deliver(const sim::Delivery& delivery)
{
    // The remainder keeps the chip number valid even when a test puts a wrong unit in the
    // descriptor: unit 2 is handed to chip 0.
    EXPECT_TRUE(sim::inject(delivery.descriptor.unit % 2, delivery));
    sim::settle();
    // Takes the frames and leaves the list empty, so the next delivery is judged by itself.
    return std::exchange(sim::received_frames(), {});
}

void expect_seen(const sim::Delivery& delivery, const char* on_device, u32 from_ifindex)
{
    const std::vector<sim::ReceivedFrame> frames = deliver(delivery);
    // Must stop here on a wrong count, because the lines below index the first frame.
    ASSERT_EQ(frames.size(), 1U);
    EXPECT_EQ(frames[0].device, on_device);
    EXPECT_EQ(frames[0].pkt_info.apindex, from_ifindex);
    EXPECT_EQ(frames[0].pkt_info.agindex, from_ifindex);
}

using Receive = StackedSwitch;

TEST_F(Receive, AFrameFromTheWireReachesTheStackTaggedAndNamesItsPort)
{
    _bcm_sec_bcast_to_cpu(kel_enabled);
    for (const char* port : {"eth1101", "eth1125"}) {
        SCOPED_TRACE(port);
        // Frames of the previous port would otherwise be checked against this one.
        sim::received_frames().clear();
        receive(port, ethernet(broadcast).type(0x88b5).pad_to(100));
        ASSERT_THAT(sim::received_frames(), Not(IsEmpty()));
        // The other chip's CPU port is in the VLAN too, and its copy must tell the same.
        for (const sim::ReceivedFrame& frame : sim::received_frames()) {
            EXPECT_EQ(frame.device, "swi_up0");
            // The wire frame is untagged; the stack gets it with a tag for VLAN 1, 4 bytes longer:
            // 100 + 4 = 104.
            EXPECT_EQ(frame.bytes, ethernet(broadcast).tag(1).type(0x88b5).pad_to(104).build());
            EXPECT_EQ(frame.pkt_info.apindex, ifindex_of(port));
            EXPECT_EQ(frame.pkt_info.usVlan, 1);
        }
    }
}

// The port index still names the member port; only the group index changes to the group.
TEST_F(Receive, AGroupMembersFrameNamesItsGroupToo)
{
    const net_device& group = create_group(1, {"eth1101"});
    const std::vector<sim::ReceivedFrame> frames = deliver(from_port("eth1101"));
    ASSERT_EQ(frames.size(), 1U);
    EXPECT_EQ(frames[0].pkt_info.apindex, ifindex_of("eth1101"));
    EXPECT_EQ(frames[0].pkt_info.agindex, group.ifindex);
}

// The chip's VLAN and the frame's tag decide together. Tag 0 is filled in from chip VLAN 10; with
// chip VLAN 0 or the subinterface value there is nothing to fill in, so the tag goes and VLAN 4095
// is reported. Chip VLAN 4095 with tag 4095 also loses the tag. The priority 5 is passed on in the
// first four rows only.
TEST_F(Receive, TheTagIsKeptFilledInOrRemoved)
{
    constexpr u16 subinterface = 0x7001;
    // 68 bytes with the tag equal the 64 of the untagged frame, so removing the tag must give
    // exactly those bytes.
    const auto frame = [](u16 vid) { return ethernet().tag(vid, 5).ipv4().pad_to(68).build(); };
    const Frame untagged = ethernet().ipv4().pad_to(64);
    const struct {
        u16 chip_vlan, vid;
        Frame bytes;
        u16 protocol, vlan;
        u8 cos;
    } cases[] = {
        {10, 10, frame(10), 0x8100, 10, 5},
        {0x6fff, 10, frame(10), 0x8100, 0x6fff, 5},
        {10, 0, frame(10), 0x8100, 10, 5},
        {4095, 4095, untagged, 0x0800, 4095, 5},
        {0, 10, frame(10), 0x8100, 0, 0},
        {0, 0, untagged, 0x0800, 4095, 0},
        {subinterface, 10, frame(10), 0x8100, 10, 0},
        {subinterface, 0, untagged, 0x0800, 4095, 0},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(testing::Message() << "chip VLAN " << expected.chip_vlan << ", tag " << expected.vid);
        sim::Delivery delivery = from_port("eth1101", frame(expected.vid));
        delivery.descriptor.vlan = expected.chip_vlan;
        // at() throws when nothing arrived, which fails the test instead of reading an empty list.
        const sim::ReceivedFrame received = deliver(delivery).at(0);
        EXPECT_EQ(received.bytes, expected.bytes);
        EXPECT_EQ(received.protocol, expected.protocol);
        EXPECT_EQ(received.pkt_info.usVlan, expected.vlan);
        EXPECT_EQ(received.pkt_info.cos, expected.cos);
        // The annotation keeps the tag as it arrived, also where the bytes handed up were changed.
        EXPECT_EQ(received.pkt_info.ausPreVlan[0], expected.vid);
        EXPECT_EQ(received.pkt_info.ausPreVlan[1], 0);
    }
}

TEST_F(Receive, TheAnnotationHasTheInnerTagAlsoWhenTheOuterIsRemoved)
{
    // Tag 10 stays in the frame and 4095 is removed, yet the annotation must report both tags in
    // either case.
    for (const u16 outer : {10, 4095}) {
        sim::Delivery delivery = from_port("eth1101", ethernet().tag(outer).tag(200, 3).ipv4());
        delivery.descriptor.timestamp[0] = 11;
        delivery.descriptor.timestamp[1] = 22;
        delivery.descriptor.rx_reason = BCM_RX_RULE_COPY;
        const pkt_info_t info = deliver(delivery).at(0).pkt_info;
        EXPECT_THAT(info.ausPreVlan, ElementsAre(outer, 200));
        EXPECT_EQ(info.ausInVlan, 200);
        EXPECT_EQ(info.ausInCos, 3);
        EXPECT_THAT(info.timestamp, ElementsAre(11, 22));
        EXPECT_EQ(info.rx_reason, BCM_RX_RULE_COPY);
    }
    // The inner tag's priority counts only for an inner VLAN that the chip reports as one.
    for (const auto& [inner, cos] : {std::pair<u16, u8>(1, 3), {4095, 3}, {0, 0}, {4096, 0}}) {
        sim::Delivery delivery = from_port("eth1101", ethernet().tag(10).tag(200, 3).ipv4());
        // Values 1 and 4095 are the ends of the range that counts; 0 and 4096 lie just outside and
        // give priority 0.
        delivery.descriptor.inner_vlan = inner;
        EXPECT_EQ(deliver(delivery).at(0).pkt_info.ausInCos, cos) << inner;
    }
}

TEST_F(Receive, APortReceivesItselfWhenItIsRoutedOrHasASubinterfaceInTheVlan)
{
    const u32 port = ifindex_of("eth1101");
    // VLANs 19 and 21 are direct neighbours of the subinterface's 20 and must still go to swi_up0;
    // only 20 itself goes to the port.
    sim::create_subinterface(device("eth1101"), 20, 20);
    for (const u16 vlan : {0, 19, 21, 4094, 4095})
        expect_seen(from_port("eth1101", ethernet().tag(vlan).ipv4()), "swi_up0", port);
    expect_seen(from_port("eth1101", ethernet().tag(20).ipv4()), "eth1101", port);

    // A routed port takes its frames without any matching subinterface, here in VLAN 10.
    device("eth1101").ifflags |= IFF_KIND_ROUTED;
    expect_seen(from_port("eth1101"), "eth1101", port);
}

TEST_F(Receive, AFrameOverAStackLinkBelongsToThePortWhereItEntered)
{
    expect_seen(over_link(stack_port, module_port("eth2130")), "swi_up0", ifindex_of("eth2130"));
    device("eth2130").ifflags |= IFF_KIND_ROUTED;
    expect_seen(over_link(stack_port, module_port("eth2130")), "eth2130", ifindex_of("eth2130"));

    // No device stands for these sources: a module without ports, a module number out of range and
    // a port number out of range. The frame then counts as coming from the link, without a
    // complaint.
    for (const sim::ModulePort unknown : {sim::ModulePort{5, 3}, {20, 3}, {2, 30}})
        expect_seen(over_link(stack_port, unknown), "swi_up0", ifindex_of(stack_port));
    EXPECT_EQ(sim::take_console(), "");
    // Two frames from eth2130 and three from unknown sources: the link counts all of them,
    // whatever port they are said to belong to.
    EXPECT_EQ(device(stack_port).stats.rx_packets, 5U);
}

TEST_F(Receive, AnotherMembersCpuIsHeardOnTheFrontPanelStackPort)
{
    const sim::ModulePort its_cpu{other_member, sim::cpu_port};
    expect_seen(over_link(stack_port, its_cpu), "swi_up0", ifindex_of(stack_port));
    // Even when the frame comes in by a higig link, the stack port is named as its source.
    expect_seen(over_link("higig1", its_cpu), "swi_up0", ifindex_of(stack_port));

    // With no stack port left there is nothing to name, so the index is 0, but the frame is still
    // delivered.
    device(stack_port).ifflags &= ~IFF_KIND_STACK;
    expect_seen(over_link("higig1", its_cpu), "swi_up0", 0);
}

TEST_F(Receive, AnEgressSampleBelongsToItsDestinationPort)
{
    sim::Delivery sample = from_port("eth1101");
    sample.descriptor.rx_reason = BCM_RX_SAMPLED_AT_DESTINATION;
    // For this reason the descriptor's destination port replaces the receiving one, which then
    // counts nothing.
    sample.descriptor.dest_port = static_cast<u8>(chip_port("eth1102").port);
    expect_seen(sample, "swi_up0", ifindex_of("eth1102"));
    EXPECT_EQ(device("eth1101").stats.rx_packets, 0U);
}

TEST_F(Receive, ADescriptorThatNamesNoPortIsDeclined)
{
    // One bad field each: a receive port outside the table, a unit that does not exist, and a
    // sample whose destination port is unknown. All three must be declined rather than dropped
    // silently.
    std::array<sim::Delivery, 3> bad = {from_port("eth1101"), from_port("eth1101"), from_port("eth1101")};
    bad[0].descriptor.rx_port = 30;
    bad[1].descriptor.unit = 2;
    bad[2].descriptor.rx_reason = BCM_RX_SAMPLED_AT_DESTINATION;
    bad[2].descriptor.dest_port = 31;
    log_everything();
    for (const sim::Delivery& delivery : bad)
        EXPECT_THAT(deliver(delivery), IsEmpty());
    EXPECT_EQ(sim::declined_deliveries(), bad.size());
    EXPECT_THAT(sim::take_console(),
                testing::AllOf(HasSubstr("bnet_rx: unit 0 rx_port 30"), HasSubstr("bnet_rx:ap_dev is null.")));
}

TEST_F(Receive, OnlyAFrameTrappedForNothingButAStationMoveIsConsumed)
{
    sim::Delivery move = from_port("eth1101");
    move.descriptor.rx_reason = BCM_RX_STATION_MOVE;
    EXPECT_THAT(deliver(move), IsEmpty());
    EXPECT_EQ(swi_up->stats.rx_packets, 0U);

    // A second reason means that someone else wants the frame, so it goes up. Neither delivery
    // counts as declined: a consumed frame was accepted.
    move.descriptor.rx_reason |= BCM_RX_RULE_COPY;
    EXPECT_EQ(deliver(move).size(), 1U);
    EXPECT_EQ(sim::declined_deliveries(), 0U);
}

TEST_F(Receive, EveryFrameCountsOnThePortAndOnTheCpuDevice)
{
    deliver(from_port("eth1125", ethernet(broadcast).tag(4095).ipv4()));
    deliver(from_port("eth1125", ethernet("01:00:5e:00:00:01").tag(1).ipv4().pad_to(100)));

    sim::Delivery without_buffer = from_port("eth1125", ethernet(broadcast).tag(1).ipv4());
    // Without a buffer the frame cannot go up, but it is still counted.
    without_buffer.has_skb = false;
    EXPECT_THAT(deliver(without_buffer), IsEmpty());

    // While the loopback test runs, the frame is counted and kept from the stack.
    loopback_test_packet_sending = 1;
    EXPECT_THAT(deliver(from_port("eth1125", ethernet(broadcast).tag(1).ipv4())), IsEmpty());

    for (const char* name : {"eth1125", "swi_up0"}) {
        const net_device_stats& stats = device(name).stats;
        EXPECT_EQ(stats.rx_packets, 4U);
        // All four arrivals count with their length, 60 + 100 + 60 + 60 = 280, although the last
        // two never reach the stack. Three were broadcasts, but only two are counted as such.
        EXPECT_EQ(stats.rx_bytes, 60U + 100 + 60 + 60);
        EXPECT_EQ(stats.rx_broadcast, 2U);
        EXPECT_EQ(stats.rx_multicast, 1U);
        EXPECT_EQ(stats.rx_dropped, 1U);
    }
}

// A poll takes at most 64 frames; the one that finds fewer ends the burst.
TEST_F(Receive, TheInterruptStaysMaskedUntilABurstIsWorkedOff)
{
    const auto poll = [](int done) { return sim::Call{"soc_napi_process_desc", 1, {64, done}}; };
    const sim::Call interrupt_on = {"soc_intr_enable", 1, {0x200}};
    // 200 frames are 3 * 64 + 8, so the fourth poll ends the burst. Exactly 64 fill one poll,
    // which cannot tell that nothing is left, so an empty poll must follow before the interrupt
    // comes back.
    const std::pair<size_t, std::vector<sim::Call>> bursts[] = {
        {200, {poll(64), poll(64), poll(64), poll(8), interrupt_on}},
        {64, {poll(64), poll(0), interrupt_on}},
        {1, {poll(1), interrupt_on}},
    };
    for (const auto& [burst, calls] : bursts) {
        sim::record_calls();
        // Starts at 1 because deliver() below adds the last frame. Nothing settles in between, so
        // the whole burst is waiting when polling begins.
        for (size_t i = 1; i < burst; ++i)
            sim::inject(1, from_port("eth1125"));
        EXPECT_EQ(deliver(from_port("eth1125")).size(), burst);
        std::vector<sim::Call> made = sim::recorded_calls("soc_");
        // How often the interrupt is masked is left open; the order of the polls and the single
        // unmasking at the end are not.
        std::erase_if(made, [](const sim::Call& call) { return call.name == "soc_intr_disable"; });
        EXPECT_EQ(made, calls) << burst;
    }
}

TEST_F(Receive, TheDumpNamesTheReasonsAndEndsWithItsCount)
{
    // Turned off by hand so that the check below can see the dump turn it on again once its one
    // frame is printed.
    sim::board().watchdog = false;
    dax_dbg_rxtx(nullptr, "receive", 1);
    sim::Delivery delivery = from_port("eth1101");
    delivery.descriptor.cos = 17;
    delivery.descriptor.rx_reason = 0x5000;
    delivery.descriptor.rx_reasons.add(BCM_RX_REASON_DHCP);
    deliver(delivery);
    EXPECT_THAT(sim::take_console(),
                testing::AllOf(HasSubstr("RX queue=17 "),
                               HasSubstr("skb->dev:swi_up0,rx_reason:FFP Action-copy to CPU(0x00005000)"),
                               HasSubstr(" rx reasons: DHCP\n")));
    EXPECT_TRUE(sim::board().watchdog);
    deliver(delivery);
    EXPECT_EQ(sim::take_console(), "");
}

TEST_F(Receive, JumboFramesFitTheDefaultBuffers)
{
    // A buffer must hold 4 bytes more than the frame: 16380 + 4 = 16384. One byte more is no
    // longer accepted.
    EXPECT_EQ(deliver(from_port("eth1101", ethernet().tag(1).ipv4().pad_to(16380))).at(0).bytes.size(), 16380U);
    EXPECT_FALSE(sim::inject(0, from_port("eth1101", ethernet().tag(1).ipv4().pad_to(16381))));
}

TEST_F(Switch, TheReceiveBufferSizeComesFromTheConfigurationFile)
{
    // Written before start(), which reads it. 1600 leaves room for 1596 bytes of frame.
    ASSERT_EQ(dax_config_set_ulong(dax_config_file, "rx_dma_buf_len", 1600), 0);
    start(family1_board);
    EXPECT_TRUE(sim::inject(1, from_port("eth1125", ethernet().tag(1).ipv4().pad_to(1596))));
    EXPECT_FALSE(sim::inject(1, from_port("eth1125", ethernet().tag(1).ipv4().pad_to(1597))));
}

// Start-up goes on without the CPU device, and nothing of reception is set up for it.
TEST_F(Switch, ABoardWithoutItsCpuDeviceStartsWithoutReception)
{
    // Fails the first allocation only, which is the one for swi_up0; the port devices made later
    // are not affected.
    sim::fail_call("alloc_netdev", {.times = 1});
    sim::record_calls();
    start(family1_board);
    EXPECT_EQ(sim::find_device("swi_up0"), nullptr);
    EXPECT_NE(sim::find_device("eth1125"), nullptr);
    for (const char* call : {"bcm_rx_register", "bcm_rx_start"})
        EXPECT_THAT(sim::recorded_calls(call), IsEmpty()) << call;
    // Starting reception without the device is no error, it just does nothing.
    EXPECT_EQ(bcm_net_rx_start(), 0);
    EXPECT_FALSE(sim::inject(1, from_port("eth1125", ethernet().tag(1).ipv4())));

    // Nor is there anything to send by.
    {
        // dev_open() needs the RTNL lock, and the block gives it back before the packet is sent.
        const RtnlGuard rtnl;
        dev_open(&device("eth1125"));
    }
    EXPECT_EQ(sim::transmit(&device("eth1125"), sim::make_skb(ethernet().ipv4().build())), -1);
}

} // namespace
} // namespace dax::test
