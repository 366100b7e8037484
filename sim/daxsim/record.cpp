#include "sim/daxsim/record.h"

#include "sim/base/console.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cstring>
#include <limits>
#include <sstream>

namespace daxsim {
namespace {

struct Field {
    std::vector<u8> bytes;
    size_t alignment = 1;
};

template<typename Number>
Field field_of(Number value)
{
    Field field{std::vector<u8>(sizeof(value)), sizeof(value)};
    std::memcpy(field.bytes.data(), &value, sizeof(value));
    return field;
}

template<typename Number>
Field number_field(const std::string& text)
{
    constexpr u32 highest = std::numeric_limits<Number>::max();
    const std::string what = "a number of " + std::to_string(8 * sizeof(Number)) + " bits";
    if (text.starts_with('-'))
        return field_of(static_cast<Number>(0 - parse_number(text.substr(1), highest / 2 + 1, what)));
    return field_of(static_cast<Number>(parse_number(text, highest, what)));
}

Field mac_field(const std::string& text)
{
    const auto bytes = sim::parse_hex(text);
    if (!bytes || bytes->size() != ether_address_size)
        reject("a MAC address", text);
    return {*bytes};
}

Field ipv4_field(const std::string& text)
{
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1)
        reject("an IPv4 address", text);
    return field_of<u32>(ntohl(address.s_addr));
}

Field ipv6_field(const std::string& text)
{
    Field field{std::vector<u8>(sizeof(in6_addr))};
    if (inet_pton(AF_INET6, text.c_str(), field.bytes.data()) != 1)
        reject("an IPv6 address", text);
    return field;
}

Field text_field(const std::string& text)
{
    return {{text.c_str(), text.c_str() + text.size() + 1}};
}

Field interface_field(const std::string& name)
{
    return field_of(parse_device(name).ifindex);
}

// VLAN v is bit v - 1, counted from the top bit of the first byte.
Field vlan_list_field(const std::string& text)
{
    constexpr std::string_view what = "VLANs from 1 to 4094, such as 10,20-30";
    Field field{std::vector<u8>(512)};
    std::istringstream ranges(text);
    for (std::string range; std::getline(ranges, range, ',');) {
        const size_t dash = range.find('-');
        const u32 first = parse_number(range.substr(0, dash), last_vlan, what);
        const u32 last = dash == range.npos ? first : parse_number(range.substr(dash + 1), last_vlan, what);
        if (first == 0 || last < first)
            reject(what, range);
        for (u32 bit = first - 1; bit < last; ++bit)
            field.bytes[bit / 8] |= 0x80 >> bit % 8;
    }
    return field;
}

struct FieldKind {
    std::string_view name;
    Field (*parse)(const std::string& text);
};

constexpr FieldKind field_kinds[] = {
    {"u16", number_field<u16>}, {"u8", number_field<u8>}, {"mac", mac_field},      {"ip", ipv4_field},
    {"ip6", ipv6_field},        {"text", text_field},     {"if", interface_field}, {"vlans", vlan_list_field},
};

Field parse_field(const std::string& word, Record& record)
{
    if (constexpr std::string_view prefix = "buffer:"; word.starts_with(prefix))
        return field_of(record.buffers.emplace_back(word.substr(prefix.size())).mapping.address());
    const size_t colon = word.find(':');
    if (colon == word.npos)
        return number_field<u32>(word);
    Line kind(word.substr(0, colon));
    return parse_choice(field_kinds, kind, "a kind of field").parse(word.substr(colon + 1));
}

} // namespace

UserBuffer::UserBuffer(const std::string& text)
    : sent(text), bytes(text + std::string(room_bytes, '\0')), mapping(bytes.data(), bytes.size() - 1)
{
}

std::string UserBuffer::answer() const
{
    const std::string text = bytes.substr(0, bytes.find('\0'));
    return text == sent ? "" : text;
}

Record parse_record(Line& line)
{
    Record record;
    size_t offset = 0;
    while (!line.at_end()) {
        const std::string word = line.word("a field");
        if (word.starts_with('@')) {
            offset = parse_number(word.substr(1), record_room_bytes, "an offset within the record");
            continue;
        }
        const Field field = parse_field(word, record);
        offset = (offset + field.alignment - 1) / field.alignment * field.alignment;
        if (offset + field.bytes.size() > record_room_bytes)
            reject("a field within the record", word);
        std::ranges::copy(field.bytes, record.bytes.begin() + offset);
        offset += field.bytes.size();
        record.filled = std::max(record.filled, offset);
    }
    return record;
}

std::string describe(const Record& record)
{
    constexpr size_t longest_gap_bytes = 3 * sizeof(u32);
    std::string text;
    size_t shown = 0;
    for (size_t offset = 0; offset < record.bytes.size(); offset += sizeof(u32)) {
        u32 word = 0;
        std::memcpy(&word, &record.bytes[offset], sizeof(word));
        if (word == 0)
            continue;
        if (offset - shown > longest_gap_bytes) {
            text += " @" + std::to_string(offset);
            shown = offset;
        }
        for (; shown < offset; shown += sizeof(u32))
            text += " 0";
        text += sim::format(word <= 0xffff ? " %u" : " %#x", word);
        shown += sizeof(u32);
    }
    return text.empty() ? "0" : text.substr(1);
}

} // namespace daxsim
