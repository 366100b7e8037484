#include "bcm_dax/core/core.h"
#include "common/device.h"
#include "sim/kel/hwapi.h"
#include "sim/kel/interface.h"
#include "sim/kernel/user_memory.h"
#include "tests/support/fixture.h"

namespace dax::test {
namespace {

class UserEntry : public TwoChipSwitch {
protected:
    // Asks for the system information, with a header that the test is free to spoil.
    static int ask(u32 record_address, s32 length, s32 ifindex = 0,
                   sim::AddressSpace header_space = sim::AddressSpace::User)
    {
        kel_hwapi_header header = {.ifindex = ifindex,
                                   .command = number_of(Command::SystemInfo),
                                   .record_address = record_address,
                                   .record_length = length};
        const sim::Mapping mapping(&header, sizeof(header), header_space);
        return sim::hwapi_ioctl_at(mapping.address());
    }

    static int request_buffers() { return sim::live_blocks()["KEL_Malloc 416"]; }

    void TearDown() override
    {
        EXPECT_EQ(request_buffers(), m_rule_records);
        TwoChipSwitch::TearDown();
    }

    int m_rule_records = 0; // they have the same tag as the buffers

    std::vector<u8> m_record = std::vector<u8>(2000, 0xee);
    sim::Mapping m_mapping{m_record};
};

TEST_F(UserEntry, ExactlyTheUsersLengthComesBack)
{
    std::vector<u8> answer(1024, 0xee);
    std::memcpy(answer.data(), &sys_info, sizeof(sys_info));
    for (const s32 length : {0, 1, 20, 936, 1024}) {
        std::vector<u8> expected(m_record.size(), 0xee);
        std::copy_n(answer.begin(), length, expected.begin());
        EXPECT_EQ(ask(m_mapping.address(), length, -5), 0);
        EXPECT_EQ(m_record, expected) << "length " << length;
    }
    EXPECT_EQ(ask(sim::unmapped_user_address, 0), 0);
}

TEST_F(UserEntry, BadLengthsAndAddressesAreFaults)
{
    EXPECT_EQ(ask(m_mapping.address(), 1025), error_fault);
    EXPECT_EQ(sim::take_console(), "<6>hwapi_ioctl_handler:struct is too long!len:1025\n");
    EXPECT_EQ(ask(m_mapping.address(), -1), error_fault);
    EXPECT_EQ(ask(m_mapping.address() + 1990, 20), error_fault);
    EXPECT_EQ(sim::hwapi_ioctl_at(sim::unmapped_user_address), error_fault);

    sim::fail_call("KEL_Malloc", {.times = 1});
    EXPECT_EQ(ask(m_mapping.address(), 4), error_fault);
    EXPECT_EQ(sim::take_console(), "<6>malloc error!\r\n");
    EXPECT_THAT(m_record, testing::Each(0xee));
}

TEST_F(UserEntry, AFailedCopyBackTurnsSuccessIntoAFault)
{
    const auto port = static_cast<s32>(ifindex_of("eth1101"));
    const sim::Mapping read_only(m_record, sim::AddressSpace::UserReadOnly);
    EXPECT_EQ(ask(read_only.address(), 936, port), error_fault);

    EXPECT_EQ(ask(m_mapping.address(), 936, port, sim::AddressSpace::UserReadOnly), error_fault);
    EXPECT_EQ(std::memcmp(m_record.data(), &sys_info, sizeof(sys_info)), 0);
}

TEST_F(UserEntry, AnIndexWithoutADeviceIsRefusedAndNothingComesBack)
{
    EXPECT_EQ(ask(m_mapping.address(), 936, 0x7654321), -1);
    EXPECT_THAT(m_record, testing::Each(0xee));
}

TEST_F(UserEntry, RequestsAreRoutedByModule)
{
    const struct {
        u32 command;
        int status;
        const char* message;
    } cases[] = {
        {0x2d15, 0, ""},
        {0xd702, 0, ""},
        {0xfe00, -1, "<6>dax_misc_ioctl:Unknown HWAPI CMD: 0xfe00 \n"},
        {0x14303, -1, "<6>dax_mcast_ioctl:Unknown HWAPI CMD: 0x14303 \n"},
        {0x8012, 0, ""},
        {0xc500, -1, "<6>dax_vlan_ioctl:Unknown HWAPI CMD: 0xc500 \n"},
        {0x8303, 0, ""},
        {0x830a, -1, ""},
        {0xb2ff, -1, "<6>dax_port_ioctl:Unknown HWAPI CMD: 0xb2ff \n"},
        {0x8206, 0, ""},
        {0x8205, -1, "<6>dax_mac_ioctl:Unknown HWAPI CMD: 0x8205 \n"},
        {0x9c0b, -1, "<6>dax_dai_ioctl:Unknown HWAPI CMD: 0x9c0b \n"},
        {0x12f0a, 0, ""},
        {0xc701, 0, ""},
        {0xc800, 0, ""},
        {0xba02, 0, "<6>hwapi_ioctl_handler:Unknown HWAPI MOD: 0xba \n"},
        {0xdd01, 0, "<6>hwapi_ioctl_handler:Unknown HWAPI MOD: 0xdd \n"},
        {0x80002d00, 0, "<6>hwapi_ioctl_handler:Unknown HWAPI MOD: 0xff80002d \n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(sim::format("command 0x%x", row.command));
        EXPECT_EQ(user_ioctl(Command{row.command}, "eth1101"), row.status);
        EXPECT_EQ(sim::take_console(), row.message);
    }

    EXPECT_EQ(user_ioctl(Command::VlanNop8012), -1);
    EXPECT_EQ(sim::take_console(), "<6>dax_vlan_ioctl, net dev is NULL, cmd=0x8012\n");
    // Loop detection's answer is 0, whatever became of its rule.
    sim::record_calls();
    sim::fail_call("bcm_field_entry_install", {.times = 1});
    EXPECT_EQ(user_ioctl(Command::LoopDetectToCpu, "eth1101", 1U), 0);
    EXPECT_THAT(sim::recorded_calls("bcm_field_entry_install"), Not(IsEmpty()));
    sim::clear_faults();
    sim::take_console();

    // Every module reaches its dispatcher, which knows none of these operations; the interface dispatcher and ACL and
    // QoS let them pass without a word.
    const struct {
        const char* dispatcher;
        std::vector<u32> modules;
    } routes[] = {
        {"dax_misc_ioctl",
         {0x2d, 0x86, 0xa6, 0xac, 0xad, 0xae, 0xaf, 0xb0, 0xb3, 0xbc, 0xc1, 0xcf, 0xd7, 0xe0, 0xe5, 0xfe, 0x101}},
        {"dax_mcast_ioctl", {0x35, 0x96, 0xc0, 0x100, 0x118, 0x143}},
        {"dax_vlan_ioctl", {0x80, 0xc4, 0xc5}},
        {"dax_port_ioctl", {0x81, 0x83, 0xb2}},
        {"dax_mac_ioctl", {0x82}},
        {"dax_dai_ioctl", {0x9c}},
        {nullptr, {0x12f, 0xc7, 0xc8}},
    };
    for (const auto& [dispatcher, modules] : routes) {
        for (const u32 module : modules) {
            const u32 command = module << 8 | 0xff;
            SCOPED_TRACE(sim::format("command 0x%x", command));
            EXPECT_EQ(user_ioctl(Command{command}, "eth1101"), dispatcher ? -1 : 0);
            EXPECT_EQ(sim::take_console(),
                      dispatcher ? sim::format("<6>%s:Unknown HWAPI CMD: 0x%x \n", dispatcher, command) : "");
        }
    }
}

TEST_F(UserEntry, ThePortNoticeSkipsDevicesWithoutARecord)
{
    const net_device& vlan_interface = sim::create_vlan_interface(10);
    log_everything();
    EXPECT_EQ(user_ioctl(Command::PortNop8113, "eth1101"), 0);
    EXPECT_THAT(sim::take_console(), HasSubstr("net dev: gigaethernet1/1/1\r\n "));
    EXPECT_EQ(user_ioctl(Command::PortNop8113, vlan_interface), 0);
    EXPECT_EQ(sim::take_console(), "");
}

TEST_F(UserEntry, DetachingTheSdkShutsTheSwitchDown)
{
    sim::record_calls();
    sim::advance(2s);
    ASSERT_THAT(sim::recorded_calls(), Not(IsEmpty())) << "the port timer polls the chips";
    EXPECT_EQ(user_ioctl(Command::SdkDetach), 0);
    EXPECT_EQ(bcm_sdk_detached(), 1U);
    EXPECT_TRUE(sim::board().switch_shut_down);

    // The port timer stops with the chips: nothing asks them or the board for anything any more.
    sim::record_calls();
    sim::advance(3s);
    EXPECT_THAT(sim::recorded_calls(), IsEmpty());
}

// The sanitizers and the fixture are the judges here.
TEST_F(UserEntry, EveryCommandCopesWithAnEmptyOrSenselessRecordOnAnyInterface)
{
    const u32 interfaces[] = {no_interface, ifindex_of("eth1101"), ifindex_of("cpu0"), ifindex_of("swi_up0"),
                              sim::create_vlan_interface(10).ifindex};
    log_everything();
    for (const auto& [name, command] : command_names) {
        if (command == Command::SdkDetach)
            continue;
        SCOPED_TRACE(name);
        for (const u32 ifindex : interfaces) {
            for (const size_t length : {0, 1024}) {
                std::vector<u8> record(length, 0xff);
                EXPECT_NE(send_command(Entry::User, command, ifindex, record), error_fault);
            }
        }
        expect_nothing_held();
        sim::take_console();
    }
    m_rule_records = 4; // each device's record of ARP counting stays for good
}

} // namespace
} // namespace dax::test
