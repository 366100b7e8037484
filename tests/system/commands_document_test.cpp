// docs/commands.md against the list of commands and the dispatch.
#include "bcm_dax/acl/acl.h"
#include "bcm_dax/core/core.h"
#include "bcm_dax/diag/diag.h"
#include "bcm_dax/hwapi/rows.h"
#include "bcm_dax/mac/mac.h"
#include "bcm_dax/mcast/mcast.h"
#include "bcm_dax/net/net.h"
#include "bcm_dax/oam/oam.h"
#include "bcm_dax/port/port.h"
#include "bcm_dax/protocol/protocol.h"
#include "bcm_dax/qos/qos.h"
#include "bcm_dax/route/route.h"
#include "bcm_dax/trunk/trunk.h"
#include "bcm_dax/vlan/vlan.h"
#include "sim/kel/interface.h"
#include "tests/system/commands.h"

#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

namespace dax::test {
namespace {

struct DocumentedCommand {
    Command command;
    std::string name;
    std::string entries;
    std::string record;
};

// The lines of the form "| 0x8001 | `Vlans` | set, del | `VlanList` | - |".
std::vector<DocumentedCommand> documented_commands()
{
    std::vector<DocumentedCommand> rows;
    std::ifstream document(COMMANDS_DOCUMENT);
    for (std::string line; std::getline(document, line);) {
        if (!line.starts_with("| 0x"))
            continue;
        std::istringstream cells(line.substr(1));
        std::string number, name, listed, record;
        for (std::string* cell : {&number, &name, &listed, &record})
            std::getline(cells, *cell, '|');
        std::erase_if(name, [](char c) { return c == ' ' || c == '`'; });
        rows.push_back({Command{static_cast<u32>(std::stoul(number, nullptr, 16))}, name, listed, record});
    }
    return rows;
}

// Every type that the Record column names; the build fails on a name that is not a type.
const std::map<std::string, size_t> record_sizes = {
#define RECORD_TYPE(...) {#__VA_ARGS__, sizeof(__VA_ARGS__)},
#include "documented_records.inc"
#undef RECORD_TYPE
};

// A cell such as "`RouteInfo` (set, del), `RouteDestRecord` (get)": the types that an entry hands over, one after the
// other (as in "`RouteDestRecord` + `RouteDestEntry`"), or none.
std::vector<std::string> record_for(const std::string& cell, std::string_view entry)
{
    static const std::regex part("(`[^`]+`(?: \\+ `[^`]+`)*)(?: \\(([a-z, ]+)\\))?");
    static const std::regex type("`([^`]+)`");
    for (auto match = std::sregex_iterator(cell.begin(), cell.end(), part); match != std::sregex_iterator(); ++match) {
        if ((*match)[2].matched && (*match)[2].str().find(entry) == std::string::npos)
            continue;
        const std::string types = (*match)[1].str();
        std::vector<std::string> names;
        for (auto name = std::sregex_iterator(types.begin(), types.end(), type); name != std::sregex_iterator(); ++name)
            names.push_back((*name)[1].str());
        return names;
    }
    return {};
}

// To user space, these modules answer an unknown command with 0 and no message.
bool is_silent_module(Command command)
{
    const s32 module = module_of(command);
    return module == module_of(Command::Acl) || module == module_of(Command::QosTrust) ||
           module == module_of(Command::UserShutdown);
}

bool is_served(Entry entry, Command command)
{
    const bool silent = entry == Entry::User && is_silent_module(command);
    sim::take_console();
    const int status = send_zeroed(entry, command, silent ? no_interface : ifindex_of("ob0"));
    const std::string console = sim::take_console();
    if (silent)
        return status != 0 || !console.empty();
    return console.find("Unknown HWAPI") == std::string::npos;
}

TEST(CommandsDocument, HasEveryNameWithItsNumber)
{
    std::multimap<std::string, u32> documented, defined;
    for (const DocumentedCommand& row : documented_commands())
        documented.emplace(row.name, number_of(row.command));
    for (const CommandName& entry : command_names)
        defined.emplace(entry.name, number_of(entry.command));
    EXPECT_THAT(documented, testing::ContainerEq(defined));
}

TEST_F(Switch, TheCommandsDocumentListsTheEntriesThatServeACommand)
{
    start(family2_board);
    if (!sim::find_device("ob0"))
        sim::create_management_port();
    log_everything();

    std::map<Command, std::string> listed;
    for (const DocumentedCommand& row : documented_commands())
        listed[row.command] += row.entries;
    const auto check = [&](Command command) {
        for (const auto& [entry, name] : entries) {
            EXPECT_EQ(is_served(entry, command), listed[command].find(name) != std::string::npos)
                << name << " 0x" << std::hex << number_of(command);
        }
    };
    for (const Command command : distinct_commands()) {
        if (command != Command::SdkDetach)
            check(command);
    }
    check(Command::SdkDetach);
}

// A kernel record has no length, so each handler is given one of just the documented size, zeroed, with no interface
// and with a port: the sanitizer stops one that reads or writes past it, or touches a record documented as not looked
// at.
TEST_F(Switch, TheCommandsDocumentNamesRecordsAsLargeAsWhatTheHandlersTouch)
{
    start(family2_board);
    log_everything();

    std::vector<std::pair<DocumentedCommand, Entry>> sends;
    for (const DocumentedCommand& row : documented_commands()) {
        for (const auto& [entry, name] : entries) {
            if (entry != Entry::User && row.entries.find(name) != std::string::npos)
                sends.emplace_back(row, entry);
        }
    }
    // The port's own device goes last.
    std::ranges::stable_partition(sends, [](const auto& send) { return send.first.command != Command::PortDevice; });

    for (const auto& [row, entry] : sends) {
        const std::string_view name = entries[static_cast<size_t>(entry)].second;
        size_t size = 0;
        for (const std::string& type : record_for(row.record, name))
            size += record_sizes.at(type);
        for (const Interface interface : {Interface(no_interface), Interface("eth1101")}) {
            const std::unique_ptr<u8[]> record(new u8[size]());
            send_command(entry, row.command, interface, {record.get(), size});
        }
    }
}

} // namespace
} // namespace dax::test
