// docs/commands.md against the list of commands and the dispatch.
#include "sim/kel/interface.h"
#include "tests/system/commands.h"

#include <fstream>
#include <map>
#include <sstream>

namespace dax::test {
namespace {

struct DocumentedCommand {
    Command command;
    std::string name;
    std::string entries;
};

// The lines of the form "| 0x8001 | `Vlans` | set, del | ...".
std::vector<DocumentedCommand> documented_commands()
{
    std::vector<DocumentedCommand> rows;
    std::ifstream document(COMMANDS_DOCUMENT);
    for (std::string line; std::getline(document, line);) {
        if (!line.starts_with("| 0x"))
            continue;
        std::istringstream cells(line.substr(1));
        std::string number, name, listed;
        for (std::string* cell : {&number, &name, &listed})
            std::getline(cells, *cell, '|');
        std::erase_if(name, [](char c) { return c == ' ' || c == '`'; });
        rows.push_back({Command{static_cast<u32>(std::stoul(number, nullptr, 16))}, name, listed});
    }
    return rows;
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

} // namespace
} // namespace dax::test
