// The commands of the hardware API, as KEL numbers them.
#pragma once

#include "kernel/types.h"

#include <optional>
#include <string_view>

namespace dax {

enum class Command : u32 {
#define DAX_COMMAND(name, number) name = (number),
#include "common/commands.def"
#undef DAX_COMMAND
};

constexpr u32 number_of(Command command)
{
    return static_cast<u32>(command);
}

// Signed, as KEL has it: a command with its top bit set belongs to a negative module.
constexpr s32 module_of(Command command)
{
    return static_cast<s32>(command) >> 8;
}

constexpr u32 operation_of(Command command)
{
    return number_of(command) & 0xff;
}

struct CommandName {
    std::string_view name;
    Command command;
};

// For tools and tests. The module does not use the names and so does not carry them.
inline constexpr CommandName command_names[] = {
#define DAX_COMMAND(name, number) {#name, Command::name},
#include "common/commands.def"
#undef DAX_COMMAND
};

constexpr std::optional<Command> command_by_name(std::string_view name)
{
    for (const CommandName& entry : command_names) {
        if (entry.name == name)
            return entry.command;
    }
    return std::nullopt;
}

} // namespace dax
