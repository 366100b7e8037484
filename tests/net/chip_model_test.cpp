// Every feature's tests stand on the simulated chips' forwarding and on the frame builder.
#include "bcm_dax/protocol/protocol.h"
#include "sim/sdk/port.h"
#include "tests/support/stacked_switch.h"

namespace dax::test {
namespace {

const Frame flooded = ethernet(broadcast).type(0x88b5);

// Hands the frame straight to the port's chip and returns its whole fate, so that a test can
// compare the bytes that leave as well as the ports. The header is passed for frames that arrive
// over the stack.
sim::Fate fate_on(std::string_view name, const Frame& frame, const std::optional<sim::StackHeader>& header = {})
{
    const auto [unit, port] = chip_port(name);
    return sim::receive(unit, port, frame, header);
}

void loop_back(std::string_view name)
{
    const auto [unit, port] = chip_port(name);
    sim::port_state[unit].setup.update(port, [](sim::PortSetup& setup) { setup.loopback = sim::Loopback::Mac; });
}

TEST_F(TwoChipSwitch, AFloodLeavesOnceByEveryOtherPortWithALink)
{
    bring_up({"eth1101", "eth1102", "eth1103", "eth1125"});
    // eth1103 has a link but is disabled, and eth1104 was never brought up. Neither may send the
    // flood or accept a frame.
    bcm_port_enable_set(chip_port("eth1103").unit, chip_port("eth1103").port, 0);

    const std::vector<sim::Exit> exits = {{chip_port("eth1102"), flooded}, {chip_port("eth1125"), flooded}};
    EXPECT_EQ(fate_on("eth1101", flooded).exits, exits);
    EXPECT_EQ(fate_on("eth1101", ethernet(broadcast).tag(1).type(0x88b5)).exits, exits) << "untagged, and padded again";
    const sim::Fate double_tagged = fate_on("eth1101", ethernet(broadcast).tag(1).tag(7).type(0x88b5));
    // Only the outer tag is removed; the inner tag 7 leaves as part of the frame.
    EXPECT_EQ(double_tagged.exits.at(1).frame, ethernet(broadcast).tag(7).type(0x88b5).build());
    EXPECT_EQ(receive("eth1103", flooded), dropped());
    EXPECT_EQ(receive("eth1104", flooded), dropped());
}

TEST_F(TwoChipSwitch, APortInLoopbackReturnsTheCpusFrameAndALoopEnds)
{
    bring_up({"eth1101", "eth1102"});
    _bcm_sec_bcast_to_cpu(kel_enabled);
    _bcm_sec_dlf_to_cpu(kel_enabled);
    loop_back("eth1101");
    EXPECT_THAT(transmit("eth1101", flooded).out, ElementsAre("eth1102"));
    // The looped frame comes back in as if received on eth1101, so the CPU sees it with that
    // port's interface index.
    EXPECT_EQ(sim::received_frames().at(0).pkt_info.apindex, ifindex_of("eth1101"));
    EXPECT_EQ(receive("eth1101", flooded), dropped());

    loop_back("eth1102");
    // Each port now returns what it sends, so the flood could circle between them; it has to end
    // with nothing leaving.
    EXPECT_THAT(transmit("eth1101", flooded).out, IsEmpty());
}

TEST_F(StackedSwitch, AFrameFromAnotherMemberGoesWhereItsHeaderSays)
{
    const sim::StackHeader header{BCM_OPCODE_UNICAST, module_port("eth2101"), module_port("eth1102")};
    // The frame's own address is broadcast, yet the unicast header confines it to eth1102.
    EXPECT_EQ(fate_on(stack_port, flooded, header), (sim::Fate{.exits = {{chip_port("eth1102"), flooded}}}));

    const sim::Fate to_cpu = fate_on(stack_port, flooded, {{BCM_OPCODE_CPU, {other_member, sim::cpu_port}}});
    EXPECT_THAT(to_cpu.traps, ElementsAre(testing::Field(&sim::Trap::unit, 1)));
    EXPECT_THAT(to_cpu.exits, IsEmpty());
}

TEST(FrameBuilder, FillsInTypesLengthsAndChecksums)
{
    const auto after_addresses = [](const Frame& frame) { return Frame(frame.begin() + 12, frame.end()); };
    const auto padded = [](Frame bytes) {
        // Short frames are filled up to 60 bytes; without the two 6-byte addresses, 48 remain.
        bytes.resize(std::max<size_t>(bytes.size(), 48));
        return bytes;
    };
    // The tag is 5 << 13 | 10 = 0xa00a. Three payload bytes give a UDP length of 8 + 3 = 0x0b and
    // an IPv4 length of 20 + 11 = 0x1f.
    EXPECT_EQ(after_addresses(ethernet().tag(10, 5).ipv4().udp(68, 67).payload({1, 2, 3})),
              padded(hex("8100 a00a 0800 4500001f 00000000 4011 66cc 0a000001 0a000002 0044 0043 000b e74c 010203")));
    EXPECT_EQ(after_addresses(ethernet().ipv6().icmp(128)),
              padded(hex("86dd 60000000 0008 3a40 20010db8000000000000000000000001 20010db8000000000000000000000002 "
                         "8000 2448 00000000")));
    // The length field counts 3 bytes of LLC, 3 of OUI, 2 of type and 1 of payload: 9.
    EXPECT_EQ(after_addresses(ethernet().snap(0x00000c).type(0x2000).payload({1})),
              padded(hex("0009 aaaa03 00000c 2000 01")));
}

} // namespace
} // namespace dax::test
