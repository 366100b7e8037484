// The boards that can be simulated, and the state of the one that is.
#pragma once

#include "kel/board.h"

#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

inline constexpr std::string_view default_board = "ebony_g_4c";
inline constexpr int cpu_port = 0;

enum class Connector { Copper, Cage, Combo };

// A front-panel port and the chip port that it is wired to.
struct PanelPort {
    u32 slot;
    u32 number;
    int unit;
    int chip_port;
    int speed; // Mb/s
    Connector connector;
    std::string phy_name;
};

// A HiGig link between the two chips of a board.
struct ChipLink {
    std::array<int, 2> port; // by unit
};

struct BoardModel {
    std::string name;
    u32 type = 0;
    std::vector<std::string> chips; // the model of each unit
    std::vector<PanelPort> ports;   // those of the cards included
    std::vector<ChipLink> links;
    u32 first_scard_slot = 0;
    std::map<u32, u32> cards; // the card type in each occupied sub-card slot
    bool poe = false;
    bool layer3 = true;
};

// Every board that the driver knows.
const std::vector<BoardModel>& board_models();
const BoardModel* find_board_model(std::string_view name);

struct DigitalInput {
    u32 status = 0;
    u32 alarm = 0;
};

struct Board {
    // What the board is. A test may change it between select_board() and loading the module.
    BoardModel model;
    bsp_t descriptor{};
    bsp_sysinfo eeprom{}; // what hal_sysinfo_get() reads
    bool has_descriptor = true;
    bool has_temperature_sensor = true;
    bool oid_is_fixed = false;
    u32 enterprise = 32473;
    u32 image_count = 2;
    poe_record poe_figures{};
    std::map<std::string, std::string> environment;
    bool ctrl_c_pressed = false;
    std::optional<std::chrono::microseconds> ctrl_c_pressed_from; // from this virtual time on, as sim::now() counts

    // What the driver has made of it.
    std::array<u8, 256> cpld{};
    std::array<DigitalInput, 2> digital_inputs{};
    bool phys_in_reset = true;
    bool port_leds = false;
    bool master_led = false;
    u32 management_led = 0;
    bool alarm_output = false;
    bool link_messages = false;
    bool watchdog = false;
    bool bypass = true;
    bool los_irq_enabled = false;
    bool los_irq_started = false;
    bool poe_task = false;
    bool poe_knows_kel_is_up = false;
    bool erase_configs = false;
    bool scard_ready = false;
    bool switch_shut_down = false;
    bool memory_monitor = false;
    bool packet_filter_passes = true;
    int syncs = 0;
    std::map<std::string, int> interrupt_counts; // by source
};

// Powers the named board on, as it leaves the factory. Stops the simulator if there is none of that name.
Board& select_board(std::string_view name);

// The selected board; default_board until one is chosen.
Board& board();

// The table that the driver handed to the board layer. Stops the simulator if it has not.
const bsp_callbacks& board_callbacks();

// Null when nothing is there.
const PanelPort* find_panel_port(u32 slot, u32 number);
const PanelPort* find_panel_port(std::string_view device_name); // "eth1101", whatever the stack member
const PanelPort* panel_port_at(int unit, int chip_port);

} // namespace sim
