// The chip layer of the simulated SDK: which ports a unit has, and how far it has been brought up.
#pragma once

#include "sdk/soc.h"
#include "sim/sdk/chip.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sim {

struct ChipPort {
    int unit;
    int port;
    auto operator<=>(const ChipPort&) const = default;
};

inline constexpr int ports_per_unit = 30;

inline bool in_bitmap(const bcm_pbmp_t& ports, int port)
{
    return (ports.pbits[port / 32] >> port % 32 & 1) != 0;
}

inline void add_to_bitmap(bcm_pbmp_t& ports, int port)
{
    ports.pbits[port / 32] |= 1U << port % 32;
}

bool port_exists(int unit, int port); // the CPU port too

// The links between the chips speak HiGig from the start; a front port does once it is told to.
bool is_stacking_port(int unit, int port);
void set_stacking_port(int unit, int port, bool stacking);

// The other end of a link between the chips.
std::optional<ChipPort> chip_link_peer(int unit, int port);

struct Soc {
    bool initialised = false;
    bool in_multi_unit_layer = false;
    bool api_shut_down = false;
    bool shut_down = false;
    int module_id = 0;
    u32 enabled_interrupts = 0;
    std::vector<std::string> shell_lines;
    std::vector<u8> led_program;
    std::vector<u8> led_data;
    std::map<u32, u32> pci_registers;
    std::map<u16, u32> mdio_unit_of_phy;
    std::set<int> front_stacking_ports;
    std::map<int, u64> counter_presets; // by port
};

Soc& soc(int unit);

// What the SDK prints through; null until the driver has registered a function.
using PrintHook = int (*)(const char* format, ...);
PrintHook sdk_print_hook();

} // namespace sim
