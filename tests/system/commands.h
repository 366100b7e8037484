// For the tests that go through all commands.
#pragma once

#include "kel/hwapi.h"
#include "tests/support/fixture.h"

namespace dax::test {

inline constexpr std::pair<Entry, const char*> entries[] = {
    {Entry::Set, "set"}, {Entry::Get, "get"}, {Entry::Del, "del"}, {Entry::User, "user"}};

// A number with two names comes once.
inline std::set<Command> distinct_commands()
{
    std::set<Command> commands;
    for (const CommandName& entry : command_names)
        commands.insert(entry.command);
    return commands;
}

// Kernel records have no length, so theirs is longer than any that a handler takes.
inline int send_zeroed(Entry entry, Command command, Interface interface)
{
    constexpr size_t kernel_record_size = 64 * 1024;
    std::vector<u8> record(entry == Entry::User ? KEL_HWAPI_RECORD_MAX : kernel_record_size);
    return send_command(entry, command, interface, record);
}

} // namespace dax::test
