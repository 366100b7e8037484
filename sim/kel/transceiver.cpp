// The memory maps are those of SFF-8472 and SFF-8636.
#include "sim/kel/transceiver.h"

#include "sim/base/stop.h"

#include <algorithm>
#include <numeric>
#include <string>

namespace sim {
namespace {

constexpr u32 sfp_size = 512;
constexpr u32 sfp_identification_size = 96;
constexpr u32 sfp_password_entry = 123;
constexpr u32 qsfp_page_size = 128;
constexpr u32 qsfp_page_select = 127;
constexpr u32 qsfp_page_count = 4;
constexpr u16 phy_negotiating_1g = 0x1140;
constexpr u16 phy_power_down = 0x0800;

// Temperature, supply, bias, transmit and receive power: 35 degrees, 3.3 V, 6 mA, 0.5 mW and 0.4 mW.
constexpr u16 temperature = 35 * 256;
// The supply counts in 100 uV, the bias in 2 uA and the power in 0.1 uW, so 33000 is 3.3 V and
// 3000 is 6 mA.
constexpr u16 supply = 33000;
constexpr u16 bias = 3000;
constexpr u16 tx_power = 5000;
constexpr u16 rx_power = 4000;

// Writes 16-bit values, high byte first: 33000 becomes 0x80 0xe8. The caller must leave two bytes
// for each.
void put_readings(std::span<u8> memory, size_t offset, std::initializer_list<int> values)
{
    for (const int value : values) {
        memory[offset++] = static_cast<u8>(value >> 8);
        memory[offset++] = static_cast<u8>(value);
    }
}

// Alarms a half, and warnings a quarter, above and below the usual value.
void put_limits(std::span<u8> memory, size_t offset, std::initializer_list<int> values)
{
    for (const int value : values) {
        // The order is high alarm, low alarm, high warning, low warning: 33000 gives 49500, 16500,
        // 41250 and 24750. A value above 43690 would no longer fit 16 bits after the first step.
        put_readings(memory, offset, {value * 3 / 2, value / 2, value * 5 / 4, value * 3 / 4});
        offset += 4 * sizeof(u16);
    }
}

void put_names(const TransceiverKind& kind, std::span<u8> memory, size_t vendor_offset)
{
    constexpr size_t part_after_vendor = 20;
    put_text(memory.subspan(vendor_offset), "DAX NETWORKS");
    put_text(memory.subspan(vendor_offset + part_after_vendor), std::string(kind.name) + "-D");
}

void fill_sfp(const TransceiverKind& kind, std::span<u8> memory)
{
    // What is neither optical nor has a PHY is a direct-attach cable, such as "10g-dac";
    // "1g-copper" has a PHY and so counts as RJ45.
    const bool is_cable = !kind.optical && kind.phy_status == 0;
    memory[0] = 3;                                                        // identifier
    memory[2] = is_cable ? 0x21 : kind.optical ? 0x07 : 0x22;             // connector: pigtail, LC or RJ45
    memory[8] = is_cable ? 4 : 0;                                         // passive cable
    memory[12] = kind.speed == 10000 ? 103 : kind.speed == 1000 ? 13 : 1; // in 100 MBd
    memory[6] = kind.speed != 1000 ? 0 : kind.optical ? 1 : 8;            // 1000BASE-SX or -T
    memory[18] = kind.cable_length_m;
    put_names(kind, memory, 20);
    if (kind.optical) {
        memory[92] = 0x60; // diagnostics, calibrated in the module
        put_limits(memory, 256, {temperature, supply, bias, tx_power, rx_power});
        put_readings(memory, 256 + 96, {temperature, supply, bias, tx_power, rx_power});
    }
    // The checksum is the low byte of the sum of bytes 64 to 94. It comes last because byte 92,
    // set above for optical modules, is part of it.
    memory[95] = std::accumulate(&memory[64], &memory[95], u8{0});
}

void fill_qsfp(const TransceiverKind& kind, std::span<u8> memory)
{
    memory[0] = memory[128] = 13;       // identifier
    memory[131] = kind.optical ? 4 : 8; // 40GBASE-SR4 or -CR4
    memory[140] = 103;                  // in 100 MBd
    memory[146] = kind.cable_length_m;
    put_names(kind, memory, 148);

    put_readings(memory, 22, {temperature, 0, supply});
    for (size_t lane = 0; kind.optical && lane < 4; ++lane) {
        put_readings(memory, 34 + 2 * lane, {rx_power});
        put_readings(memory, 42 + 2 * lane, {bias});
        put_readings(memory, 50 + 2 * lane, {tx_power});
    }
    // Upper page n starts at 128 + n * 128 in the array, but its offsets start at 128. Shifting
    // the span by three pages lets the map's own offsets be used: 128 lands on byte 512.
    const std::span<u8> page_3 = memory.subspan(3 * qsfp_page_size);
    put_limits(page_3, 128, {temperature, 0, supply});
    put_limits(page_3, 176, {rx_power, bias, tx_power});
}

} // namespace

void put_text(std::span<u8> field, std::string_view text)
{
    // Text beyond 16 characters is cut, and no terminator is written.
    for (size_t i = 0; i < 16; ++i)
        field[i] = i < text.size() ? text[i] : ' ';
}

u8* Transceiver::byte_at(u32 offset)
{
    if (!qsfp)
        return offset < sfp_size ? &memory[offset] : nullptr;
    if (offset < qsfp_page_size)
        return &memory[offset];
    const u32 page = memory[qsfp_page_select];
    // The upper half of a QSFP is a window on the selected page: with page 3, offset 200 is byte
    // 584. A page number above 3 can be selected, but then the window has no bytes.
    return offset < 2 * qsfp_page_size && page < qsfp_page_count ? &memory[offset + page * qsfp_page_size] : nullptr;
}

bool Transceiver::read(u32 offset, std::span<u8> bytes)
{
    for (u8& byte : bytes) {
        const u8* const stored = byte_at(offset++);
        // The bytes before the one that failed have already been filled in.
        if (!stored)
            return false;
        byte = *stored;
    }
    return true;
}

bool Transceiver::write(u32 offset, std::span<const u8> bytes)
{
    if (!qsfp && offset == sfp_password_entry) {
        const auto append = [](u32 value, u8 byte) { return value << 8 | byte; };
        // The bytes form a number, high byte first: 0, 0, 0x10, 0x11 give 0x1011. The write
        // succeeds even if the value is wrong, but a wrong one locks the module again. Nothing is
        // stored in memory.
        unlocked = password == std::accumulate(bytes.begin(), bytes.end(), u32{0}, append);
        return true;
    }
    if (password && !unlocked && offset < sfp_identification_size)
        return false;
    for (const u8 byte : bytes) {
        // Looked up anew for each byte, so a QSFP write that starts at the page select puts its
        // following bytes on the page just chosen. Bytes written before a failure stay written.
        u8* const stored = byte_at(offset++);
        if (!stored)
            return false;
        *stored = byte;
    }
    return true;
}

bool Transceiver::is_powered_down() const
{
    return phy && (phy->front() & phy_power_down);
}

Transceiver TransceiverKind::make() const
{
    Transceiver made{.kind = name, .optical = optical, .qsfp = speed == 40000};
    (made.qsfp ? fill_qsfp : fill_sfp)(*this, made.memory);
    // Fills control register 0 and status register 1; the other registers are zero.
    if (phy_status != 0)
        made.phy = {{phy_negotiating_1g, phy_status}};
    return made;
}

Transceiver make_transceiver(std::string_view kind)
{
    for (const TransceiverKind& known : transceiver_kinds) {
        if (known.name == kind)
            return known.make();
    }
    stop("there is no transceiver of the kind " + std::string(kind));
}

} // namespace sim
