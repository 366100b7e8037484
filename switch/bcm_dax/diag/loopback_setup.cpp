// Preparing ports for the loopback test, and putting them back.
//
// Each port is alone in a VLAN with the CPU, so that a broadcast that comes back in reaches nothing else. The steps
// are best effort: one that failed shows as a link that stays down or as lost frames.
#include "bcm_dax/diag/factory.h"
#include "bcm_dax/diag/test_vlan.h"
#include "bcm_dax/port/port.h"
#include "bcm_dax/qos/qos.h"
#include "bcm_dax/vlan/vlan.h"
#include "kernel/time.h"
#include "sdk/diag.h"
#include "sdk/link.h"
#include "sdk/port.h"
#include "sdk/port_mask.h"
#include "sdk/rate.h"
#include "sdk/soc.h"

#include <optional>

namespace dax {
namespace {

constexpr u32 settle_us = 100;
constexpr u32 combo_settle_ms = 100;
constexpr int link_rounds = 10;
constexpr u32 link_round_ms = 1000;

// The test VLAN.

constexpr u32 test_vlan_of(const dev_priv_t& port)
{
    constexpr int vlans_per_port = 10;
    return port.swi_port * vlans_per_port + port.swi_unit;
}

void equip_port_set_vlan(const dev_priv_t& port)
{
    bcm_dax_vlan_create(test_vlan_of(port));
    move_port({port.swi_unit, port.swi_port}, home_vlan, test_vlan_of(port));
}

void equip_port_del_vlan(const dev_priv_t& port)
{
    move_port({port.swi_unit, port.swi_port}, test_vlan_of(port), home_vlan);
    bcm_dax_vlan_delete(test_vlan_of(port));
}

void pass_broadcasts_to_cpu(const dev_priv_t& port, bool pass)
{
    const int cpu = soc_cpu_port(port.swi_unit);
    u32 flags = 0;
    if (bcm_port_flood_block_get(port.swi_unit, port.swi_port, cpu, &flags) < 0)
        return;
    flags = pass ? flags & ~BCM_PORT_FLOOD_BLOCK_BCAST : flags | BCM_PORT_FLOOD_BLOCK_BCAST;
    bcm_port_flood_block_set(port.swi_unit, port.swi_port, cpu, flags);
}

// The loopbacks.

// What a copper PHY needs to link with itself through a plug.
struct PhySetting {
    u32 reg;
    u32 value;
    std::optional<u32> selector; // written first, to choose what the register reads as
};
constexpr PhySetting plug_settings[] = {{0, 0x0040, {}}, {9, 0x1800, {}}, {24, 0x8400, 7}};
constexpr u32 plug_phy_types[] = {2, 8, 9, 14, 15, 16, 17, 18};

using PhyValues = std::array<u32, std::size(plug_settings)>;

// From a port's set-up until its restore.
constinit std::optional<PhyValues> saved_phy_values[max_units][max_chip_ports]{};

bool needs_plug_settings(const dev_priv_t& port)
{
    const auto type = static_cast<u32>(port.phy_type);
    return !current_medium(port).IF_IS_SFP &&
           std::find(std::begin(plug_phy_types), std::end(plug_phy_types), type) != std::end(plug_phy_types);
}

std::optional<PhyValues> read_phy_values(const dev_priv_t& port)
{
    PhyValues values{};
    for (size_t i = 0; i < values.size(); ++i) {
        const PhySetting& setting = plug_settings[i];
        if (setting.selector)
            bcm_port_phy_set(port.swi_unit, port.swi_port, 0, setting.reg, *setting.selector);
        if (bcm_port_phy_get(port.swi_unit, port.swi_port, 0, setting.reg, &values[i]) < 0)
            return std::nullopt;
    }
    return values;
}

// A PHY whose registers could not be saved is left alone.
void equip_lookback_extern_reg_set(const dev_priv_t& port, bool on)
{
    std::optional<PhyValues>& saved = saved_phy_values[port.swi_unit][port.swi_port];
    if (on && !needs_plug_settings(port))
        return;
    if (on && !saved)
        saved = read_phy_values(port);
    if (!saved)
        return;
    for (size_t i = 0; i < saved->size(); ++i) {
        const PhySetting& setting = plug_settings[i];
        bcm_port_phy_set(port.swi_unit, port.swi_port, 0, setting.reg, on ? setting.value : (*saved)[i]);
    }
    if (!on)
        saved.reset();
}

void equip_lookback_sw_reg_set(const dev_priv_t& port, bool on)
{
    bcm_port_loopback_set(port.swi_unit, port.swi_port, on ? BCM_PORT_LOOPBACK_MAC : BCM_PORT_LOOPBACK_NONE);
}

void equip_lookback_phy_reg_set(const dev_priv_t& port, bool on)
{
    bcm_port_loopback_set(port.swi_unit, port.swi_port, on ? BCM_PORT_LOOPBACK_PHY : BCM_PORT_LOOPBACK_NONE);
}

void set_loopback(const dev_priv_t& port, TestLoop mode, bool on)
{
    switch (mode) {
    case TestLoop::Mac: return equip_lookback_sw_reg_set(port, on);
    case TestLoop::Phy: return equip_lookback_phy_reg_set(port, on);
    case TestLoop::External: return equip_lookback_extern_reg_set(port, on);
    }
}

// The CPU's limits, which would drop the test's frames.

constexpr int limited_unit = 0;

// By queue, with the whole port at the end.
using CpuLimits = std::array<CpuLimit, whole_cpu_port + 1>;

// From the first set-up until the next restore.
constinit CpuLimits saved_cpu_limits{};
bool cpu_limits_saved;

void lift_cpu_limits(int unit)
{
    if (cpu_limits_saved)
        return;
    CpuLimit& whole = saved_cpu_limits[whole_cpu_port];
    int status = bcm_rate_cpu_port_get(unit, whole.rate, whole.burst);
    for (const u32 queue : Range(0U, whole_cpu_port))
        status |= bcm_rate_cpu_cos_get(unit, queue, saved_cpu_limits[queue].rate, saved_cpu_limits[queue].burst);
    if (status != 0)
        return;

    cpu_limits_saved = true;
    bcm_rate_cpu_port_set(unit, 0, 0);
    for (const u32 queue : Range(0U, whole_cpu_port))
        bcm_rate_cpu_cos_set(unit, queue, 0, 0);
}

void restore_cpu_limits(int unit)
{
    if (!std::exchange(cpu_limits_saved, false))
        return;
    for (const u32 queue : Range(0U, whole_cpu_port))
        bcm_rate_cpu_cos_set(unit, queue, saved_cpu_limits[queue].rate, saved_cpu_limits[queue].burst);
    bcm_rate_cpu_port_set(unit, saved_cpu_limits[whole_cpu_port].rate, saved_cpu_limits[whole_cpu_port].burst);
}

enum class CpuLimitStep { Lift, Restore };

void equip_cpu_rate_limit_set(int unit, CpuLimitStep step)
{
    if (bcm_dax_switch_name_cmp() == ChipFamily::Bcm56334)
        (step == CpuLimitStep::Lift ? lift_cpu_limits : restore_cpu_limits)(unit);
}

// Stays after the restore. A chip with eight queues refuses the others, which does no harm.
void equip_cpucar_set()
{
    CpcarHw wide_open = {.ulMode = CpuCarMode::Kbps, .ulCir = 1'000'000, .ulCbs = 2'000'000};
    for (; wide_open.ulQueueId <= whole_cpu_port; ++wide_open.ulQueueId)
        bcm_lom_cpu_protect_car_global_enable(&wide_open);
}

// One port.

void set_broadcast_storm_control(net_device& dev, u32 state)
{
    udelay(settle_us);
    bcm_dax_stormctrl_port_enable_set(dev, BCM_RATE_BCAST, state);
}

void set_port_up(net_device& dev, TestLoop mode)
{
    const dev_priv_t& port = *priv_of(dev);
    equip_port_set_vlan(port);
    pass_broadcasts_to_cpu(port, true);
    set_loopback(port, mode, true);
    set_broadcast_storm_control(dev, kel_disabled);
}

// The plugs of a test of all combo ports sit in their copper jacks.
constexpr bool tests_combo_jacks(const LoopbackTestRecord& record)
{
    return record.ifindex == 0 && record.mode == TestLoop::External && record.combo_only;
}

void restore_port(net_device& dev, const LoopbackTestRecord& record)
{
    const dev_priv_t& port = *priv_of(dev);
    pass_broadcasts_to_cpu(port, false);
    equip_port_del_vlan(port);
    set_loopback(port, record.mode, false);
    if (tests_combo_jacks(record)) {
        msleep(combo_settle_ms);
        bcm_dax_combo_port_medium_set(dev, ComboMedium::Auto);
    }
    set_broadcast_storm_control(dev, kel_enabled);
}

bool has_link(const dev_priv_t& port)
{
    int link = 0;
    return bcm_port_link_status_get(port.swi_unit, port.swi_port, &link) >= 0 && link;
}

template<typename IsReady>
bool wait_for_links(IsReady is_ready)
{
    for (int round = 1; !is_ready(); ++round) {
        if (round == link_rounds)
            return false;
        msleep(link_round_ms);
    }
    return true;
}

bool set_one_port_up(net_device& dev, TestLoop mode)
{
    const dev_priv_t& port = *priv_of(dev);
    set_port_up(dev, mode);
    if (wait_for_links([&] { return current_medium(port).IF_LINK_DOWN == 0 || has_link(port); }))
        return true;
    print("\r\ncheck %s up/down timeout!\r\n", port.long_name.data());
    return false;
}

// All ports.

bool is_selected(const net_device& dev, const LoopbackTestRecord& record)
{
    return is_port(dev) && is_in_slot(*priv_of(dev), record.slot) && passes_combo_filter(*priv_of(dev), record);
}

constexpr bool is_local_panel_port(const net_device& dev)
{
    return is_all_of(dev, IFF_KIND_PANEL | IFF_KIND_LOCAL);
}

struct LinkSurvey {
    u32 ports = 0;
    u32 ports_down = 0;
    std::array<PortBitmap, max_units> down{};
};

LinkSurvey survey_links(const LoopbackTestRecord& record)
{
    LinkSurvey survey;
    for (const net_device& dev : all_devices()) {
        if (!is_local_panel_port(dev) || !is_selected(dev, record))
            continue;
        ++survey.ports;
        if (const dev_priv_t& port = *priv_of(dev); !has_link(port)) {
            ++survey.ports_down;
            survey.down[port.swi_unit].add(port.swi_port);
        }
    }
    return survey;
}

void print_links_down(const LinkSurvey& survey)
{
    print("\r\n ==================================\r\n\r\n");
    print(" check port up/down timeout!\n");
    for (const net_device& dev : all_devices()) {
        if (is_local_panel_port(dev) && survey.down[priv_of(dev)->swi_unit].has(priv_of(dev)->swi_port))
            print(" %s  Link DOWN!\n", priv_of(dev)->long_name.data());
    }
    print("\r\n ==================================\r\n");
    print("Loopback test: Links ERROR!\n");
}

bool set_all_ports_up(const LoopbackTestRecord& record)
{
    for (net_device& dev : all_devices()) {
        if (!is_selected(dev, record))
            continue;
        if (tests_combo_jacks(record)) {
            bcm_dax_combo_port_medium_set(dev, ComboMedium::Copper);
            priv_of(dev)->media = media_copper;
            priv_of(dev)->combo_medium = ComboMedium::Copper;
        }
        set_port_up(dev, record.mode);
    }

    LinkSurvey survey;
    if (!wait_for_links([&] { return (survey = survey_links(record)).ports_down == 0; })) {
        print_links_down(survey);
        return false;
    }
    return !record.combo_only || survey.ports > 0;
}

} // namespace

int equip_loopback_cfg(const LoopbackTestRecord& record)
{
    if (record.ifindex == 0) {
        if (!set_all_ports_up(record))
            return -1;
    } else if (const DeviceRef dev = device_by_index(record.ifindex)) {
        if (!can_loop_back(*dev) || !set_one_port_up(*dev, record.mode))
            return -1;
    }
    equip_cpu_rate_limit_set(limited_unit, CpuLimitStep::Lift);
    equip_cpucar_set();
    return 0;
}

int equip_loopback_cfg_restore(const LoopbackTestRecord& record)
{
    if (record.ifindex == 0) {
        for (net_device& dev : all_devices()) {
            if (is_selected(dev, record))
                restore_port(dev, record);
        }
    } else if (const DeviceRef dev = device_by_index(record.ifindex)) {
        if (!can_loop_back(*dev))
            return -1;
        restore_port(*dev, record);
    }
    equip_cpu_rate_limit_set(limited_unit, CpuLimitStep::Restore);
    return 0;
}

} // namespace dax
