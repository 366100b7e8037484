// The one fixture, and the ways in which a test plays KEL and the wire.
#pragma once

#include "common/bit_list.h"
#include "common/commands.h"
#include "common/dev_priv.h"
#include "sim/base/console.h"
#include "sim/base/faults.h"
#include "sim/kel/board.h"
#include "sim/kel/box.h"
#include "sim/kel/events.h"
#include "sim/kel/panel.h"
#include "sim/kernel/network.h"
#include "sim/kernel/scheduler.h"
#include "sim/sdk/port.h"
#include "tests/support/frames.h"
#include "tests/support/sweep.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace dax::test {

using namespace std::chrono_literals;
using sim::Outcome;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// A board of each chip family.
inline constexpr const char* family1_board = "ebony_g_4c";
inline constexpr const char* family2_board = "hazel_g";
inline constexpr const char* family3_board = "alder_gf_4c";
inline constexpr const char* family4_board = "birch_g_4c";
// Every simulated board, for tests that run on each: testing::ValuesIn(board_names()).
std::vector<std::string> board_names();

// Checks after the test that no device reference, lock, socket buffer or open file was left. The
// module is not loaded: a test of start-up, or on another board, calls `start` when it is ready.
class Switch : public testing::Test {
protected:
    // Starts the box as KEL does, and forgets the console text and the events of the start-up.
    static void start(std::string_view board);

    void TearDown() override;
};

// A test for each board that it is instantiated with, by name.
class OnBoard : public Switch, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override { start(GetParam()); }
};

// 24 copper ports and four 10G cages on one chip of family 4, whose CPU port has 8 queues.
class OneChipSwitch : public Switch {
protected:
    void SetUp() override { start(family4_board); }
};

// eth1101 to eth1124 on unit 0, eth1125 to eth1148 on unit 1; family 1, with 48 CPU queues.
class TwoChipSwitch : public Switch {
protected:
    void SetUp() override { start(family1_board); }
};

void expect_nothing_held();

// Stops the test if there is no device of this name.
net_device& device(std::string_view name);
u32 ifindex_of(std::string_view name);
dev_priv_t& record_of(std::string_view name);
const sim::PanelPort& panel_port(std::string_view name);
sim::ChipPort chip_port(std::string_view name);
// What the chip holds for a port: its setup, and the value of one of its port controls.
const sim::PortSetup& chip_setup(std::string_view port);
int port_control(std::string_view port, int control);

// The interface that a command concerns: a device's name, or an index.
struct Interface {
    Interface(u32 index) : ifindex(index) {}
    Interface(const char* name) : ifindex(ifindex_of(name)) {}
    Interface(const std::string& name) : ifindex(ifindex_of(name)) {}
    Interface(const net_device& dev) : ifindex(dev.ifindex) {}

    u32 ifindex;
};

inline constexpr u32 no_interface = 0;

enum class Entry { Set, Get, Del, User };

// Sends a command and lets what it has queued run, without advancing the clock.
int send_command(Entry entry, Command command, Interface interface, std::span<u8> record);

// A record is any plain structure or word. One that the test may write to gets the handler's answer;
// any other is sent as a copy.
template<Entry Which>
struct CommandSender {
    template<typename Record = u32>
    int operator()(Command command, Interface interface = no_interface, Record&& record = {}) const
    {
        using Plain = std::remove_reference_t<Record>;
        static_assert(std::is_trivially_copyable_v<Plain> && !std::is_pointer_v<Plain>);
        if constexpr (std::is_const_v<Plain>)
            return (*this)(command, interface, std::remove_const_t<Plain>(record));
        else
            return send_command(Which, command, interface, {reinterpret_cast<u8*>(&record), sizeof(record)});
    }
};

inline constexpr CommandSender<Entry::Set> set;
inline constexpr CommandSender<Entry::Get> get;
inline constexpr CommandSender<Entry::Del> del;
inline constexpr CommandSender<Entry::User> user_ioctl;

// The answer to a get command that must succeed.
template<typename Record = u32>
Record answer_to(Command command, Interface interface = no_interface, Record record = {})
{
    EXPECT_EQ(get(command, interface, record), 0) << "get 0x" << std::hex << number_of(command);
    return record;
}

// Sweeps the set of a record, which the delete of that record undoes. A record that the test may write to gets the
// set's answer before the delete is sent.
template<typename Record>
void sweep_set_and_delete(Command command, Interface interface, Record& record, const Leftovers& allowed = {})
{
    sweep([&] { return set(command, interface, record); }, [&] { del(command, interface, record); }, allowed);
}

VlanList vlan_list(std::initializer_list<u32> vlans);
VlanList vlan_range(u32 first, u32 last);

// Plugs a cable into each port, and a module into an empty cage, and takes the port out of shutdown. Then lets the
// seconds pass that the carriers need (none on an interrupting copper PHY), and forgets the events so far.
void bring_up(std::initializer_list<std::string_view> ports);

// A frame arrives on a port, and the driver handles what reaches the CPU.
Outcome receive(std::string_view port, const Frame& frame);

// The kernel transmits a frame; the result tells where it and its copies left.
Outcome transmit(std::string_view device_name, const Frame& frame, const pkt_info_t& annotation = {});

Outcome dropped();
Outcome trapped_on(int queue);
Outcome forwarded_to(std::initializer_list<std::string> ports);
Outcome trapped_and_forwarded(int queue, std::initializer_list<std::string> ports);

// Switches every log module on at the debug level.
void log_everything();

} // namespace dax::test
