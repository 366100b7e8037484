// Reading and printing a frame's fate.
#include "sim/sdk/wire.h"

#include <charconv>
#include <iomanip>
#include <ostream>
#include <sstream>

namespace sim {
namespace {

std::string hex_text(const Frame& frame)
{
    std::ostringstream text;
    for (const u8 byte : frame)
        text << std::hex << std::setw(2) << std::setfill('0') << unsigned{byte};
    return text.str();
}

} // namespace

std::optional<Frame> parse_hex(std::string_view text)
{
    std::string digits(text);
    std::erase_if(digits, [](char c) { return c == ':' || c == ' '; });
    if (digits.empty() || digits.size() % 2 != 0)
        return std::nullopt;

    Frame bytes(digits.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char* const pair = &digits[2 * i];
        if (std::from_chars(pair, pair + 2, bytes[i], 16).ptr != pair + 2)
            return std::nullopt;
    }
    return bytes;
}

std::optional<int> Fate::cpu_queue() const
{
    return traps.empty() ? std::nullopt : std::optional(traps.front().queue);
}

std::vector<ChipPort> Fate::exit_ports() const
{
    std::vector<ChipPort> ports;
    ports.reserve(exits.size());
    for (const Exit& exit : exits)
        ports.push_back(exit.port);
    return ports;
}

std::ostream& operator<<(std::ostream& out, const ChipPort& port)
{
    return out << "unit " << port.unit << " port " << port.port;
}

std::ostream& operator<<(std::ostream& out, const StackHeader& header)
{
    out << "opcode " << unsigned{header.opcode} << " from " << header.source.module << '/' << header.source.port;
    if (header.source_trunk)
        out << " (trunk " << *header.source_trunk << ')';
    return out << " to " << header.destination.module << '/' << header.destination.port << " vlan " << header.vlan
               << " priority " << unsigned{header.priority};
}

std::ostream& operator<<(std::ostream& out, const Fate& fate)
{
    if (fate.dropped())
        return out << "dropped";
    for (const Trap& trap : fate.traps)
        out << "\n  cpu of unit " << trap.unit << " queue " << trap.queue << " reason 0x" << std::hex << trap.reason
            << std::dec;
    for (const Exit& exit : fate.exits) {
        out << "\n  out " << exit.port << ": " << hex_text(exit.frame);
        if (exit.header)
            out << " [" << *exit.header << ']';
    }
    return out;
}

} // namespace sim
