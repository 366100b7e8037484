// The 32-bit addresses that callers hand to the driver.
#pragma once

#include "kernel/uaccess.h"

#include <span>

namespace sim {

enum class AddressSpace {
    User,         // reached by `copy_from_user` and `copy_to_user`
    UserReadOnly, // copies to it fail
    Kernel,       // reached by `kernel_address_to_pointer`
};

// Gives the caller's own bytes an address for as long as the mapping lives. The addresses around it are not mapped.
class Mapping {
public:
    Mapping(void* bytes, size_t size, AddressSpace space = AddressSpace::User);
    explicit Mapping(std::span<u8> bytes, AddressSpace space = AddressSpace::User)
        : Mapping(bytes.data(), bytes.size(), space)
    {
    }
    ~Mapping();
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    u32 address() const { return m_address; }

private:
    u32 m_address;
};

// A user address that no mapping ever gets.
inline constexpr user_address_t unmapped_user_address = 0x1000;

} // namespace sim
