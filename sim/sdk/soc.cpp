#include "sim/sdk/soc.h"

#include "sim/base/stop.h"
#include "sim/kel/board.h"
#include "sim/sdk/l2.h"
#include "sim/sdk/vlan.h"

namespace sim {
namespace {

constexpr int module_id_limit = 128;
constexpr int led_memory_size = 512;

PerUnit<Soc> socs;
PrintHook print_hook = nullptr;

// A chip whose slots take cards has all its ports, whatever is plugged in.
bool is_wired(int unit, int port)
{
    return board().model.first_scard_slot != 0 || panel_port_at(unit, port) || chip_link_peer(unit, port);
}

template<typename Predicate>
bcm_pbmp_t ports_where(int unit, Predicate belongs)
{
    bcm_pbmp_t ports{};
    for (int port = 0; port < ports_per_unit; ++port) {
        if (port_exists(unit, port) && belongs(port))
            add_to_bitmap(ports, port);
    }
    return ports;
}

} // namespace

bool port_exists(int unit, int port)
{
    return is_unit(unit) && port >= 0 && port < ports_per_unit && (port == cpu_port || is_wired(unit, port));
}

bool is_stacking_port(int unit, int port)
{
    return is_unit(unit) && (chip_link_peer(unit, port) || soc(unit).front_stacking_ports.contains(port));
}

void set_stacking_port(int unit, int port, bool stacking)
{
    if (stacking)
        soc(unit).front_stacking_ports.insert(port);
    else
        soc(unit).front_stacking_ports.erase(port);
}

std::optional<ChipPort> chip_link_peer(int unit, int port)
{
    for (const ChipLink& link : board().model.links) {
        if (is_unit(unit) && link.port[unit] == port)
            return ChipPort{1 - unit, link.port[1 - unit]};
    }
    return std::nullopt;
}

Soc& soc(int unit)
{
    if (unit < 0 || unit >= BCM_MAX_UNITS)
        stop("there is no unit " + std::to_string(unit));
    return socs[unit];
}

PrintHook sdk_print_hook()
{
    return print_hook;
}

} // namespace sim

using sim::soc;

int soc_attached(int unit)
{
    return sim::enter_call(__func__, unit) == 0 && sim::is_unit(unit);
}

int soc_phyid_unit_set(u32 unit, u16 phy_id, u32 mdio_unit)
{
    const int owner = static_cast<int>(unit);
    SDK_CALL(owner, phy_id, mdio_unit);
    if (!sim::is_unit(static_cast<int>(mdio_unit)))
        return BCM_E_PARAM;
    soc(owner).mdio_unit_of_phy[phy_id] = mdio_unit;
    return BCM_E_NONE;
}

int system_init(int unit)
{
    SDK_CALL(unit);
    if (sim::board().phys_in_reset)
        sim::stop("the chip was initialised while its PHYs were held in reset");
    soc(unit).initialised = true;
    sim::create_default_stg(unit);
    sim::create_default_vlan(unit);
    sim::reset_learning(unit);
    return BCM_E_NONE;
}

int sh_process_command(int unit, const char* line)
{
    SDK_CALL(unit);
    if (std::string_view(line).starts_with("config add") && soc(unit).initialised)
        sim::stop(std::string("too late to have any effect: ") + line);
    soc(unit).shell_lines.emplace_back(line);
    return BCM_E_NONE;
}

int ledproc_load_program_data(int unit, const u8* program, int program_size, const u8* data, int data_size)
{
    SDK_CALL(unit, program_size, data_size);
    if (program_size < 0 || program_size > sim::led_memory_size || data_size < 0 || data_size > sim::led_memory_size)
        return BCM_E_PARAM;
    soc(unit).led_program.assign(program, program + program_size);
    soc(unit).led_data.assign(data, data + data_size);
    return BCM_E_NONE;
}

int bcm_pci_write(int unit, u32 address, u32 value)
{
    SDK_CALL(unit, address, value);
    soc(unit).pci_registers[address] = value;
    return BCM_E_NONE;
}

int bcm_stk_modid_set(int unit, int modid)
{
    SDK_CALL(unit, modid);
    if (modid < 0 || modid >= sim::module_id_limit)
        return BCM_E_PARAM;
    soc(unit).module_id = modid;
    return BCM_E_NONE;
}

int bcm_attach_check(int unit)
{
    SDK_CALL(unit);
    return soc(unit).in_multi_unit_layer ? BCM_E_NONE : BCM_E_UNIT;
}

int bcmx_device_attach(int unit)
{
    SDK_CALL(unit);
    if (soc(unit).in_multi_unit_layer)
        return BCM_E_EXISTS;
    soc(unit).in_multi_unit_layer = true;
    return BCM_E_NONE;
}

int counter_val_set_by_port(int unit, bcm_pbmp_t ports, u64 value)
{
    SDK_CALL(unit, ports.pbits[0]);
    for (int port = 0; port < sim::ports_per_unit; ++port) {
        if (sim::in_bitmap(ports, port))
            soc(unit).counter_presets[port] = value;
    }
    return BCM_E_NONE;
}

void bcm_user_print_reg(int (*print)(const char* format, ...))
{
    sim::print_hook = print;
}

int _bcm_shutdown(int unit)
{
    SDK_CALL(unit);
    soc(unit).api_shut_down = true;
    return BCM_E_NONE;
}

int soc_shutdown(int unit)
{
    SDK_CALL(unit);
    soc(unit).shut_down = true;
    return BCM_E_NONE;
}

bcm_pbmp_t soc_pbmp_all(int unit)
{
    return sim::ports_where(unit, [](int) { return true; });
}

bcm_pbmp_t soc_pbmp_ports(int unit)
{
    return sim::ports_where(unit, [](int port) { return port != sim::cpu_port; });
}

bcm_pbmp_t soc_pbmp_ethernet(int unit)
{
    return sim::ports_where(unit,
                            [&](int port) { return port != sim::cpu_port && !sim::is_stacking_port(unit, port); });
}

bcm_pbmp_t soc_pbmp_stacking(int unit)
{
    return sim::ports_where(unit, [&](int port) { return sim::is_stacking_port(unit, port); });
}

int soc_cpu_port(int)
{
    return sim::cpu_port;
}

int soc_cpu_queue_count(int unit)
{
    if (!sim::is_unit(unit))
        return 0;
    const std::string& chip = sim::board().model.chips.at(static_cast<size_t>(unit));
    return chip.starts_with("BCM5334") || chip.starts_with("BCM5615") ? 8 : 48;
}
