#include "sim/kel/board.h"

#include "kel/console.h"
#include "kel/debug.h"
#include "sim/base/console.h"
#include "sim/base/faults.h"
#include "sim/base/stop.h"
#include "sim/kernel/scheduler.h"
#include "sim/sdk/chip.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

namespace sim {
namespace {

std::optional<Board> selected;

template<size_t Size>
void set_text(char (&field)[Size], std::string_view text)
{
    text.copy(field, Size - 1);
}

template<typename Predicate>
const PanelPort* find_port(Predicate matches)
{
    const std::vector<PanelPort>& ports = board().model.ports;
    const auto found = std::find_if(ports.begin(), ports.end(), matches);
    return found == ports.end() ? nullptr : &*found;
}

// Every call that takes the descriptor reaches the board through it.
Board& board_of(const bsp_t* bsp)
{
    if (bsp != &board().descriptor)
        stop("the board layer was given something else than its descriptor");
    return board();
}

} // namespace

Board& select_board(std::string_view name)
{
    const BoardModel* model = find_board_model(name);
    if (!model)
        stop("there is no board named " + std::string(name));

    Board& fresh = selected.emplace();
    fresh.model = *model;
    fresh.descriptor.first_scard_slot = model->first_scard_slot;
    fresh.cpld.fill(0xff);
    set_text(fresh.eeprom.board_name, model->name);
    set_text(fresh.eeprom.product_name, "dax " + model->name);
    set_text(fresh.eeprom.mac, "02:da:00:00:01:00");
    if (model->poe)
        fresh.poe_figures = {1, 0, 0, 24, 370, 30, 0, 44, 57, 95, 1, 2, 0};
    unit_count = static_cast<int>(model->chips.size());
    return fresh;
}

Board& board()
{
    return selected ? *selected : select_board(default_board);
}

const bsp_callbacks& board_callbacks()
{
    if (!board().descriptor.callbacks)
        stop("the driver has not handed its callbacks to the board layer");
    return *board().descriptor.callbacks;
}

const PanelPort* find_panel_port(u32 slot, u32 number)
{
    return find_port([&](const PanelPort& port) { return port.slot == slot && port.number == number; });
}

const PanelPort* find_panel_port(std::string_view device_name)
{
    constexpr std::string_view prefix = "eth";
    if (!device_name.starts_with(prefix))
        return nullptr;
    u32 number = 0;
    const char* end = device_name.data() + device_name.size();
    if (std::from_chars(device_name.data() + prefix.size(), end, number).ptr != end)
        return nullptr;
    return find_panel_port(number / 100 % 10, number % 100);
}

const PanelPort* panel_port_at(int unit, int chip_port)
{
    return find_port([&](const PanelPort& port) { return port.unit == unit && port.chip_port == chip_port; });
}

} // namespace sim

using sim::any_unit;
using sim::Board;
using sim::board;
using sim::board_of;
using sim::enter_call;
using sim::note_call;

bsp_t* bsp_get(int number)
{
    note_call(__func__, any_unit, {number});
    return number == 0 && board().has_descriptor ? &board().descriptor : nullptr;
}

u32 hal_bsp_type_get(int number)
{
    note_call(__func__, any_unit, {number});
    return number == 0 ? board().model.type : 0;
}

int hal_sysinfo_get(bsp_t* bsp)
{
    if (const int refusal = enter_call(__func__))
        return refusal;
    bsp->sysinfo = board_of(bsp).eeprom;
    return 0;
}

int hal_bsp_support_l3()
{
    note_call(__func__);
    return board().model.layer3;
}

int hal_bsp_no_pie_oid()
{
    note_call(__func__);
    return board().oid_is_fixed;
}

int hal_temp_support_get()
{
    note_call(__func__);
    return board().has_temperature_sensor;
}

u32 hal_sysimage_num_get()
{
    note_call(__func__);
    return board().image_count;
}

int hal_sys_enterprise_oid_get(u32* enterprise)
{
    if (const int refusal = enter_call(__func__))
        return refusal;
    *enterprise = board().enterprise;
    return 0;
}

int hal_sys_enterprise_oid_set(u32 enterprise)
{
    if (const int refusal = enter_call(__func__, any_unit, {enterprise}))
        return refusal;
    board().enterprise = enterprise;
    return 0;
}

void hal_erase_configs_enable(int enable)
{
    note_call(__func__, any_unit, {enable});
    board().erase_configs = enable;
}

void hal_sys_sync()
{
    note_call(__func__);
    ++board().syncs;
}

void hal_switch_shutdown(int shut)
{
    note_call(__func__, any_unit, {shut});
    board().switch_shut_down = shut;
}

int hal_bypass_enable(bsp_t* bsp, int enable)
{
    Board& box = board_of(bsp);
    if (const int refusal = enter_call(__func__, any_unit, {enable}))
        return refusal;
    box.bypass = enable;
    return 0;
}

int hal_wtd_get_mode()
{
    note_call(__func__);
    return board().watchdog;
}

void hal_wtd_enable()
{
    note_call(__func__);
    if (std::exchange(board().watchdog, true))
        sim::stop("the watchdog was started while it ran");
}

void hal_wtd_disable()
{
    note_call(__func__);
    board().watchdog = false;
}

int hal_sys_env_get(const char* name, char* value, u32 size)
{
    if (const int refusal = enter_call(__func__, any_unit, {size}))
        return refusal;
    const auto variable = board().environment.find(name);
    if (variable == board().environment.end() || size == 0)
        return -1;
    value[variable->second.copy(value, size - 1)] = '\0';
    return 0;
}

int hal_sys_env_set(const char* name, const char* value)
{
    if (const int refusal = enter_call(__func__))
        return refusal;
    board().environment[name] = value;
    return 0;
}

int hal_cpld_read(u32 reg, u8* value)
{
    if (const int refusal = enter_call(__func__, any_unit, {reg}))
        return refusal;
    if (reg >= board().cpld.size())
        return -1;
    *value = board().cpld[reg];
    return 0;
}

int hal_cpld_write(u32 reg, u8 value)
{
    if (const int refusal = enter_call(__func__, any_unit, {reg, value}))
        return refusal;
    if (reg >= board().cpld.size())
        return -1;
    board().cpld[reg] = value;
    return 0;
}

void hal_cpld_phy_unreset(bsp_cpld* cpld)
{
    note_call(__func__);
    if (cpld != &board().descriptor.cpld)
        sim::stop("the board layer was given something else than its CPLD block");
    board().phys_in_reset = false;
}

int hal_port_led_enable(bsp_t* bsp, int enable)
{
    Board& box = board_of(bsp);
    if (const int refusal = enter_call(__func__, any_unit, {enable}))
        return refusal;
    box.port_leds = enable;
    return 0;
}

int hal_mst_led_enable(bsp_t* bsp, int enable)
{
    Board& box = board_of(bsp);
    if (const int refusal = enter_call(__func__, any_unit, {enable}))
        return refusal;
    box.master_led = enable;
    return 0;
}

int hal_mgmt_led_set(bsp_t* bsp, u32 state)
{
    Board& box = board_of(bsp);
    if (const int refusal = enter_call(__func__, any_unit, {state}))
        return refusal;
    box.management_led = state;
    return 0;
}

int hal_alarm_set(bsp_t* bsp, int on)
{
    Board& box = board_of(bsp);
    if (const int refusal = enter_call(__func__, any_unit, {on}))
        return refusal;
    box.alarm_output = on;
    return 0;
}

void hal_irq_overabundance_alarm(const char* source, int line)
{
    note_call(__func__, any_unit, {line});
    ++board().interrupt_counts[source];
}

void hal_los_irq_enable()
{
    note_call(__func__);
    board().los_irq_enabled = true;
}

void hal_los_irq_start(int start)
{
    note_call(__func__, any_unit, {start});
    board().los_irq_started = start;
}

int hal_di_alarm_num_get(u32* count)
{
    if (const int refusal = enter_call(__func__))
        return refusal;
    *count = board().digital_inputs.size();
    return 0;
}

int hal_di_status_get(u32 input, u32* status)
{
    if (const int refusal = enter_call(__func__, any_unit, {input}))
        return refusal;
    if (input >= board().digital_inputs.size())
        return -1;
    *status = board().digital_inputs[input].status;
    return 0;
}

int hal_di_alarm_invoke(u32 input, u32 value)
{
    if (const int refusal = enter_call(__func__, any_unit, {input, value}))
        return refusal;
    if (input >= board().digital_inputs.size())
        return -1;
    board().digital_inputs[input].alarm = value;
    return 0;
}

u32 hal_card_type_get(bsp_t* bsp, u32 slot)
{
    note_call(__func__, any_unit, {slot});
    const auto& cards = board_of(bsp).model.cards;
    return cards.contains(slot) ? cards.at(slot) : MOD_NONE;
}

int hal_card_online_get(bsp_t* bsp, u32 slot)
{
    note_call(__func__, any_unit, {slot});
    return board_of(bsp).model.cards.contains(slot);
}

void hal_scard_pullout(u32 slot_index, int pulled)
{
    note_call(__func__, any_unit, {slot_index, pulled});
    if (pulled)
        board().model.cards.erase(board().model.first_scard_slot + slot_index);
}

int hal_scard_macaddr_get(u32 slot_index, char* text, u32 size)
{
    if (const int refusal = enter_call(__func__, any_unit, {slot_index, size}))
        return refusal;
    const u32 slot = board().model.first_scard_slot + slot_index;
    const std::string mac = sim::format("02:da:00:00:%02x:00", slot);
    if (!board().model.cards.contains(slot) || size <= mac.size())
        return -1;
    text[mac.copy(text, size)] = '\0';
    return 0;
}

void hal_scard_init_status_set(int done)
{
    note_call(__func__, any_unit, {done});
    board().scard_ready = done;
}

int hal_poe_check()
{
    note_call(__func__);
    return board().model.poe;
}

void poe_task_start()
{
    note_call(__func__);
    board().poe_task = true;
}

void hal_poe_kel_init_status_set(u32 done)
{
    note_call(__func__, any_unit, {done});
    board().poe_knows_kel_is_up = done;
}

poe_client* poe_client_get()
{
    note_call(__func__);
    static poe_client client;
    client.record = &board().poe_figures;
    return board().model.poe ? &client : nullptr;
}

int poe_port_current_voltage_get(poe_client* client, u32 port, u32* voltage)
{
    constexpr u32 supply_volts = 54;
    if (const int refusal = enter_call(__func__, any_unit, {port}))
        return refusal;
    if (client != poe_client_get() || port >= board().model.ports.size())
        return -1;
    *voltage = supply_volts;
    return 0;
}

int ctrl_c()
{
    note_call(__func__);
    const std::optional<sim::Duration> from = board().ctrl_c_pressed_from;
    return board().ctrl_c_pressed || (from && sim::now() >= *from);
}

void kel_link_messages_set(int on)
{
    note_call(__func__, any_unit, {on});
    board().link_messages = on;
}

void MemMonInit(int flags)
{
    note_call(__func__, any_unit, {flags});
    board().memory_monitor = true;
}

int rpf_filter(const sk_buff*, u32 direction)
{
    note_call(__func__, any_unit, {direction});
    return board().packet_filter_passes;
}

void packet_content_dump(const u8* data, u32 length)
{
    note_call(__func__, any_unit, {length});
    constexpr u32 bytes_per_line = 16;
    for (u32 i = 0; i < length; ++i) {
        const bool ends_line = (i + 1) % bytes_per_line == 0 || i + 1 == length;
        sim::console_write(sim::format("%02x%c", data[i], ends_line ? '\n' : ' '));
    }
}
