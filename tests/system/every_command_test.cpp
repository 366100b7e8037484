// Every command, through every entry, to every kind of interface.
#include "bcm_dax/net/net.h"
#include "sim/kel/interface.h"
#include "tests/support/groups.h"
#include "tests/system/commands.h"

namespace dax::test {
namespace {

using namespace std::literals;

struct Target {
    const char* kind;
    const char* name; // null: no interface
};

// `kind` becomes part of a GoogleTest name, so it must be unique and made of letters, digits or
// underscores.
constexpr Target targets[] = {
    {"NoInterface", nullptr},  {"LocalPort", "eth1101"},   {"RemotePort", "eth2101"},
    {"HiGigPort", "higig1"},   {"CpuPort", "cpu0"},        {"Group", "ag1"},
    {"StackTrunk", "is1-1"},   {"VlanInterface", "vlan1"}, {"Subinterface", "eth1102.10"},
    {"ManagementPort", "ob0"}, {"Uplink", "swi_up0"},
};

// After one of these the remaining commands would find no device, or no chip.
bool is_destructive(Entry entry, Command command)
{
    // The entry matters as much as the command: deleting a PortDevice destroys, while SetUp()
    // sends the same command as a set.
    if (entry == Entry::User)
        return command == Command::SdkDetach || command == Command::GroupDestroy || command == Command::AllPortsSplit;
    return (entry == Entry::Del && command == Command::PortDevice) ||
           (entry == Entry::Set && command == Command::PortSplit);
}

// The command's answer is not looked at, since a refusal is as good as a success here; what counts
// is that nothing stays held.
void send_and_check(Entry entry, Command command, u32 ifindex)
{
    send_zeroed(entry, command, ifindex);
    expect_nothing_held();
}

// The threads get a round too, in case the command has pulled something from under them.
void send_in_a_fork(Entry entry, Command command, u32 ifindex)
{
    // A failure recorded in the child is unknown to the parent, so it comes back as exit status 1,
    // and a crash as -1. The parent's devices survive for the next command.
    EXPECT_EQ(status_of_fork([&] {
                  send_and_check(entry, command, ifindex);
                  sim::advance(1s);
                  return testing::Test::HasFailure() ? 1 : 0;
              }),
              0);
}

class EveryCommand : public Switch, public testing::WithParamInterface<std::tuple<const char*, Target>> {
protected:
    void SetUp() override
    {
        start(std::get<const char*>(GetParam()));
        ASSERT_EQ(set(Command::PortDevice, no_interface, RemoteMemberRequest{.member = 2}), 0);
        bring_up({"eth1101", "eth1102"});
        // From here on SetUp() makes targets that the tests look up by name: ag1, is1-1, vlan1,
        // eth1102.10 and, where the board has none, ob0.
        create_group(1, {"eth1102"});
        ASSERT_EQ(request_group("is1-1"), 0);
        sim::create_vlan_interface(1);
        sim::create_subinterface(device("eth1102"), 10, 10);
        if (!sim::find_device("ob0"))
            sim::create_management_port();
        log_everything();
    }
};

TEST_P(EveryCommand, LeavesNothingHeld)
{
    const char* const name = std::get<Target>(GetParam()).name;
    // The `sv` suffix makes this a comparison of text; two plain pointers would compare addresses.
    if (name && name == "higig1"sv && !sim::find_device(name))
        GTEST_SKIP() << "a board with one chip has no link between chips";
    const u32 ifindex = name ? ifindex_of(name) : no_interface;

    // All commands run on one switch, so each meets the state that the ones before it have left.
    for (const auto& [entry, entry_name] : entries) {
        for (const Command command : distinct_commands()) {
            SCOPED_TRACE(sim::format("%s %#x", entry_name, number_of(command)));
            if (is_destructive(entry, command))
                send_in_a_fork(entry, command, ifindex);
            else
                send_and_check(entry, command, ifindex);
            // Stopping here keeps the blame right: the trace names the entry and number of the
            // command just sent.
            ASSERT_FALSE(HasFailure());
            ASSERT_TRUE(!name || sim::find_device(ifindex)) << "the command has destroyed its device";
            sim::take_console();
        }
    }
    sim::advance(2s);
}

// Four boards times eleven targets give 44 tests, each with a freshly started switch.
INSTANTIATE_TEST_SUITE_P(Boards, EveryCommand,
                         testing::Combine(testing::Values(family1_board, family2_board, family3_board, family4_board),
                                          testing::ValuesIn(targets)),
                         [](const auto& row) {
                             return std::get<const char*>(row.param) + "_"s + std::get<Target>(row.param).kind;
                         });

} // namespace
} // namespace dax::test
