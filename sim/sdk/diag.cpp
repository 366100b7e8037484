#include "sim/sdk/diag.h"

#include "sim/base/console.h"
#include "sim/kel/board.h"

#include <algorithm>
#include <numeric>

using namespace sim;

namespace {

constexpr u32 phy_register_count = 32;
constexpr u32 phy_register_mask = 0xffff;

bool is_found(int unit)
{
    return unit >= 0 && unit < soc_device_count();
}

// The identifiers are made up: they only differ between kinds of PHY.
u32 phy_identifier(int unit, int port)
{
    const std::string_view name = soc_phy_name_get(unit, port);
    return std::accumulate(name.begin(), name.end(), 0U, [](u32 sum, char c) { return sum * 31 + c; });
}

} // namespace

int soc_device_count()
{
    return static_cast<int>(board().model.chips.size());
}

// The simulator's own rule: "BCM56334_B1" has the id 0xb334 and the revision 0x11.
int soc_cm_get_id(int unit, u16* device_id, u8* revision)
{
    if (!is_found(unit))
        return BCM_E_UNIT;
    const std::string& name = board().model.chips[unit];
    *device_id = static_cast<u16>(0xb000 | std::stoi(name.substr(5, 3), nullptr, 16));
    *revision = static_cast<u8>((name.end()[-2] - 'A') << 4 | (name.back() - '0'));
    return BCM_E_NONE;
}

const char* soc_dev_name(int unit)
{
    return is_found(unit) ? board().model.chips[unit].c_str() : "";
}

int soc_has_phy_info(int unit)
{
    return enter_call(__func__, unit) == 0 && is_unit(unit) && soc(unit).initialised;
}

u16 soc_phy_id0reg_get(int unit, int port)
{
    return static_cast<u16>(phy_identifier(unit, port) >> 16);
}

u16 soc_phy_id1reg_get(int unit, int port)
{
    return static_cast<u16>(phy_identifier(unit, port));
}

const char* soc_phy_name_get(int unit, int port)
{
    const PanelPort* const panel = panel_port_at(unit, port);
    return panel ? panel->phy_name.c_str() : "";
}

int bcm_port_phy_get(int unit, int port, u32 flags, u32 reg, u32* value)
{
    SDK_PORT_CALL(unit, port, flags, reg);
    if (reg >= phy_register_count)
        return BCM_E_PARAM;
    *value = diag_state[unit].phy_registers.get({port, reg});
    return BCM_E_NONE;
}

int bcm_port_phy_set(int unit, int port, u32 flags, u32 reg, u32 value)
{
    SDK_PORT_CALL(unit, port, flags, reg, value);
    if (reg >= phy_register_count || value > phy_register_mask)
        return BCM_E_PARAM;
    diag_state[unit].phy_registers.set({port, reg}, value);
    return BCM_E_NONE;
}

int bcm_switch_temperature_monitor_get(int unit, int room, bcm_switch_temperature_monitor_t* samples, int* count)
{
    SDK_CALL(unit, room);
    const std::vector<int>& temperatures = diag_state[unit].temperatures;
    *count = static_cast<int>(temperatures.size());
    for (int i = 0; i < std::min(*count, room); ++i)
        samples[i] = {temperatures[i], *std::max_element(temperatures.begin(), temperatures.end())};
    return temperatures.empty() ? BCM_E_UNAVAIL : BCM_E_NONE;
}

int soc_port_counter_get(int unit, int port, soc_cpu_counter_t counter, u64* value)
{
    SDK_PORT_CALL(unit, port, counter);
    if (port != cpu_port)
        return BCM_E_PARAM;
    *value = counter == SOC_COUNTER_CPU_BROADCAST ? diag_state[unit].cpu_floods : diag_state[unit].cpu_ethernet_frames;
    return BCM_E_NONE;
}

// Nothing counts in the second register.
int soc_reg64_get(int unit, soc_cpu_register_t reg, int port, u64* value)
{
    SDK_PORT_CALL(unit, port, reg);
    if (port != cpu_port)
        return BCM_E_PARAM;
    *value = reg == SOC_REG_CPU_BYPASS_FIRST ? diag_state[unit].cpu_bypass_frames : 0;
    return BCM_E_NONE;
}

u32 tx_count_get()
{
    return packet_counts.tx_packets;
}

void napi_stat_get(napi_stat_t* statistics)
{
    *statistics = packet_counts;
}

void debug_dv()
{
    soc_console_write(format("DMA: %u descriptors in flight\n", frames_accepted - packet_counts.tx_packets).c_str());
}
