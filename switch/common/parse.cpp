#include "common/parse.h"

#include "common/address.h"
#include "common/text.h"
#include "kernel/string.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string_view>

namespace dax {
namespace {

static_assert(mac_digits == 2 * sizeof(MacAddress));

constexpr size_t max_hex_digits = 8;
constexpr size_t max_octet_digits = 3;
constexpr size_t max_group_digits = 4;
constexpr size_t max_zoned_text_length = 31;

using Ipv4Bytes = std::array<u8, 4>;

// The value of each hexadecimal digit; 0 for every other character.
constexpr std::array<u8, 256> m_aucStr2Val = [] {
    std::array<u8, 256> values{};
    for (u8 value = 0; value < 16; ++value) {
        values["0123456789abcdef"[value]] = value;
        values["0123456789ABCDEF"[value]] = value;
    }
    return values;
}();

u8 hex_value(char c)
{
    return m_aucStr2Val[static_cast<u8>(c)];
}

bool is_hex_digit(char c)
{
    return c == '0' || hex_value(c) != 0;
}

// The take_ functions consume what they recognise at the front of `text`.
bool take(std::string_view& text, char c)
{
    if (!text.starts_with(c))
        return false;
    text.remove_prefix(1);
    return true;
}

std::string_view take_while(std::string_view& text, auto belongs)
{
    const std::string_view taken(text.begin(), std::find_if_not(text.begin(), text.end(), belongs));
    text.remove_prefix(taken.size());
    return taken;
}

// What stands before the first `separator`; nothing if the text holds none.
std::optional<std::string_view> take_field(std::string_view& text, char separator)
{
    const std::string_view field = take_while(text, [=](char c) { return c != separator; });
    if (!take(text, separator))
        return std::nullopt;
    return field;
}

// No digits at all give 0, here and in parse_hex.
std::optional<u32> parse_decimal(std::string_view digits, u32 limit)
{
    u64 value = 0;
    for (const char c : digits) {
        value = value * 10 + hex_value(c);
        if (!is_decimal_digit(c) || value > limit)
            return std::nullopt;
    }
    return static_cast<u32>(value);
}

std::optional<u32> parse_hex(std::string_view digits, size_t max_digits)
{
    if (digits.size() > max_digits || !std::all_of(digits.begin(), digits.end(), is_hex_digit))
        return std::nullopt;
    u32 value = 0;
    for (const char c : digits)
        value = value * 16 + hex_value(c);
    return value;
}

std::optional<MacAddress> parse_mac(std::string_view text)
{
    std::string_view group = take_while(text, is_hex_digit);
    const size_t group_size = group.size();
    const char separator = text.empty() ? '\0' : text.front();
    const bool is_grouped =
        (group_size == 2 || group_size == 4) && (separator == ':' || separator == '-' || separator == '.');
    if (!is_grouped && group_size != mac_digits)
        return std::nullopt;

    MacAddress mac{};
    for (u8& byte : mac) {
        if (group.empty()) {
            if (!take(text, separator))
                return std::nullopt;
            group = take_while(text, is_hex_digit);
            if (group.size() != group_size)
                return std::nullopt;
        }
        byte = static_cast<u8>(hex_value(group[0]) * 16 + hex_value(group[1]));
        group.remove_prefix(2);
    }
    if (!text.empty())
        return std::nullopt;
    return mac;
}

std::optional<Ipv4Bytes> parse_ipv4(std::string_view text)
{
    Ipv4Bytes address{};
    for (size_t i = 0; i < address.size(); ++i) {
        if (i > 0 && !take(text, '.'))
            return std::nullopt;
        const std::string_view digits = take_while(text, is_decimal_digit);
        const auto octet = parse_decimal(digits, std::numeric_limits<u8>::max());
        if (digits.empty() || digits.size() > max_octet_digits || !octet)
            return std::nullopt;
        address[i] = static_cast<u8>(*octet);
    }
    if (!text.empty())
        return std::nullopt;
    return address;
}

// The groups on one side of an IPv6 address's "::".
struct Ipv6Groups {
    Ipv6Address bytes{};
    size_t size = 0;
};

template<size_t Size>
bool append(Ipv6Groups& groups, const std::array<u8, Size>& bytes)
{
    if (groups.size + Size > groups.bytes.size())
        return false;
    std::copy(bytes.begin(), bytes.end(), groups.bytes.begin() + groups.size);
    groups.size += Size;
    return true;
}

// Takes groups joined by single colons, up to a "::" or the end. An IPv4 address can only come last.
bool take_groups(std::string_view& text, Ipv6Groups& groups)
{
    if (text.empty() || text.starts_with("::"))
        return true;
    do {
        const std::string_view rest = text;
        const std::string_view digits = take_while(text, is_hex_digit);
        if (text.starts_with('.')) {
            const auto ipv4 = parse_ipv4(rest);
            text = {};
            return ipv4 && append(groups, *ipv4);
        }
        const auto group = parse_hex(digits, max_group_digits);
        if (digits.empty() || !group)
            return false;
        if (!append(groups, std::array{static_cast<u8>(*group >> 8), static_cast<u8>(*group)}))
            return false;
    } while (!text.starts_with("::") && take(text, ':'));
    return true;
}

// "::" may stand for no group at all.
std::optional<Ipv6Address> parse_ipv6(std::string_view text)
{
    Ipv6Groups head;
    Ipv6Groups tail;
    if (!take_groups(text, head))
        return std::nullopt;
    const bool has_gap = text.starts_with("::");
    if (has_gap) {
        text.remove_prefix(2);
        if (!take_groups(text, tail))
            return std::nullopt;
    }
    const size_t size = head.size + tail.size;
    if (!text.empty() || size > head.bytes.size() || (!has_gap && size < head.bytes.size()))
        return std::nullopt;
    std::copy_n(tail.bytes.begin(), tail.size, head.bytes.end() - tail.size);
    return head.bytes;
}

// Turns a parser's result into the family's answer. A null `out` only asks whether the text is good.
template<typename Value>
int deliver(const std::optional<Value>& result, void* out)
{
    if (!result)
        return -1;
    if (out)
        memcpy(out, &*result, sizeof(Value));
    return 0;
}

template<typename Prefix>
int parse_prefix(const char* text, Prefix* prefix, auto parse_address)
{
    if (!text || !prefix)
        return -1;
    std::string_view rest = text;
    const auto address = take_field(rest, '/');
    if (!address || deliver(parse_address(*address), prefix->address) != 0)
        return -1;
    const auto length = parse_decimal(rest, 8 * sizeof(prefix->address));
    if (!length)
        return -1;
    prefix->length = static_cast<u8>(*length);
    return 0;
}

template<typename Value>
int store_unaligned(u8* buffer, Value value)
{
    if (!buffer)
        return -1;
    memcpy(buffer, &value, sizeof(value));
    return 0;
}

template<typename Value>
Value load_unaligned(const u8* buffer)
{
    Value value = 0;
    if (buffer)
        memcpy(&value, buffer, sizeof(value));
    return value;
}

} // namespace

int BCM_FmtStr2In(const char* text, u32* value)
{
    if (!text || !value || *text == '\0')
        return -1;
    return deliver(parse_decimal(text, std::numeric_limits<s32>::max()), value);
}

int BCM_FmtStr2UL(const char* text, const char** end, u32* value)
{
    if (!text || !end || !value)
        return -1;
    const char* behind = text;
    while (is_decimal_digit(*behind))
        ++behind;
    if (behind == text || deliver(parse_decimal({text, behind}, std::numeric_limits<u32>::max()), value) != 0)
        return -1;
    *end = behind;
    return 0;
}

int BCM_FmtStr2Hex(const char* text, u32* value)
{
    if (!text || !value)
        return -1;
    std::string_view digits = text;
    if (digits.starts_with("0x") || digits.starts_with("0X"))
        digits.remove_prefix(2);
    return deliver(parse_hex(digits, max_hex_digits), value);
}

int BCM_FmtStr2Mac(const char* text, u8* mac)
{
    return text && mac ? deliver(parse_mac(text), mac) : -1;
}

int BCM_FmtStr2IPv4(const char* text, u8* address)
{
    return text ? deliver(parse_ipv4(text), address) : -1;
}

int BCM_FmtStr2IPv6(const char* text, u8* address)
{
    return text ? deliver(parse_ipv6(text), address) : -1;
}

int BCM_FmtStr2IPv6z(const char* text, ZonedIpv6Address* result)
{
    if (!text || !result)
        return -1;
    std::string_view rest = text;
    if (rest.size() > max_zoned_text_length)
        return -1;
    const auto address = take_field(rest, '%');
    const auto zone = parse_decimal(rest, std::numeric_limits<u32>::max());
    if (!address || !zone || deliver(parse_ipv6(*address), result->address) != 0)
        return -1;
    result->zone = *zone;
    return 0;
}

int BCM_FmtStr2IPv4Prefix(const char* text, Ipv4Prefix* prefix)
{
    return parse_prefix(text, prefix, parse_ipv4);
}

int BCM_FmtStr2IPv6Prefix(const char* text, Ipv6Prefix* prefix)
{
    return parse_prefix(text, prefix, parse_ipv6);
}

int BCM_FmtSH2Char(u8* buffer, u16 value)
{
    return store_unaligned(buffer, value);
}

int BCM_FmtUL2Char(u8* buffer, u32 value)
{
    return store_unaligned(buffer, value);
}

u16 BCM_FmtChar2SH(const u8* buffer)
{
    return load_unaligned<u16>(buffer);
}

u32 BCM_FmtChar2UL(const u8* buffer)
{
    return load_unaligned<u32>(buffer);
}

} // namespace dax
