// The factory's check that every cage holds a module that answers sensibly.
#include "bcm_dax/diag/factory.h"
#include "bcm_dax/port/port.h"
#include "kel/cage.h"

namespace dax {
namespace {

constexpr char no_text[] = "---";
constexpr u32 longest_field = 16;

struct EepromField {
    u32 offset;
    u32 length;
};

struct EepromLayout {
    EepromField version; // the vendor's part number
    EepromField serial;
    u32 rate_offset;
    const char* fastest_type;
};

constexpr EepromLayout sfp_layout = {{40, 16}, {68, 16}, 12, "10G_BASE-X"};
constexpr EepromLayout qsfp_layout = {{168, 11}, {196, 16}, 140, "40G_BASE-X"};
constexpr u32 gigabit_code_offset = 6;

// Nominal rates, in 100 Mb/s.
constexpr u8 lowest_1g_rate = 10;
constexpr u8 highest_1g_rate = 99;

struct GigabitType {
    u8 code;
    const char* name;
};
constexpr GigabitType gigabit_types[] = {{1, "1000BASE-SX"}, {2, "1000BASE-LX"}, {4, "1000BASE-CX"}, {8, "1000BASE-T"}};

// The reports differ only in that the main board's has no row for a module whose 1G code cannot be read.
enum class Report { MainBoard, Slot };

using FieldText = std::array<char, longest_field + 1>;

bool read_text(const dev_priv_t& port, EepromField field, FieldText& text)
{
    text = {};
    if (sfp_read(port, field.offset, {reinterpret_cast<u8*>(text.data()), field.length}) == 0)
        return true;
    copy_text(text, no_text);
    return false;
}

// Null if the code cannot be read.
const char* read_gigabit_type(const dev_priv_t& port)
{
    u8 code = 0;
    if (sfp_read(port, gigabit_code_offset, {&code, 1}) != 0)
        return nullptr;
    for (const GigabitType& type : gigabit_types) {
        if (type.code == code)
            return type.name;
    }
    return no_text;
}

int check_module(const dev_priv_t& port, Report report)
{
    const EepromLayout& layout = port.split_port ? qsfp_layout : sfp_layout;
    if (port.split_port && sfp_byte(port, qsfp_page_select) != 0)
        qsfp_select_page(port, 0);

    FieldText version;
    FieldText serial;
    const bool has_version = read_text(port, layout.version, version);
    const bool has_serial = read_text(port, layout.serial, serial);

    // A rate that cannot be read is 0, and so fails as too low.
    const u8 rate = sfp_byte(port, layout.rate_offset);
    const char* type = no_text;
    if (rate >= lowest_1g_rate)
        type = rate > highest_1g_rate ? layout.fastest_type : read_gigabit_type(port);

    if (type || report == Report::Slot)
        print("%-10d%-20s%-20s%-20s", port.usp_port, version.data(), serial.data(), type ? type : no_text);
    return print_verdict(has_version && has_serial && rate >= lowest_1g_rate && type);
}

int report_empty_cage(const dev_priv_t& port)
{
    print("%-10d%-20s%-20s%-20s%-10s\n", port.usp_port, no_text, no_text, no_text, "offline");
    return print_verdict(false);
}

template<typename IsPresent>
int check_cages(u32 slot, Report report, IsPresent is_present)
{
    print_test_start("sfp");
    print("%-10s%-20s%-20s%-20s%-10s\n", "Port No.", "Version", "Serial No.", "Compatibility Type", "Result");
    print("%s\n", ruler<'-', 84>.data());

    int failed = 0;
    for (const net_device& dev : all_devices()) {
        if (!is_port(dev))
            continue;
        const dev_priv_t& port = *priv_of(dev);
        if (is_in_slot(port, slot) && (current_medium(port).IF_IS_SFP || is_combo(port)))
            failed |= is_present(dev) ? check_module(port, report) : report_empty_cage(port);
    }
    return failed;
}

} // namespace

int bcm_test_sfp(const DaxInfo& info)
{
    return check_cages(all_slots, Report::MainBoard, [&](const net_device& dev) {
        return hal_sfp_exist_get(info.bsp, priv_of(dev)->usp_slot, priv_of(dev)->usp_port) != 0;
    });
}

int bcm_test_scard_sfp(u32 slot)
{
    const RtnlGuard rtnl;
    return check_cages(slot, Report::Slot, [](const net_device& dev) {
        SfpPresence presence{};
        com_dax_sfp_exist_get(dev, presence);
        return presence != SfpPresence::Absent;
    });
}

} // namespace dax
