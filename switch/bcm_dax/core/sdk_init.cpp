// Configures and starts the SDK for every chip of the board.
#include "bcm_dax/core/internal.h"
#include "common/status.h"
#include "sdk/port.h"
#include "sdk/soc.h"

namespace dax {
namespace {

// The SDK's numbers, named after the columns of the port table that they serve.
constexpr int phy_control_presetting = 1;
constexpr int phy_control_flag = 43;
constexpr u32 phy_flag_value = 2;
constexpr int port_control_presetting = 55;

constexpr const char* queue_lines[] = {
    "config add mmu_red_drop_percent=100", "config add mmu_yellow_drop_percent=100", "config add bcm_num_cos=8",
    "config add mmu_lossless=0",           "config add num_queues_pci=40",           "config add num_queues_uc0=4",
    "config add num_queues_uc1=4",
};

// Shapers, counters and meters are to reckon with the gap between frames.
constexpr const char* frame_gap_lines[] = {
    "modify EGR_SHAPING_CONTROL 0 618 PACKET_IFG_BYTES=20",
    "modify EGR_COUNTER_CONTROL 0 618 PACKET_IFG_BYTES=20",
    "modify FP_METER_CONTROL 0 128 PACKET_IFG_BYTES=20",
};

void run_lines(int unit, std::span<const char* const> lines)
{
    for (const char* line : lines)
        sh_process_command(unit, line);
}

void add_properties(int unit, const ChipDesc* chips)
{
    if (!chips) {
        printk("<6>ic_desc is null!\n");
        return;
    }
    for (const char* const* property = chips->properties[unit]; property && *property; ++property) {
        char line[128];
        format_to(line, "config add %s", *property);
        sh_process_command(unit, line);
    }
    run_lines(unit, queue_lines);
}

void start_chip(int unit, const ChipDesc* chips)
{
    add_properties(unit, chips);
    // The driver tracks links itself.
    sh_process_command(unit, "config add bcm_linkscan_interval=0");
    system_init(unit);

    const ChipFamily family = bcm_dax_switch_name_cmp();
    if (family == ChipFamily::Bcm56860)
        run_lines(unit, frame_gap_lines);
    if (family == ChipFamily::Bcm53346 || family == ChipFamily::Bcm56150)
        sh_process_command(0, "modify SYSTEM_CONFIG_TABLE 0 4096 INNER_TPID_ENABLE=1"); // whichever unit this is
}

void start_leds(int unit, const LedBlock& led)
{
    if (!led.present)
        return;
    ledproc_load_program_data(unit, led.program.data(), sizeof(led.program), led.data.data(), sizeof(led.data));
    sh_process_command(unit, "led start");
    sh_process_command(unit, "led 1 start");
}

void preset_port(const PortDesc& port)
{
    if (!port.valid) {
        bcm_port_enable_set(port.unit, port.chip_port, 0);
        return;
    }
    if (port.phy_presetting != 0)
        bcm_port_phy_control_set(port.unit, port.chip_port, phy_control_presetting, port.phy_presetting);
    if (port.phy_flag != 0)
        bcm_port_phy_control_set(port.unit, port.chip_port, phy_control_flag, phy_flag_value);
    if (port.port_control != 0) {
        bcm_port_enable_set(port.unit, port.chip_port, 0);
        bcm_port_control_set(port.unit, port.chip_port, port_control_presetting, static_cast<int>(port.port_control));
        bcm_port_enable_set(port.unit, port.chip_port, 1);
    }
}

void preset_ports()
{
    for (const u32 slot : slots()) {
        const CardDesc* const card = card_of_slot(slot);
        if (!card || card->kind == slot_empty)
            continue;
        for (u32 row = 1; const PortDesc* port = port_desc_of(slot, row); ++row)
            preset_port(*port);
    }
}

} // namespace

int bcm_sdk_init()
{
    const ChipDesc* chips = dax_get()->ic_desc;
    for (const int unit : units()) {
        if (soc_attached(unit))
            start_chip(unit, chips);
        else
            print("%s:load sdk config error! unit:%d\n", __func__, unit);
    }
    if (chips) {
        for (const int unit : units())
            start_leds(unit, chips->led[unit]);
    }
    print("********* system_init OK ************\n");

    for (const int unit : units()) {
        if (const int rv = bcm_stk_modid_set(unit, static_cast<int>(module_id(unit))); rv < 0) {
            DAX_BANNER("bcm_esw_stk_modid_set error, unit:%d,rv = %d\r\n", unit, rv);
            return -1;
        }
        if (bcm_attach_check(unit) >= 0)
            continue;
        if (const int rv = bcmx_device_attach(unit); rv < 0) {
            DAX_BANNER_TEXT("Error returned by BCMX attach %d: %s\n", rv, bcm_errmsg(rv));
            return -1;
        }
    }
    preset_ports();
    return 0;
}

} // namespace dax
