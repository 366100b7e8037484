// Link OAM: discarding, remote loopback, error counts and the dying gasp.
#include "bcm_dax/core/core.h"
#include "bcm_dax/oam/oam.h"
#include "sim/sdk/stat.h"
#include "tests/support/groups.h"
#include "tests/support/rules.h"

namespace dax::test {
namespace {

class LinkOam : public TwoChipSwitch {
protected:
    static constexpr const char* port = "eth1101";
    static constexpr const char* neighbour = "eth1102";
    static constexpr const char* far = "eth1130";

    void SetUp() override
    {
        TwoChipSwitch::SetUp();
        bring_up({port, neighbour, far});
    }

    static Frame data() { return ethernet(broadcast).ipv4(); }
    static Frame slow_frame(u8 subtype) { return ethernet("01:80:c2:00:00:02").type(0x8809).payload({subtype}); }
    static bool reaches(const char* from, const char* to) { return receive(from, data()).out.contains(to); }

    static void arm_dying_gasp(const char* name, u8 mark)
    {
        DyingGaspTlv tlv{};
        tlv.fill(mark);
        ASSERT_EQ(set(Command::OamTlv, name, tlv), 0);
        ASSERT_EQ(user_ioctl(Command::OamDyingGasp, name, kel_enabled), 0);
    }

    static std::vector<sim::Sent> power_fails()
    {
        sim::take_sent();
        sim::run_command("power-fail", sim::board_callbacks().power_off);
        sim::settle();
        return sim::take_sent();
    }
};

TEST_F(LinkOam, DiscardModesCutEachDirection)
{
    using enum OamDiscardMode;
    const struct {
        OamDiscardMode mode;
        bool receives, transmits;
    } cases[] = {{TransmitOnly, false, true}, {ReceiveOnly, true, false}, {Neither, false, false}, {Both, true, true}};
    for (const auto& [mode, receives, transmits] : cases) {
        SCOPED_TRACE(static_cast<u32>(mode));
        ASSERT_EQ(set(Command::OamDiscard, port, mode), 0);
        for (const char* partner : {neighbour, far}) {
            EXPECT_EQ(reaches(port, partner), receives);
            EXPECT_EQ(reaches(partner, port), transmits);
        }
        EXPECT_TRUE(reaches(neighbour, far));
    }

    // A port that starts to receive again still keeps away from one that does not transmit.
    ASSERT_EQ(set(Command::OamDiscard, port, TransmitOnly), 0);
    ASSERT_EQ(set(Command::OamDiscard, far, ReceiveOnly), 0);
    ASSERT_EQ(set(Command::OamDiscard, port, Both), 0);
    EXPECT_EQ(receive(port, data()), forwarded_to({neighbour}));

    EXPECT_EQ(set(Command::OamDiscard, port, 0U), -1);
    EXPECT_EQ(user_ioctl(Command::OamDiscard, port, 5U), -1);
}

TEST_F(LinkOam, LoopedPortSendsItsFramesBackAndNoOthers)
{
    const Baseline before;
    ASSERT_EQ(set(Command::OamLoopback, port, kel_enabled), 0);
    ASSERT_EQ(user_ioctl(Command::OamLoopback, port, kel_enabled), 0);
    EXPECT_EQ(receive(port, data()), forwarded_to({port}));
    EXPECT_EQ(receive(far, data()), forwarded_to({neighbour}));

    ASSERT_EQ(set(Command::OamLoopback, port, 0U), 0);
    EXPECT_EQ(receive(port, data()), forwarded_to({neighbour, far}));
    before.expect_restored();
}

TEST_F(LinkOam, OnlyOampdusOfALoopedPortReachTheStack)
{
    for (const char* name : {port, neighbour})
        ASSERT_EQ(HostAcl(name, {AclRuleRec::of(RuleType::Mac, 1).copy_to_cpu()}).set(), 0);
    const auto reaches_stack = [](const char* name, const Frame& frame) {
        sim::received_frames().clear();
        EXPECT_TRUE(receive(name, frame).cpu_queue);
        return !sim::received_frames().empty();
    };
    ASSERT_EQ(set(Command::OamLoopback, port, kel_enabled), 0);
    EXPECT_TRUE(reaches_stack(port, slow_frame(3)));
    EXPECT_FALSE(reaches_stack(port, slow_frame(1)));
    EXPECT_FALSE(reaches_stack(port, data()));
    EXPECT_TRUE(reaches_stack(neighbour, data()));
    ASSERT_EQ(set(Command::OamLoopback, port, kel_disabled), 0);
    EXPECT_TRUE(reaches_stack(port, data()));
}

TEST_F(LinkOam, LoopbackWithoutItsRuleLeavesThePortAsItWas)
{
    sim::fail_call("bcm_field_entry_install");
    EXPECT_EQ(set(Command::OamLoopback, port, kel_enabled), -1);
    EXPECT_TRUE(reaches(neighbour, port));
    ASSERT_EQ(set(Command::OamDiscard, port, OamDiscardMode::ReceiveOnly), 0);
    EXPECT_EQ(set(Command::OamLoopback, port, kel_enabled), -1);
    EXPECT_FALSE(reaches(neighbour, port));
}

TEST_F(LinkOam, EveryFiftiethGoodReadFetchesFromTheChip)
{
    sim::port_counters[1][chip_port(far).port] = {{43, 1}, {42, 2}, {25, 4}, {35, 8}, {54, 0x100000010}, {26, 32}};
    u32 count = 77;
    sim::fail_call("bcm_stat_sync_get", {.skip = 2, .times = 1});
    EXPECT_EQ(get(Command::OamErrorFrames, far, count), -1);
    EXPECT_EQ(count, 77U);

    sim::record_calls();
    EXPECT_EQ(user_ioctl(Command::OamErrorFrames, far, count), 0);
    EXPECT_EQ(count, 31U);
    for (size_t read = 0; read < 101; ++read) {
        ASSERT_EQ(answer_to(Command::OamSymbolErrors, far), 16U);
        ASSERT_EQ(sim::recorded_calls("bcm_stat_sync_get").size(), 5 + read / 50 + 1);
    }
}

TEST_F(LinkOam, OnlyPortsOfTheStartUpHaveIt)
{
    for (const Interface interface : {Interface(create_group(1)), Interface("swi_up0"), Interface(no_interface)}) {
        for (const Command command :
             {Command::OamDyingGasp, Command::OamLoopback, Command::OamDiscard, Command::OamTlv})
            EXPECT_EQ(set(command, interface, std::array<u32, 12>{1}), -1);
        EXPECT_EQ(get(Command::OamErrorFrames, interface), -1);
    }
}

// The protocol words of what the driver hands to the transmit operation of a port, as the kernel would see them.
std::vector<u16> protocols_handed_over;
const net_device_ops* driver_ops;

int note_protocol(sk_buff* skb, net_device* dev)
{
    protocols_handed_over.push_back(skb->protocol);
    return driver_ops->ndo_start_xmit(skb, dev);
}

TEST_F(LinkOam, ArmedPortsGaspThreeTimesInTurn)
{
    arm_dying_gasp(far, 0x11);
    arm_dying_gasp(far, 0xbb);
    arm_dying_gasp(port, 0xaa);
    ASSERT_EQ(set(Command::OamDyingGasp, neighbour, kel_enabled), 0); // but it has no TLVs

    driver_ops = device(port).netdev_ops;
    net_device_ops noting = *driver_ops;
    noting.ndo_start_xmit = note_protocol;
    device(port).netdev_ops = &noting;
    const std::vector<sim::Sent> sent = power_fails();
    device(port).netdev_ops = driver_ops;
    EXPECT_THAT(protocols_handed_over, ElementsAre(0x0800, 0x0800, 0x0800));
    ASSERT_EQ(sent.size(), 6U);
    for (size_t i = 0; i < sent.size(); ++i) {
        const Frame expected = ethernet("01:80:c2:00:00:02", sys_info.system_mac)
                                   .type(0x8809)
                                   .payload(hex("03 0002 00"))
                                   .payload(Frame(48, i % 2 ? 0xbb : 0xaa));
        ASSERT_EQ(sim::outcome_of(sent[i].fate), forwarded_to({i % 2 ? far : port}));
        EXPECT_EQ(sent[i].fate.exits[0].frame, expected);
    }

    ASSERT_EQ(set(Command::OamDyingGasp, far, kel_disabled), 0);
    sim::fail_call("dev_alloc_skb", {.times = 1});
    EXPECT_EQ(power_fails().size(), 2U);
}

TEST_F(LinkOam, KelHearsOfThePowerFailureBeforeThePeersDo)
{
    arm_dying_gasp(port, 0xaa);
    sim::echo_events(true);
    // The first frame says on the console when its turn has come.
    sim::fail_call("dev_alloc_skb", {.times = 1});
    power_fails();
    EXPECT_THAT(sim::take_console(), testing::ContainsRegex("event 4: .*\n.*dev.eth1101. dev_alloc_skb fail"));

    // Nor do they wait for KEL's answer.
    sim::fail_call("KEL_hwEventInvoke", {.first_argument = KEL_HW_EVENT_POWER_OFF});
    EXPECT_EQ(power_fails().size(), 3U);
}

} // namespace
} // namespace dax::test
