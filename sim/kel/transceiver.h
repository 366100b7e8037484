// The modules that go into the simulated cages.
#pragma once

#include "kernel/types.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace sim {

struct Transceiver {
    std::string_view kind;
    bool optical = false; // only such a module can lose its signal
    bool qsfp = false;
    bool transmitter_fault = false;

    // An SFP's two halves of 256 bytes; a QSFP's lower page and then its four upper pages.
    std::array<u8, 640> memory{};

    // If there is one, the identification bytes take writes only while it was the last value entered.
    std::optional<u32> password;
    bool unlocked = false;

    // The registers of a copper module's PHY.
    std::optional<std::array<u16, 32>> phy;

    // The byte at an offset of the board layer, on the page that is selected; null beyond the module's end.
    u8* byte_at(u32 offset);
    bool read(u32 offset, std::span<u8> bytes);
    bool write(u32 offset, std::span<const u8> bytes);
    bool is_powered_down() const;
};

// A kind of module, as it leaves the factory.
struct TransceiverKind {
    std::string_view name;
    int speed; // Mb/s
    bool optical;
    u8 cable_length_m; // of a direct-attach cable, or the reach of a copper module
    u16 phy_status;    // 0: it has no PHY

    Transceiver make() const;
};

inline constexpr TransceiverKind transceiver_kinds[] = {
    {"100m", 100, true, 0, 0},
    {"1g", 1000, true, 0, 0},
    {"10g", 10000, true, 0, 0},
    {"40g", 40000, true, 0, 0},
    {"100m-copper", 100, false, 100, 0x0149},
    {"1g-copper", 1000, false, 100, 0x0149},
    {"1g-copper-auto", 1000, false, 100, 0x7949},
    {"10g-dac", 10000, false, 3, 0},
    {"40g-dac", 40000, false, 3, 0},
};

// Fills a vendor name or a part number: 16 bytes, padded with blanks.
void put_text(std::span<u8> field, std::string_view text);

// Stops the simulator if there is no such kind.
Transceiver make_transceiver(std::string_view kind);

} // namespace sim
