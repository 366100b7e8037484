/*
 * Tests how the net devices of switch ports come and go: what start-up creates on different
 * boards, how commands add and delete a stack member's ports, and how lookups by unit, module or
 * name count their references. The Devices tests work on a two-chip switch, while tests on the
 * plain Switch fixture pick a board themselves. Remote ports come from join() or from setting a
 * single PortDevice, and remove_remote_ports() takes them away again. Several tests compare the
 * number of live devices before and after a step, because a refused or failed creation must leave
 * nothing behind.
 */
#include "bcm_dax/core/core.h"
#include "bcm_dax/net/net.h"
#include "sim/kel/interface.h"
#include "sim/kernel/files.h"
#include "tests/support/fixture.h"

namespace dax::test {
namespace {

// The low bytes are chosen so that port arithmetic carries: 0xf0 + 3 + 47 = 0x122 leaves 0x22 and
// overflows the 0xff above it, which turns 10:ff:f0 into 11:00:22.
constexpr MacAddress member_mac = {0x02, 0x00, 0x5e, 0x10, 0xff, 0xf0};

MacAddress address_of(std::string_view name)
{
    return load_mac(device(name).dev_addr);
}

// No interface is named here; the request itself says which member joins and what its system MAC
// is. Returns the status of the command.
int join(u32 member)
{
    return set(Command::PortDevice, no_interface, RemoteMemberRequest{.member = member, .system_mac = member_mac});
}

// Collects indexes rather than device references, so the caller can delete devices without
// changing the list it is walking.
std::vector<u32> remote_ports()
{
    std::vector<u32> found;
    for (const net_device& dev : all_devices()) {
        if (is_remote_port(dev))
            found.push_back(dev.ifindex);
    }
    return found;
}

void remove_remote_ports()
{
    for (const u32 ifindex : remote_ports())
        EXPECT_EQ(del(Command::PortDevice, ifindex), 0);
}

using Devices = TwoChipSwitch;

// Module ids follow the chip: member 1 has module 1 on unit 0 and module 11 on unit 1. Front-panel
// and CPU devices are expected to hold one reference at rest, the higig devices none.
TEST_F(Devices, EachKindHasItsIdentity)
{
    const struct {
        const char* name;
        const char* long_name;
        u32 ifflags;
        u32 modid;
        size_t references;
    } cases[] = {
        {"eth1101", "gigaethernet1/1/1", 0x449, 1, 1},
        {"eth1148", "gigaethernet1/1/48", 0x449, 11, 1},
        {"eth1152", "tengigabitethernet1/1/52", 0x449, 1, 1},
        {"higig1", "higig1", 0x18, 1, 0},
        {"higig4", "higig4", 0x18, 11, 0},
        {"cpu0", "cpu0", 0x28, 1, 1},
        {"cpu1", "cpu1", 0x28, 11, 1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const net_device& dev = device(row.name);
        const dev_priv_t& port = record_of(row.name);
        EXPECT_STREQ(port.long_name.data(), row.long_name);
        EXPECT_EQ(dev.ifflags, row.ifflags);
        EXPECT_EQ(port.swi_modid, row.modid);
        EXPECT_EQ(address_of(row.name), sys_info.system_mac);
        EXPECT_EQ(sim::device_references(&dev), row.references);
        // The reference from this lookup is a temporary that ends with the statement, so it does
        // not disturb the counts checked for later rows.
        EXPECT_EQ(device_by_unit_port(port.swi_unit, port.swi_port).get(), &dev);
    }
    // Port addresses start 3 above the system MAC, and port 48 is 47 further on. The device
    // address checked above stays the plain system MAC.
    EXPECT_EQ(record_of("eth1148").port_mac, mac_plus(sys_info.system_mac, 3 + 47));
    EXPECT_EQ(sys_info.cpu_ifindex, ifindex_of("cpu1"));
    EXPECT_EQ(sys_info.last_port_number, 52U);
    EXPECT_EQ(device("swi_up0").mtu, 9600U);
}

class EveryBoard : public Switch, public testing::WithParamInterface<std::string> {};

TEST_P(EveryBoard, HasADeviceForEachPortOnItsPanel)
{
    start(GetParam());
    for (const sim::PanelPort& wired : sim::board().model.ports) {
        // Slot 1, port 5 becomes eth1105: member 1, one digit for the slot, two for the port.
        const std::string name = sim::format("eth1%u%02u", wired.slot, wired.number);
        SCOPED_TRACE(name);
        const dev_priv_t& port = record_of(name);
        EXPECT_EQ(port.swi_unit, wired.unit);
        EXPECT_EQ(port.swi_port, wired.chip_port);
        EXPECT_EQ(port.max_speed, wired.speed);
        EXPECT_EQ(port.combo, wired.connector == sim::Connector::Combo);
        // A combo port has a fibre side too, so only a pure copper connector lacks the SFP mark.
        EXPECT_EQ(port.if_media[media_fibre].IF_IS_SFP, wired.connector != sim::Connector::Copper);
        // Ports in other slots get a device and count in port_count, but start inactive.
        EXPECT_EQ(port.active, wired.slot == 1);
        EXPECT_FALSE(netif_carrier_ok(&device(name)));
    }
    EXPECT_EQ(sys_info.port_count, sim::board().model.ports.size());
}

// The board name becomes the test name, so it has to be unique and made of characters that
// GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Boards, EveryBoard, testing::ValuesIn(board_names()),
                         [](const auto& board) { return board.param; });

// The member has to join first, since the table looks at ports of member 2. Current features must
// equal the full set, as nothing has narrowed them yet.
TEST_F(Switch, AbilitiesFollowMediumSpeedAndSlot)
{
    start("hazel_g");
    ASSERT_EQ(join(2), 0);
    const struct {
        const char* name;
        u32 features;
        MauType mau;
    } cases[] = {
        {"eth2101", 0x632, MauType::None},          {"eth2103", 0x822, MauType::None},
        {"eth2301", 0x432, MauType::None},          {"eth2501", 0x232, MauType::None},
        {"eth2401", 0x3f2, MauType::Base1000TFull},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const if_media_t& medium = current_medium(record_of(row.name));
        EXPECT_EQ(medium.IF_FEATURE, row.features);
        EXPECT_EQ(medium.IF_CUR_FEATURE, row.features);
        EXPECT_EQ(medium.mau, row.mau);
    }
    EXPECT_STREQ(record_of("eth1103").long_name.data(), "fortygigabitethernet1/1/3");
    EXPECT_EQ(record_of("eth1103").split_mode, SplitMode::Whole);
    // Addresses run on by one within a slot, and the first ports of slots 1 and 3 must not share
    // one.
    EXPECT_EQ(record_of("eth1302").port_mac, mac_plus(record_of("eth1301").port_mac, 1));
    EXPECT_NE(record_of("eth1301").port_mac, record_of("eth1101").port_mac);
}

// Both media are filled in at creation, but only the fibre side, the current one, waits to be
// applied; copper is marked as link down.
TEST_F(Switch, AComboPortStartsOnFibreWithBothMediaDescribed)
{
    start("alder_gf_4c");
    ASSERT_EQ(join(2), 0);
    const dev_priv_t& port = record_of("eth2121");
    EXPECT_EQ(port.media, media_fibre);
    EXPECT_EQ(port.mau_num, 2U);
    EXPECT_EQ(port.combo_medium, ComboMedium::Auto);
    EXPECT_EQ(port.if_media[media_fibre].IF_FEATURE, 0x332U);
    EXPECT_EQ(port.if_media[media_fibre].IF_APPLY_PENDING, 1U);
    EXPECT_EQ(port.if_media[media_copper].IF_FEATURE, 0x3f2U);
    EXPECT_EQ(port.if_media[media_copper].IF_LINK_DOWN, 1U);
    EXPECT_EQ(port.if_media[media_copper].IF_APPLY_PENDING, 0U);
}

TEST_F(Switch, NamesAndModuleIdsFollowTheStackMemberNumber)
{
    // The file must exist before start(), because the member number goes into names, module ids
    // and interface indexes as the devices are made. Unit 3 puts port 48 in module 10 + 3 = 13.
    sim::write_file("/config/config.dax", "unit=3\nstk_mode=true\n");
    start(family1_board);
    EXPECT_EQ(record_of("eth3148").swi_modid, 13U);
    EXPECT_TRUE(is_local_port(device("eth3148")));
    EXPECT_EQ(kel_ifindex_member(ifindex_of("cpu0")), 3U);
}

TEST_F(Switch, AHigigPortThatCannotBeRegisteredEndsTheCreationOfDevices)
{
    // Lets 1 + 52 + 1 = 54 registrations succeed and fails the 55th, which falls on a higig port.
    sim::fail_call("register_netdevice", {.skip = 1 + 52 + 1, .times = 1});
    sim::load_module(family1_board);
    EXPECT_THAT(sim::take_console(), HasSubstr("higig port[2]Cannot register net device, aborting.\n"));
    // The devices registered before the failure stay; ob0 is left out of the sum where it exists.
    EXPECT_EQ(sim::live_devices() - (sim::find_device("ob0") != nullptr), 1U + 52 + 1);
    EXPECT_FALSE(device_by_unit_port(0, 0));
}

TEST_F(Devices, AMemberJoinsAndLeavesAgainAndAgain)
{
    const Baseline baseline;
    const size_t devices = sim::live_devices();
    // Each round joins twice, and the second join must add nothing to the 52 ports. Repeating the
    // round shows that leaving gives back everything that joining took.
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(join(2), 0);
        ASSERT_EQ(join(2), 0);
        EXPECT_EQ(remote_ports().size(), 52U);
        EXPECT_EQ(device("eth2148").ifflags, 0x249U);
        EXPECT_EQ(address_of("eth2148"), (MacAddress{0x02, 0x00, 0x5e, 0x10, 0xff, 0xf3}));
        EXPECT_EQ(record_of("eth2148").port_mac, (MacAddress{0x02, 0x00, 0x5e, 0x11, 0x00, 0x22}));
        // Member 2 has the same layout as the local switch, so eth1148's chip port also finds
        // eth2148, in module 10 + 2 = 12.
        const int port = chip_port("eth1148").port;
        EXPECT_EQ(device_by_mod_port(12, port).get(), &device("eth2148"));
        // Remote ports do not count in the local port total.
        EXPECT_EQ(sys_info.port_count, 52U);

        remove_remote_ports();
        EXPECT_FALSE(device_by_mod_port(12, port));
        EXPECT_EQ(sim::live_devices(), devices);
        baseline.expect_restored();
    }
}

TEST_F(Devices, APortThatCannotBeMadeLeavesNothing)
{
    const u32 ifindex = sim::port_ifindex(2, 1, 5);
    sweep([&] { return set(Command::PortDevice, ifindex); }, remove_remote_ports);

    // The error of the failed registration must reach the caller unchanged, and the next attempt
    // must succeed, so no half-made port may block it.
    sim::fail_call("register_netdevice", {.status = error_no_memory, .times = 1});
    EXPECT_EQ(set(Command::PortDevice, ifindex), error_no_memory);
    ASSERT_EQ(set(Command::PortDevice, ifindex), 0);
    // No join has given this member a system MAC, so the port takes the local base address.
    EXPECT_EQ(address_of("eth2105"), sys_info.port_base_mac);
    const size_t devices = sim::live_devices();
    EXPECT_EQ(set(Command::PortDevice, ifindex), 0) << "made already";
    EXPECT_EQ(sim::live_devices(), devices);
}

// The indexes step just outside the limits: slots 0 and 9, ports 0 and 53 of 52, members 10 and
// 11. By the module numbering, member 11's port 1 would fall in module 11, which belongs to member
// 1.
TEST_F(Devices, PortsThatCannotExistAreRefused)
{
    const size_t devices = sim::live_devices();
    for (const u32 ifindex :
         {sim::port_ifindex(2, 0, 1), sim::port_ifindex(2, 9, 1), sim::port_ifindex(2, 1, 0),
          sim::port_ifindex(2, 1, 53), sim::port_ifindex(10, 1, 48), sim::port_ifindex(11, 1, 1), 0x7654321U})
        EXPECT_EQ(set(Command::PortDevice, ifindex), -1) << std::hex << ifindex;
    // A join with an impossible member number reports success, yet must create no device.
    EXPECT_EQ(join(0), 0);
    EXPECT_EQ(join(0xffffffff), 0);
    EXPECT_EQ(sim::live_devices(), devices);
}

TEST_F(Devices, ALocalPortCanBeDestroyedAndMadeAgain)
{
    const u32 ifindex = ifindex_of("eth1107");
    // Asks through the command each time, so the count is the one a caller of SystemInfo gets.
    const auto reported_ports = [] { return answer_to<SysInfo>(Command::SystemInfo).port_count; };
    ASSERT_EQ(del(Command::PortDevice, ifindex), 0);
    EXPECT_EQ(sim::find_device("eth1107"), nullptr);
    EXPECT_EQ(reported_ports(), 51U);

    ASSERT_EQ(set(Command::PortDevice, ifindex), 0);
    EXPECT_EQ(ifindex_of("eth1107"), ifindex);
    EXPECT_EQ(reported_ports(), 52U);

    // Deleting a higig port is answered with success but leaves the device in place.
    EXPECT_EQ(del(Command::PortDevice, "higig1"), 0);
    EXPECT_NE(sim::find_device("higig1"), nullptr);
}

// From port 41 on, each port takes four rows: port 41 has rows 41 to 44 and port 42 has 45 to 48.
// Lane 2 of port 41 is therefore row 42, and the whole port 42 uses the last of its four, row 48.
TEST_F(Devices, SplittablePortsHaveFourRowsEach)
{
    dax_get()->split_slot = 1;
    dax_get()->split_port = 41;
    const u32 whole = sim::port_ifindex(2, 1, 42);
    const u32 lane = sim::port_ifindex(2, 1, 41, 2);
    ASSERT_EQ(set(Command::PortDevice, whole), 0);
    ASSERT_EQ(set(Command::PortDevice, lane), 0);
    EXPECT_EQ(priv_of(*sim::find_device(whole))->swi_port, chip_port("eth1148").port);
    EXPECT_EQ(priv_of(*sim::find_device(lane))->swi_port, chip_port("eth1142").port);
}

// A QSFP card lays its port table out by lanes; another card in the range keeps a row per port.
TEST_F(Switch, InTheSplitRangeACardOtherThanAQsfpCardKeepsARowPerPort)
{
    start("hazel_g");
    dax_get()->split_slot = 2;
    dax_get()->split_port = 1;
    // Lane 2 is one row after port 1, while port 1 of slot 3 keeps its own row instead of the
    // fourth of a group.
    const u32 lane = sim::port_ifindex(2, 2, 1, 2);
    const u32 whole = sim::port_ifindex(2, 3, 1);
    ASSERT_EQ(set(Command::PortDevice, lane), 0);
    ASSERT_EQ(set(Command::PortDevice, whole), 0);
    EXPECT_EQ(priv_of(*sim::find_device(lane))->swi_port, chip_port("eth1202").port);
    EXPECT_EQ(priv_of(*sim::find_device(whole))->swi_port, chip_port("eth1301").port);
}

TEST_F(Devices, LookupsOutsideTheTableAreReported)
{
    log_everything();
    EXPECT_FALSE(device_by_mod_port(20, 2));
    EXPECT_THAT(sim::take_console(), HasSubstr("invalid module:20, port:2"));
    EXPECT_FALSE(device_by_unit_port(0, 30));
    EXPECT_FALSE(device_by_unit_port(0, -1));
    // A port outside the table is an error, but a valid place without a device (module 5) is not.
    EXPECT_EQ(dev_release_by_mod_port(1, 30), -1);
    EXPECT_EQ(dev_release_by_mod_port(5, 2), 0);

    // A higig device has no reference to give back, so its count must stay at 0 and not wrap below
    // it.
    EXPECT_EQ(dev_release_by_mod_port(1, record_of("higig1").swi_port), 0);
    EXPECT_EQ(sim::device_references(&device("higig1")), 0U);
}

TEST_F(Devices, AMissingDeviceIsComplainedOfUnderTheCallersName)
{
    // Throws away what start-up printed, because the comparisons below are exact.
    sim::take_console();
    EXPECT_FALSE(device_or_complaint(0x7777, Complaint::Exclaimed, "first_handler"));
    EXPECT_EQ(sim::take_console(), "<6>first_handler, net dev is NULL!\n");
    EXPECT_FALSE(device_or_complaint(0x7777, Complaint::Plain, "second_handler"));
    EXPECT_EQ(sim::take_console(), "<6>second_handler, net dev is NULL\n");

    // The reference is booked under the caller's name for as long as the DeviceRef lives.
    const DeviceRef found = device_or_complaint(device("eth1101").ifindex, Complaint::Plain, "third_handler");
    EXPECT_EQ(found.get(), &device("eth1101"));
    EXPECT_THAT(sim::leaked_device_references(), ElementsAre("eth1101 held by third_handler"));
    EXPECT_EQ(sim::take_console(), "");
}

// The unit lookup books its reference under its own internal name. Resetting it must strike out
// that entry and not the older one on the same device.
TEST_F(Devices, GivingBackARegistryReferenceLeavesOtherHoldersOnTheBooks)
{
    const DeviceRef held = device_by_name("eth1101", "earlier");
    DeviceRef found = device_by_unit_port(0, record_of("eth1101").swi_port);
    EXPECT_THAT(sim::leaked_device_references(),
                testing::UnorderedElementsAre("eth1101 held by earlier", "eth1101 held by _dev_get_by_mod_port"));
    found.reset();
    EXPECT_THAT(sim::leaked_device_references(), ElementsAre("eth1101 held by earlier"));
}

// The port counts for its own unit only, and needs both the stack kind and the up flag; otherwise
// the answer is 0.
TEST_F(Devices, TheStackingPanelPortMustBeUp)
{
    EXPECT_EQ(get_stk_panel_port_by_unit(1), 0U);
    net_device& uplink = device("eth1150");
    uplink.ifflags |= IFF_KIND_STACK;
    EXPECT_EQ(get_stk_panel_port_by_unit(1), uplink.ifindex);
    EXPECT_EQ(get_stk_panel_port_by_unit(0), 0U);
    uplink.flags &= ~netdev_flag_up;
    EXPECT_EQ(get_stk_panel_port_by_unit(1), 0U);
}

} // namespace
} // namespace dax::test
