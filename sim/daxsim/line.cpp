#include "sim/daxsim/line.h"

#include "sim/kel/interface.h"
#include "sim/kel/panel.h"
#include "sim/kernel/network.h"

#include <cctype>
#include <charconv>

namespace daxsim {
namespace {

u32 parse_interface_vlan(std::string_view text)
{
    constexpr std::string_view what = "a VLAN from 1 to 4094 in the interface's name";
    const u32 vlan = parse_number(text, last_vlan, what);
    if (vlan == 0 || text != std::to_string(vlan))
        reject(what, text);
    return vlan;
}

} // namespace

void reject(std::string_view what, std::string_view found)
{
    throw UsageError("expected " + std::string(what) + ", not '" + std::string(found) + "'");
}

Line::Line(std::string_view text)
{
    bool quoted = false;
    bool in_word = false;
    for (const char c : text) {
        if (!quoted && c == '#')
            break;
        if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
            in_word = false;
            continue;
        }
        if (!in_word)
            m_words.emplace_back();
        in_word = true;
        if (c == '"')
            quoted = !quoted;
        else
            m_words.back() += c;
    }
    if (quoted)
        throw UsageError("expected a closing quote");
}

std::string Line::word(std::string_view what)
{
    if (at_end())
        throw UsageError("expected " + std::string(what));
    return m_words[m_next++];
}

std::string Line::rest(std::string_view what)
{
    std::string text = word(what);
    while (!at_end())
        text += ' ' + m_words[m_next++];
    return text;
}

void Line::finish() const
{
    if (!at_end())
        reject("the end of the line", m_words[m_next]);
}

u32 parse_number(std::string_view text, u32 limit, std::string_view what)
{
    const bool is_hex = text.starts_with("0x");
    const char* const end = text.data() + text.size();
    u32 value = 0;
    const auto [stop, error] = std::from_chars(text.data() + (is_hex ? 2 : 0), end, value, is_hex ? 16 : 10);
    if (error != std::errc() || stop != end || value > limit)
        reject(what, text);
    return value;
}

net_device& parse_device(std::string_view name)
{
    if (net_device* const dev = sim::find_device(name))
        return *dev;
    if (name == "ob0")
        return sim::create_management_port();
    if (name.starts_with("vlan"))
        return sim::create_vlan_interface(parse_interface_vlan(name.substr(4)));

    const size_t dot = name.find('.');
    net_device* const parent = dot == name.npos ? nullptr : sim::find_device(name.substr(0, dot));
    if (!parent || !(parent->ifflags & (IFF_KIND_AP | IFF_KIND_AG)))
        reject("a device ('show devices' lists them)", name);
    const u32 vlan = parse_interface_vlan(name.substr(dot + 1));
    return sim::create_subinterface(*parent, vlan, vlan);
}

sim::ChipPort parse_port(std::string_view name)
{
    const net_device* const dev = sim::find_device(name);
    const std::optional<sim::ChipPort> port = sim::chip_port_of(name);
    if (!dev || !(dev->ifflags & IFF_KIND_LOCAL) || !port)
        reject("a front-panel port of this box", name);
    return *port;
}

} // namespace daxsim
