/*
 * Tests the transmit path from a packet queued on a net device to the frame that the SDK sends.
 * The annotation's flag holds a kind and options, which decide whether a packet goes to one port,
 * crosses the stack with a header, or is left to the chip's switching. Sending happens in a thread
 * with a fixed pool of records, so the tests queue, let the simulation settle and only then look
 * at what was sent. The Transmit fixture checks after every test that all records are back in the
 * pool. The final tests cover teardown and a start in which one step fails.
 */
#include "bcm_dax/diag/diag.h"
#include "bcm_dax/qos/qos.h"
#include "common/debug.h"
#include "sim/kel/interface.h"
#include "tests/support/stacked_switch.h"

namespace dax::test {
namespace {

// The number of transmit records. Each one is in use from the send until its completion, so this
// is also the most that can be under way.
constexpr u32 pool_size = 32;

const Frame datagram = ethernet().ipv4().udp(1000, 2000);

// Kind and options share one word, so an option is simply added as further bits.
constexpr u32 flag_of(TxKind kind, u32 option = 0)
{
    return static_cast<u32>(kind) | option;
}

// Only queues: the packet passes to the device, and a 0 says it was accepted, not that it left.
// Callers settle when they want the result, which lets a test pile up packets first.
void queue(std::string_view name, const Frame& frame, const pkt_info_t& annotation = {})
{
    sk_buff* const skb = sim::make_skb(frame);
    skb->pkt_info = annotation;
    ASSERT_EQ(sim::transmit(&device(name), skb), 0);
}

// The one frame that the SDK got for a packet.
sim::Sent sent_for(std::string_view name, const Frame& frame, const pkt_info_t& annotation = {})
{
    queue(name, frame, annotation);
    // The transmit thread has to run before there is anything to take.
    sim::settle();
    std::vector<sim::Sent> sent = sim::take_sent();
    EXPECT_EQ(sent.size(), 1U);
    // An empty result keeps the test going after the failed count instead of reading the front of
    // an empty list.
    return sent.empty() ? sim::Sent{} : sent.front();
}

// dev_close() must be called with the RTNL lock held.
void close_device(std::string_view name)
{
    const RtnlGuard rtnl;
    dev_close(&device(name));
}

class Transmit : public StackedSwitch {
protected:
    void TearDown() override
    {
        // The base class goes first, so the pool is counted after its work is done. A missing
        // record here means that some path of the test did not give it back.
        StackedSwitch::TearDown();
        EXPECT_EQ(tx_buf_num(), pool_size);
    }

    static sim::ModulePort cpu_of_unit(int unit) { return {static_cast<int>(module_id(unit)), sim::cpu_port}; }
};

TEST_F(Transmit, AFrameLeavesByExactlyItsPortAsItIs)
{
    const Frame tagged = ethernet(broadcast).tag(10, 5).arp(ArpOperation::Request, "10.0.0.1", "10.0.0.2");
    for (const char* port : {"eth1101", "eth1125"}) {
        for (const Frame& frame : {datagram, tagged}) {
            const sim::Sent sent = sent_for(port, frame, {.cos = 2});
            EXPECT_EQ(sent.fate, (sim::Fate{.exits = {{chip_port(port), frame}}}));
            // The annotation asks for 2, but a frame sent straight to a port goes out with 7.
            EXPECT_EQ(sent.descriptor.cos, 7);
            EXPECT_EQ(sent.descriptor.flags, 0x30000U);
            EXPECT_EQ(sent.descriptor.flags2, 0x1000U);
        }
        // The broadcast counts once, and each frame with its CRC.
        const net_device_stats& stats = device(port).stats;
        EXPECT_EQ(stats.tx_packets, 2U);
        // The port counts 60 bytes of frame and 4 of CRC for each of its two frames.
        EXPECT_EQ(stats.tx_bytes, 2 * 64U);
        EXPECT_EQ(stats.tx_multicast, 1U);
    }
    EXPECT_EQ(swi_up->stats.tx_packets, 4U);
    // swi_up0 counts the same four frames without the CRC, so its sum is smaller: 240 against 128
    // for each port.
    EXPECT_EQ(swi_up->stats.tx_bytes, 4 * 60U);
    EXPECT_EQ(tx_bypass, 4U);
}

TEST_F(Transmit, ARuntIsPaddedAndNotReadPastItsEnd)
{
    Frame padded = {0xff};
    // resize() fills up with zeros, so the test also shows that no stray memory behind the single
    // byte is sent.
    padded.resize(sim::min_frame_bytes);
    EXPECT_EQ(sent_for("eth1101", {0xff}).fate, (sim::Fate{.exits = {{chip_port("eth1101"), padded}}}));
    // The way over the stack has to cope with the short frame as well, since it looks for a tag
    // that is not there.
    EXPECT_EQ(transmit("eth2130", {0xff}), forwarded_to({stack_port}));
}

TEST_F(Transmit, AFrameForAnotherMembersPortLeavesByTheStackPort)
{
    record_of("eth2130").vlan.pvid = 0x123;
    // An untagged frame takes its VLAN from the remote port's pvid. The source is the CPU of unit
    // 1, because the stack port sits on that chip.
    sim::StackHeader header{BCM_OPCODE_UNICAST, cpu_of_unit(1), module_port("eth2130"), 0x123, 7};
    EXPECT_EQ(sent_for("eth2130", datagram).fate, (sim::Fate{.exits = {{chip_port(stack_port), datagram, header}}}));

    const Frame tagged = ethernet(broadcast).tag(20).ipv4();
    // A tag in the frame holds over the pvid; the rest of the header stays the same.
    header.vlan = 20;
    EXPECT_EQ(sent_for("eth2130", tagged).fate, (sim::Fate{.exits = {{chip_port(stack_port), tagged, header}}}));

    EXPECT_EQ(device("eth2130").stats.tx_packets, 1U) << "only the broadcast counts on the remote port";
    // The stack port carried both frames and counts both.
    EXPECT_EQ(device(stack_port).stats.tx_packets, 2U);
}

// eth2101 sits on the other member's unit 0, while the stack port is on unit 1.
TEST_F(Transmit, AMirrorCopyCrossesTheStackButAnotherMembersPortIsItsOwnToMirror)
{
    {
        const RtnlGuard rtnl;
        dev_open(&device("eth2101"));
    }
    // The source is local and on unit 0, the monitor port belongs to the other member, so the copy
    // has to change chips and cross the stack.
    ASSERT_EQ(set(Command::MirrorSourcePort, "eth1101", MirrorSrcCfg{1, MirrorRule::Egress, 1}), 0);
    ASSERT_EQ(set(Command::MirrorMonitorPort, "eth2101", MirrorMtpCfg{1, 0, MonitorMode::Set}), 0);
    queue("eth1101", datagram, {.cos = 2});
    sim::settle();
    const std::vector<sim::Sent> sent = sim::take_sent();
    ASSERT_EQ(sent.size(), 2U);
    const sim::Sent& copy = sent[0]; // the copy goes first
    // The copy is sent on the stack port's unit, not on that of the mirrored port.
    EXPECT_EQ(std::tuple(copy.unit, copy.descriptor.src_module), std::tuple(1, module_id(1)));
    // Unlike the frame itself, the copy keeps the annotation's priority 2 in its header.
    const sim::StackHeader header{BCM_OPCODE_UNICAST, cpu_of_unit(1), module_port("eth2101"), 1, 2};
    EXPECT_EQ(copy.fate, (sim::Fate{.exits = {{chip_port(stack_port), datagram, header}}}));

    // What crosses the stack port for another member's port is that member's to mirror.
    ASSERT_EQ(set(Command::MirrorSourcePort, stack_port, MirrorSrcCfg{1, MirrorRule::Egress, 1}), 0);
    // Both packets leave by the mirrored stack port. Sent to the port itself, the packet is
    // mirrored and gives two frames; on its way to eth2130 it gives only one.
    for (const auto& [port, frames] : {std::pair(stack_port, 2U), std::pair("eth2130", 1U)}) {
        queue(port, datagram);
        sim::settle();
        EXPECT_EQ(sim::take_sent().size(), frames) << port;
    }
}

TEST_F(Transmit, StackMessagesGoToTheNeighbourOrToAMembersCpu)
{
    // The three messages leave by the same port with the same bytes, so only the header tells them
    // apart.
    const auto leaves_with = [](const sim::StackHeader& header) {
        return sim::Fate{.exits = {{chip_port(stack_port), datagram, header}}};
    };
    EXPECT_EQ(sent_for(stack_port, datagram, {.flag = flag_of(TxKind::Neighbor)}).fate,
              leaves_with({BCM_OPCODE_CPU, cpu_of_unit(1), {}, 1, 7}));
    EXPECT_EQ(sent_for("swi_up0", datagram, {.flag = flag_of(TxKind::DestCpu), .dst_unit = other_member}).fate,
              leaves_with({BCM_OPCODE_UNICAST, cpu_of_unit(1), {other_member, sim::cpu_port}, 1, 7}));
    // A port that the packet names holds over the stack-port table.
    EXPECT_EQ(sent_for(stack_port, datagram, {.flag = flag_of(TxKind::DestCpu), .dst_unit = 5}).fate,
              leaves_with({BCM_OPCODE_UNICAST, cpu_of_unit(1), {5, sim::cpu_port}, 1, 7}));
}

// The packet goes out once, on unit 0, and the chips do the copying: eth1125 on the other chip
// gets it too.
TEST_F(Transmit, TheChipFloodsAVlanBroadcastByItsHigigHeader)
{
    sim::record_calls();
    const sim::Sent sent =
        sent_for("swi_up0", datagram, {.flag = flag_of(TxKind::VlanBroadcast), .usVlan = 0xf001, .cos = 3});
    // Asks only for these ports, as the flood may reach others in the VLAN.
    EXPECT_THAT(sent.fate.exit_ports(),
                testing::IsSupersetOf({chip_port("eth1101"), chip_port("eth1102"), chip_port("eth1125")}));
    EXPECT_EQ(sent.unit, 0);
    EXPECT_EQ(sent.descriptor.flags, 0x300000U);
    EXPECT_EQ(tx_bc, 1U);

    std::vector<std::vector<int64_t>> fields;
    // Each call gives a field and its value. The comparison covers the order as well, and usVlan's
    // 0xf001 must not turn up whole in any field.
    for (const sim::Call& call : sim::recorded_calls("soc_higig2_field_set"))
        fields.push_back(call.arguments);
    EXPECT_EQ(fields, (decltype(fields){{0, 0xfb}, {7, 2}, {11, 3}, {37, 0}, {6, 1}, {9, 0}, {2, 1}, {3, 3}, {27, 1}}));
}

// eth1125 is on unit 1, yet the packet is sent on unit 0 and must still leave without a stack
// header or any other change.
TEST_F(Transmit, AForwardedFrameCrossesFromUnit0ToItsPort)
{
    const sim::Sent sent = sent_for(
        "swi_up0", datagram, {.flag = flag_of(TxKind::ForwardTo), .apindex = ifindex_of("eth1125"), .usVlan = 1});
    EXPECT_EQ(sent.unit, 0);
    EXPECT_EQ(sent.fate, (sim::Fate{.exits = {{chip_port("eth1125"), datagram}}}));
}

TEST_F(Transmit, OtherKindsAreSwitchedByUnit0)
{
    for (const u32 flag : {0U, flag_of(TxKind::Arl), flag_of(TxKind::Nat), 33U}) {
        // The port named here must not matter for these kinds: the frame also shows up at eth1101,
        // so the switch chose the way.
        const sim::Sent sent = sent_for("swi_up0", datagram, {.flag = flag, .apindex = ifindex_of("eth1125")});
        EXPECT_EQ(sent.unit, 0);
        EXPECT_EQ(sent.descriptor.flags, 0x100000U);
        EXPECT_THAT(sent.fate.exit_ports(), testing::Contains(chip_port("eth1101")));
    }
    EXPECT_EQ(tx_ether, 4U);
}

TEST_F(Transmit, AnOptionCountsOnlyWhenItStandsAlone)
{
    // Each option alone changes the flags. Both together (0x40 | 0x80 = 0xc0) give 0x30000, the
    // same as a packet without options. The frame leaves by eth1125 each time.
    const std::pair<u32, u32> cases[] = {{0x40, 0x10030000}, {0x80, 0x300000}, {0xc0, 0x30000}};
    for (const auto& [option, sdk_flags] : cases) {
        const sim::Sent sent = sent_for("eth1125", datagram, {.flag = flag_of(TxKind::DestIf, option), .usVlan = 1});
        EXPECT_EQ(sent.descriptor.flags, sdk_flags);
        EXPECT_EQ(sent.fate, (sim::Fate{.exits = {{chip_port("eth1125"), datagram}}}));
    }
    EXPECT_EQ(tx_bypass, 2U);
}

TEST_F(Transmit, APacketWithNoWayOutIsDroppedAndSaysWhy)
{
    // A valid interface that is not a port, to show that an existing index is not enough.
    const u32 vlan_interface = sim::create_vlan_interface(10).ifindex;
    const u32 closed = ifindex_of("eth1103");
    close_device("eth1103");
    const struct {
        pkt_info_t annotation;
        const char* message;
        // The device that must count the error; null means that neither of the two does.
        const char* error_on;
    } cases[] = {
        {{.flag = flag_of(TxKind::DestIf)}, "no local_ifindex", "swi_up0"},
        {{.flag = flag_of(TxKind::DestIf), .apindex = vlan_interface}, "no local_ifindex", "swi_up0"},
        {{.flag = flag_of(TxKind::DestIf), .apindex = closed}, "1/1/3 is not UP. TX cancel!", "eth1103"},
        {{.flag = flag_of(TxKind::DestIf), .apindex = sim::port_ifindex(other_member, 1, 99)},
         "ERROR remote dev",
         nullptr},
        {{.flag = flag_of(TxKind::DestCpu), .dst_unit = 3}, "no local_ifindex", "swi_up0"},
        {{.flag = flag_of(TxKind::DestCpu), .dst_unit = 20}, "no local_ifindex", "swi_up0"},
        {{.flag = flag_of(TxKind::DestCpu), .dst_unit = 0xffffffff}, "no local_ifindex", "swi_up0"},
        {{.flag = flag_of(TxKind::ForwardTo)}, "invalid ifindex, discard packet", nullptr},
        {{.flag = flag_of(TxKind::ForwardTo), .agindex = vlan_interface}, "invalid ifindex, discard packet", nullptr},
        {{.flag = flag_of(TxKind::ForwardTo), .agindex = closed}, "1/1/3 is not UP. TX cancel!", "eth1103"},
    };
    log_everything();
    for (const auto& [annotation, message, error_on] : cases) {
        SCOPED_TRACE(message);
        // Set back for each row, so a count of 1 belongs to this packet. The rows for ForwardTo
        // set the group index, which is used when no port index is given.
        swi_up->stats.tx_errors = device("eth1103").stats.tx_errors = 0;
        // The packet is still accepted here. It is the sending that fails later, so the error
        // shows in the counters and the console and not in the return value.
        queue("swi_up0", ethernet(broadcast).ipv4(), annotation);
        sim::settle();
        EXPECT_THAT(sim::take_sent(), IsEmpty());
        EXPECT_THAT(sim::take_console(), testing::AllOf(HasSubstr(message), Not(HasSubstr("*****"))));
        for (const std::string_view name : {"swi_up0", "eth1103"})
            EXPECT_EQ(device(name).stats.tx_errors, error_on && name == error_on ? 1U : 0U) << name;
    }
}

TEST_F(Transmit, AClosedPortStillSendsWhileItsLinkIsUp)
{
    close_device("eth1101");
    // Being closed does not stop the port by itself: with the link up the packet leaves, unlike in
    // the case of eth1103 above.
    record_of("eth1101").link_status = 1;
    EXPECT_EQ(transmit("swi_up0", datagram, {.flag = flag_of(TxKind::DestIf), .apindex = ifindex_of("eth1101")}),
              forwarded_to({"eth1101"}));
}

TEST_F(Transmit, TheLoopbackTestLetsOnlyItsOwnFramesOutEvenOfAClosedPort)
{
    close_device("eth1101");
    // Chosen so that the last byte wraps: 0xfa + 10 = 0x104, which leaves the 0x04 of the accepted
    // source address. The frame from 0x05 is one off and is dropped.
    swi_up->dev_addr[5] = 0xfa;
    loopback_test_packet_sending = 1;
    const pkt_info_t to_port{.flag = flag_of(TxKind::DestIf), .apindex = ifindex_of("eth1101")};

    EXPECT_EQ(transmit("swi_up0", ethernet(broadcast, "02:00:00:00:00:05").ipv4(), to_port), dropped());
    EXPECT_EQ(transmit("swi_up0", ethernet(broadcast, "02:00:00:00:00:04").ipv4(), to_port), forwarded_to({"eth1101"}));
    EXPECT_EQ(swi_up->stats.tx_dropped, 1U);
    EXPECT_EQ(swi_up->stats.tx_packets, 1U);
    EXPECT_EQ(device("eth1101").stats.tx_packets, 1U);
    // The test's own broadcast is counted as a packet but not as a multicast.
    EXPECT_EQ(device("eth1101").stats.tx_multicast, 0U);
}

TEST_F(Transmit, RefusedAndDelayedSendsLoseNoRecordAndTheCountersAddUp)
{
    // In each round 3 of 50 packets are refused and 32 stay under way, which leaves 50 - 3 - 32 =
    // 15 without a record, and these are dropped.
    constexpr u32 rounds = 20, burst = 50, refused = 3;
    for (u32 round = 0; round < rounds; ++round) {
        sim::withhold_transmit_completions();
        // The refusals move one send further each round, up to the 20th. They stay within the
        // first 32 sends, so a refused record must go back to the pool and be used again.
        sim::fail_call("bcm_tx", {.skip = static_cast<int>(round), .times = refused});
        for (u32 i = 0; i < burst; ++i) {
            queue(i % 2 ? "eth1101" : "eth1125", datagram);
            const auto [unit, port] = chip_port(i % 2 ? "eth1102" : "eth1125");
            // Receiving goes on at both chips while the pool runs dry, and must lose nothing.
            ASSERT_TRUE(sim::inject(unit, sim::delivery_from(unit, port, ethernet().tag(1).ipv4())));
        }
        sim::settle();
        // The full 32 were sent in spite of the refusals, so none of the 3 records was lost.
        ASSERT_EQ(sim::take_sent().size(), pool_size);
        ASSERT_EQ(tx_buf_num(), 0U);
        // Only now do the completions give the records back, in time for the next round.
        sim::release_transmit_completions();
        sim::settle();
        sim::clear_faults();
    }
    EXPECT_EQ(swi_up->stats.tx_packets, rounds * burst);
    EXPECT_EQ(swi_up->stats.tx_errors, rounds * refused);
    EXPECT_EQ(swi_up->stats.tx_dropped, rounds * (burst - refused - pool_size));
    EXPECT_EQ(swi_up->stats.rx_packets, rounds * burst);
    EXPECT_EQ(sim::received_frames().size(), rounds * burst);
}

TEST_F(Transmit, TheDumpShowsAsManyPacketsAsAskedForAndThenRestartsTheWatchdog)
{
    sim::board().watchdog = false;
    // Asks for one packet of eth1102. The packet for eth1101 must neither be printed nor use up
    // the count, so the watchdog stays off after it.
    dax_dbg_rxtx(&device("eth1102"), "send", 1);
    transmit("eth1101", datagram);
    EXPECT_THAT(sim::take_console(), Not(HasSubstr("tx len=")));
    EXPECT_FALSE(sim::board().watchdog);

    transmit("eth1102", datagram);
    EXPECT_THAT(sim::take_console(), HasSubstr("swi_up0: tx len=60"));
    EXPECT_TRUE(sim::board().watchdog);
    transmit("eth1102", datagram);
    EXPECT_EQ(sim::take_console(), "");
}

TEST_F(Transmit, AfterTheTeardownPacketsAreFreed)
{
    const auto tx_thread = testing::AllOf(testing::Field(&sim::ThreadInfo::name, "bnetTX"),
                                          testing::Field(&sim::ThreadInfo::priority, 94));
    EXPECT_THAT(sim::threads(), testing::Contains(tx_thread));
    bnet_tx_destroy();
    // The second call finds nothing left to take down and must do no harm.
    bnet_tx_destroy();
    EXPECT_THAT(sim::threads(), Not(testing::Contains(tx_thread)));
    // With the thread gone nobody would work off the queue, so a packet has to be freed at once.
    EXPECT_EQ(transmit("eth1101", datagram), dropped());
    EXPECT_EQ(transmit("swi_up0", datagram), dropped()) << "freed once, and taken as sent";
}

// One step of the start to fail: the function that fails once, what the console must say, and
// whether swi_up0 is there afterwards.
struct FailedStart {
    const char* call;
    const char* message;
    bool has_device;
};

class PacketPathStart : public Switch, public testing::WithParamInterface<FailedStart> {};

TEST_P(PacketPathStart, WhatCouldNotBeMadeIsNotUsed)
{
    sim::fail_call(GetParam().call, {.times = 1});
    // Without the device the start fails. A missing semaphore or thread is tolerated, and only
    // sending is lost.
    EXPECT_EQ(bcm_net_init(), GetParam().has_device ? 0 : -1);
    EXPECT_THAT(sim::take_console(), HasSubstr(GetParam().message));
    EXPECT_EQ(sim::live_devices(), GetParam().has_device ? 1U : 0U);
    if (GetParam().has_device)
        EXPECT_EQ(transmit("swi_up0", datagram), dropped());
    else
        EXPECT_EQ(bcm_net_rx_start(), 0);
    // Must also cope with a transmit side that was made only in part, or not at all.
    bnet_tx_destroy();
}

// The failing function's name serves as the test name, so each function can appear only once in
// the list.
INSTANTIATE_TEST_SUITE_P(Faults, PacketPathStart,
                         testing::Values(FailedStart{"alloc_netdev", "Error initializing ethernet device.", false},
                                         FailedStart{"register_netdevice", "Error registering ethernet device.", false},
                                         FailedStart{"sal_sem_create", "Error creating thread semaphore.", true},
                                         FailedStart{"sal_thread_create", "", true}),
                         [](const auto& fault) { return fault.param.call; });

} // namespace
} // namespace dax::test
