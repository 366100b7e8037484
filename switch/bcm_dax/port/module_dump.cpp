// A module's memory on the console, for debugging. What cannot be read shows as zeros.
#include "bcm_dax/port/internal.h"
#include "kel/cage.h"

namespace dax {

namespace {

struct EepromDump {
    const char* title;
    u32 offset;
    u32 size;
};

constexpr u32 largest_dump = 128;

// By ModulePage.
constexpr EepromDump eeprom_dumps[] = {
    {"[A0 reg 0~94]:", sfp_identifier_offset, 94},
    {"[A2 reg 0~128]:", sfp_diagnostics_offset, largest_dump},
    {"[A0 reg 128~256]:", qsfp_identifier_offset, largest_dump},
    {"[A2 reg 0~96]:", qsfp_identifier_offset, 96},
};

constexpr u32 bytes_per_line = 10;
constexpr u32 phy_registers_read = 94;
constexpr u32 phy_registers_shown = 32;
constexpr u32 registers_per_line = 5;

void print_title(const char* title)
{
    printk("<6>\r\n%s\r\n", title);
}

void dump_eeprom(const dev_priv_t& port, const EepromDump& dump)
{
    std::array<u8, largest_dump> bytes;
    sfp_read(port, dump.offset, std::span(bytes).first(dump.size));
    print_title(dump.title);
    for (const u32 i : Range<u32>(0, dump.size)) {
        printk("<6>%02x ", bytes[i]);
        if (i % bytes_per_line == 0)
            printk("<6>\r\n");
    }
}

void dump_phy(const dev_priv_t& port)
{
    std::array<Reading, phy_registers_read> registers;
    for (const u32 i : Range<u32>(0, phy_registers_read)) {
        if (hal_port_copper_phy_read(port.usp_slot, port.usp_port, i, registers[i].data(), sizeof(Reading)) != 0)
            registers[i] = {};
    }
    print_title("");
    for (const u32 i : Range<u32>(0, phy_registers_shown)) {
        printk("<6>0x%02x: 0x%02x%02x   ", i, registers[i][0], registers[i][1]);
        if (i % registers_per_line == 0)
            printk("<6>\r\n");
    }
}

} // namespace

int bcm_dax_sfp_info_show(const net_device& dev, ModulePage page)
{
    const dev_priv_t* const port = priv_of(dev);
    if (!port)
        return -1;
    if (!has_module(dev)) {
        printk("<6>slot:%d,port:%d sfp not exist or active ", port->usp_slot, port->usp_port);
    } else if (page > ModulePage::CopperPhy) {
        printk("<6>slot:%d,port:%d,show type error ", port->usp_slot, port->usp_port);
        print_title("");
    } else if (page == ModulePage::CopperPhy) {
        dump_phy(*port);
    } else {
        if (page == ModulePage::QsfpPage0)
            qsfp_select_page(*port, 0);
        dump_eeprom(*port, eeprom_dumps[static_cast<u32>(page)]);
    }
    return 0;
}

} // namespace dax
