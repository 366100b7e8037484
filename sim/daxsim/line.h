// One line of a script, read word by word.
#pragma once

#include "kernel/netdevice.h"
#include "sim/sdk/wire.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace daxsim {

// A bad option or script line.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws "expected WHAT, not 'FOUND'".
[[noreturn]] void reject(std::string_view what, std::string_view found);

class Line {
public:
    // Splits at blanks and ends at '#'. Double quotes keep both inside a word.
    explicit Line(std::string_view text);

    bool at_end() const { return m_next == m_words.size(); }

    // `what` tells the user what is missing if there is no further word.
    std::string word(std::string_view what);

    // The remaining words, joined by blanks; there must be one.
    std::string rest(std::string_view what);

    void finish() const;

private:
    std::vector<std::string> m_words;
    size_t m_next = 0;
};

// The highest VLAN that a script may name.
inline constexpr u32 last_vlan = 4094;

// Decimal or 0x hexadecimal, at most `limit`.
u32 parse_number(std::string_view text, u32 limit, std::string_view what);

// KEL's own interfaces ("vlan10", "eth1101.10", "ob0") are made when a script first names them.
net_device& parse_device(std::string_view name);

// A front-panel port of this box.
sim::ChipPort parse_port(std::string_view name);

// The row of a table that has this name.
template<typename Rows>
const auto& parse_choice(const Rows& rows, Line& line, std::string_view what)
{
    std::string choices;
    for (const auto& row : rows)
        choices += (choices.empty() ? "" : ", ") + std::string(row.name);
    const std::string expected = std::string(what) + " (" + choices + ")";

    const std::string name = line.word(expected);
    for (const auto& row : rows) {
        if (row.name == name)
            return row;
    }
    reject(expected, name);
}

} // namespace daxsim
