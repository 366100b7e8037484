// A frame as the field processor sees it.
#pragma once

#include "sim/sdk/field.h"
#include "sim/sdk/transit.h"

namespace sim {

class FieldKey {
public:
    explicit FieldKey(const Transit& transit);
    explicit FieldKey(const Egress& egress);

    bool matches(const RuleBody& rule);

    // Where the IP header begins in the transit's frame, if it has one.
    std::optional<std::size_t> ip_offset() const { return m_ip_offset; }

private:
    void set(Field field, u64 value) { m_values[static_cast<std::size_t>(field)] = value; }
    std::optional<u64> get(Field field);
    u64 read(std::size_t offset, std::size_t count) const;
    void read_ports();
    void read_ethernet();
    void read_ipv4(std::size_t at);
    void read_ipv6(std::size_t at);
    void read_transport(u64 protocol, std::size_t at);
    void resolve_destination();
    bool in_range(int range);
    bool has_user_data(int field, const UserMatch& match) const;

    const Transit& m_transit;
    std::size_t m_inner_tag_bytes = 0;
    std::optional<std::size_t> m_ip_offset;
    // A field that the frame lacks matches nothing. So does one whose meaning is not known, such as IpFrag.
    std::array<std::optional<u64>, static_cast<std::size_t>(Field::Count)> m_values{};
};

} // namespace sim
