// Building the texts of reports.
#pragma once

#include "common/format.h"

#include <array>

namespace dax {

// A text that grows in the caller's buffer, which must not be empty, and is cut where that ends.
class TextBuilder {
public:
    explicit TextBuilder(std::span<char> buffer) : m_buffer(buffer) {}

    template<typename... Args>
    void add(Format<Args...> format, Args... arguments)
    {
        const size_t added = format_to(m_buffer.subspan(m_length), format, arguments...);
        m_length = std::min(m_length + added, m_buffer.size() - 1);
    }

    u32 length() const { return static_cast<u32>(m_length); }

private:
    std::span<char> m_buffer;
    size_t m_length = 0;
};

template<char Character, size_t Width>
inline constexpr auto ruler = [] {
    std::array<char, Width + 1> text{};
    std::fill_n(text.begin(), Width, Character);
    return text;
}();

} // namespace dax
