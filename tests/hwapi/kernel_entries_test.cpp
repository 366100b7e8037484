#include "bcm_dax/core/core.h"
#include "bcm_dax/hwapi/hwapi.h"
#include "common/device.h"
#include "common/text.h"
#include "sim/kel/hwapi.h"
#include "sim/kel/interface.h"
#include "tests/support/fixture.h"

namespace dax::test {
namespace {

using KernelEntries = TwoChipSwitch;

constexpr u32 unknown_ifindex = 0x7654321;
constexpr u32 untouched = 0xdeadbeef;

TEST_F(KernelEntries, AnIndexWithoutADeviceIsRefused)
{
    log_everything();
    EXPECT_EQ(set(Command::VlanNop8000, unknown_ifindex), -1);
    EXPECT_THAT(sim::take_console(), HasSubstr("net dev is NULL, cmd=0x8000 ifindex=0x7654321"));
    EXPECT_EQ(get(Command::VlanIdFirst, unknown_ifindex), -1);
    EXPECT_EQ(del(Command::PortDevice, unknown_ifindex), -1);
}

TEST_F(KernelEntries, TheMacTableIsReadWithAnyIndex)
{
    log_everything();
    std::vector<u8> record(1 << 20);
    send_command(Entry::Get, Command::MacTableMap, unknown_ifindex, record);
    EXPECT_THAT(sim::take_console(), Not(HasSubstr("net dev is NULL")));
}

TEST_F(KernelEntries, AnUnknownCommandIsLoggedAndSucceeds)
{
    log_everything();
    EXPECT_EQ(set(Command{0x20001}, "eth1101"), 0);
    EXPECT_THAT(sim::take_console(), HasSubstr("Unknown HWAPI CMD: 0x20001 \n"));
    EXPECT_EQ(get(Command{0xffffff02}), 0);
    EXPECT_THAT(sim::take_console(), HasSubstr("cmd=0xffffff02(module:-1, subcmd:2) ifindex=0x0"));
    EXPECT_EQ(del(Command::StartupDone), 0);
    EXPECT_THAT(sim::take_console(), HasSubstr("Unknown HWAPI CMD: 0x100 \n"));
}

TEST_F(KernelEntries, CommandsWithoutAHandlerHaveFixedAnswers)
{
    const struct {
        Entry entry;
        u32 command;
        int status;
        u32 word;
    } cases[] = {
        {Entry::Set, 0x8003, 0, untouched},  {Entry::Set, 0xae0d, -1, untouched}, {Entry::Set, 0x1400e, 0, untouched},
        {Entry::Get, 0x2700, 0, 1},          {Entry::Get, 0x2701, 0, 4093},       {Entry::Get, 0xc515, 0, 2},
        {Entry::Get, 0xbb11, 0, untouched},  {Entry::Get, 0xc509, 0, untouched},  {Entry::Get, 0x10618, 0, untouched},
        {Entry::Del, 0x12f05, 0, untouched}, {Entry::Del, 0xc517, 0, untouched},
    };
    log_everything();
    for (const auto& row : cases) {
        SCOPED_TRACE(sim::format("command 0x%x", row.command));
        std::array<u32, 17> record = {untouched};
        const std::span<u8> bytes(reinterpret_cast<u8*>(&record), sizeof(record));
        EXPECT_EQ(send_command(row.entry, Command{row.command}, no_interface, bytes), row.status);
        EXPECT_EQ(record[0], row.word);
        EXPECT_THAT(sim::take_console(), Not(HasSubstr("Unknown")));
    }
}

TEST_F(KernelEntries, RowsThatNeedADeviceOrItsRecordRefuseToRunWithout)
{
    const net_device& vlan_interface = sim::create_vlan_interface(10);
    log_everything();
    EXPECT_EQ(set(Command::LinkDelay, no_interface, 3), -1);
    EXPECT_THAT(sim::take_console(), HasSubstr("dev is null"));
    EXPECT_EQ(del(Command::PortDevice), -1);

    u32 pvid = untouched;
    EXPECT_EQ(get(Command::Pvid, vlan_interface, pvid), -1);
    EXPECT_THAT(sim::take_console(), HasSubstr("***************name:vlan10 "));
    EXPECT_EQ(get(Command::Pvid, "swi_up0", pvid), -1);
    EXPECT_EQ(pvid, untouched);
}

// These handlers have an answer of their own to a missing record.
TEST_F(KernelEntries, AMissingRecordReachesTheHandlersThatTakeAPointer)
{
    const struct {
        Entry entry;
        Command command;
        const char* device;
    } cases[] = {
        {Entry::Get, Command::PortTimestamp, "eth1101"},     {Entry::Get, Command::SfpDiagInfo, "eth1101"},
        {Entry::Get, Command::SfpDiagAdditional, "eth1101"}, {Entry::Get, Command::SfpDiagVerify, "eth1101"},
        {Entry::Set, Command::StackTopology, nullptr},       {Entry::Set, Command::GroupPassive, nullptr},
        {Entry::Set, Command::CosProfile, nullptr},          {Entry::Del, Command::DscpProfile, nullptr},
        {Entry::Set, Command::DscpRewriteProfile, nullptr},  {Entry::Del, Command::CosRemarkProfile, nullptr},
        {Entry::Set, Command::PortCosProfile, nullptr},      {Entry::Set, Command::PortDscpProfile, nullptr},
        {Entry::Set, Command::PortDscpRewrite, nullptr},     {Entry::Set, Command::PortCosRemark, nullptr},
        {Entry::Set, Command::PortCosRemarkEnable, nullptr}, {Entry::Set, Command::RspanVlan, nullptr},
        {Entry::Set, Command::RspanReflector, "eth1101"},
    };
    for (const auto& [entry, command, name] : cases) {
        SCOPED_TRACE(sim::format("command 0x%x", number_of(command)));
        EXPECT_EQ(send_command(entry, command, name ? ifindex_of(name) : no_interface, {}), -1);
    }
}

TEST_F(KernelEntries, PortWordsAreWrittenAndReadBack)
{
    dev_priv_t& port = *priv_of(device("eth1130"));
    ASSERT_EQ(set(Command::LinkDelay, "eth1130", 3), 0);
    EXPECT_EQ(port.link_delay.LINK_DELAY_CFG, 3U);
    EXPECT_EQ(port.link_delay.LINK_DELAY_TIME, 3U);
    EXPECT_EQ(port.link_delay.LINK_DELAY_RUN, 1U);

    port.vlan.vlan_outer_tpid = 0x88a8;
    port.vlan.vlan_inner_tpid = 0x9100;
    port.vlan.vt_miss_drop = kel_disabled;
    EXPECT_EQ(answer_to(Command::Pvid, "eth1130"), 1U);
    EXPECT_EQ(answer_to(Command::OuterTpid, "eth1130"), 0x88a8U);
    EXPECT_EQ(answer_to(Command::InnerTpid, "eth1130"), 0x9100U);
    EXPECT_EQ(answer_to(Command::TranslateMissDrop, "eth1130"), kel_disabled);
}

TEST_F(KernelEntries, APortDescribesItself)
{
    PortIdentity dirty;
    std::memset(&dirty, 0xff, sizeof(dirty));
    const auto identity = answer_to(Command::PortIdentity, "eth1130", dirty);
    // KEL keeps the bytes behind the terminator, and the last byte whatever the length.
    EXPECT_EQ(std::string(identity.long_name.begin(), identity.long_name.end()),
              std::string("gigaethernet1/1/30\0", 19) + std::string(13, '\xff'));
    EXPECT_THAT((std::array{identity.usp_unit, identity.usp_slot, identity.usp_port, identity.snmpport}),
                ElementsAre(1, 1, 30, 30));
    EXPECT_EQ(identity.swi_unit, 1);
    EXPECT_EQ(identity.swi_modid, 11U);
    EXPECT_EQ(identity.swi_port, chip_port("eth1130").port);
    EXPECT_EQ(identity.block, answer_to(Command::PortState, "eth1130", dirty.block));

    const auto words = std::bit_cast<std::array<u32, 172>>(identity.block);
    EXPECT_EQ(words[1], 1000U);   // maximum speed
    EXPECT_EQ(words[35], 0x3f2U); // the copper medium's abilities
    EXPECT_EQ(words[60], 12288U); // frame size
    EXPECT_EQ(words.back(), 0U);

    copy_text(record_of("eth1130").long_name, std::string(31, 'x'));
    const auto longest = answer_to(Command::PortIdentity, "eth1130", dirty).long_name;
    EXPECT_EQ(std::string(longest.begin(), longest.end()), std::string(31, 'x') + '\xff');

    const auto of_cpu = answer_to(Command::PortIdentity, "cpu0", dirty);
    EXPECT_EQ(std::memcmp(&of_cpu, &dirty, sizeof(dirty)), 0);
}

TEST_F(KernelEntries, BoardCommandsReachTheBoardLayer)
{
    EXPECT_EQ(set(Command::EnterpriseOid, no_interface, 4242), 0);
    EXPECT_EQ(sim::board().enterprise, 4242U);
    EXPECT_EQ(set(Command::ManagementLed, no_interface, std::array<u16, 2>{3, 0xffff}), 0);
    EXPECT_EQ(sim::board().management_led, 3U);
    EXPECT_EQ(answer_to<SysInfo>(Command::SystemInfo).port_count, 52U);

    sim::board().digital_inputs[1].status = 7;
    EXPECT_EQ(answer_to(Command::AlarmInputCount), 2U);
    EXPECT_EQ(answer_to(Command::AlarmInputStatus, no_interface, AlarmInputRequest{.input = 2}).value, 7U);
    EXPECT_EQ(set(Command::AlarmInputInvoke, no_interface, AlarmInputRequest{1, 5}), 0);
    EXPECT_EQ(sim::board().digital_inputs[0].alarm, 5U);
    EXPECT_EQ(set(Command::AlarmInputInvoke, no_interface, AlarmInputRequest{0, 5}), -4);
    EXPECT_EQ(get(Command::AlarmInputStatus, no_interface, AlarmInputRequest{3, 0}), -4);

    // KEL hears the board layer's own refusal.
    sim::fail_call("hal_sys_enterprise_oid_set", {.status = -5});
    sim::fail_call("hal_mgmt_led_set", {.status = -6});
    sim::fail_call("hal_di_alarm_num_get", {.status = -7});
    sim::fail_call("hal_di_status_get", {.status = -8});
    sim::fail_call("hal_di_alarm_invoke", {.status = -9});
    EXPECT_EQ(set(Command::EnterpriseOid, no_interface, 77), -5);
    EXPECT_EQ(set(Command::ManagementLed, no_interface, std::array<u16, 2>{1, 0}), -6);
    EXPECT_EQ(get(Command::AlarmInputCount, no_interface, 0U), -7);
    EXPECT_EQ(get(Command::AlarmInputStatus, no_interface, AlarmInputRequest{.input = 2}), -8);
    EXPECT_EQ(set(Command::AlarmInputInvoke, no_interface, AlarmInputRequest{2, 6}), -9);
    EXPECT_EQ(sim::board().digital_inputs[1].alarm, 0U);
    EXPECT_EQ(sim::board().enterprise, 4242U);
    EXPECT_EQ(sim::board().management_led, 3U);
}

TEST_F(KernelEntries, AMemberThatLeavesLosesItsStackPort)
{
    sys_info.stack_port_ifindex[3] = ifindex_of("eth1149");
    EXPECT_EQ(del(Command::StackTopology, no_interface, std::array<u32, 2>{0, 3}), 0);
    EXPECT_EQ(sys_info.stack_port_ifindex[3], 0U);

    EXPECT_EQ(del(Command::StackTopology, no_interface, std::array<u32, 2>{0, max_module_ids}), -1);
    EXPECT_EQ(sys_info.stack_support, 1U);
}

TEST_F(KernelEntries, OnlySetNeedsTheBoardDescriptor)
{
    sim::board().has_descriptor = false;
    EXPECT_EQ(set(Command::VlanNop8000), -1);
    u32 record = 0;
    EXPECT_EQ(bcm_dax_hwapi_set(number_of(Command::VlanNop8000), no_interface, &record), -1) << "the central dispatch";
    EXPECT_EQ(answer_to(Command::VlanIdFirst), 1U);
}

TEST_F(KernelEntries, TheEntriesCanBeWithdrawn)
{
    ASSERT_TRUE(sim::hwapi_registered());
    EXPECT_EQ(dax_hwapi_destroy(), 0);
    EXPECT_FALSE(sim::hwapi_registered());
}

} // namespace
} // namespace dax::test
