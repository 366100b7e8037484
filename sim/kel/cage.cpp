/*
 * Simulates the cages of the front panel and answers the board layer's calls about them. A test
 * plugs modules and cables, and the driver drives lines and writes PHY registers; these paths end
 * in update(), which works out whether the chip port sees light and whether a loss-of-signal
 * interrupt is due. The state is one Cage per panel port, shared by both sides. Calls from the
 * driver first pass through enter_call() or note_call(), under the name of the hal function, so
 * that a test can make the former fail.
 */
#include "sim/kel/cage.h"

#include "sim/base/stop.h"
#include "sim/kernel/scheduler.h"
#include "sim/sdk/link.h"
#include "sim/sdk/wire.h"

#include <algorithm>

namespace sim {
namespace {

constexpr u32 lanes_per_slot = 4;
constexpr u16 phy_reset = 0x8000;

// Entries appear on first use, with no module, no cable and the signal lost. References to them
// stay valid as others are added, because a map does not move its elements.
std::map<std::pair<u32, u32>, Cage> cages; // by slot and number

// KEL's port-bitmap index, on the boards whose cages interrupt: the main board's ports, then the lanes of each slot.
std::optional<u32> los_index(const PanelPort& port)
{
    const BoardModel& model = board().model;
    const u32 family = model.type & BSP_FAMILY_MASK;
    if (family != BSP_FAMILY_HAZEL && family != BSP_FAMILY_LARCH)
        return std::nullopt;
    if (port.slot < model.first_scard_slot)
        return port.number;
    const auto on_main_board = [&](const PanelPort& other) { return other.slot < model.first_scard_slot; };
    // Each slot takes four indexes even if its card has fewer ports. On hazel_g, with four main
    // ports, port 2 of slot 3 gets 4 + (3 - 2) * 4 + 2 = 10. The index counts from 1.
    const auto main_ports = static_cast<u32>(std::count_if(model.ports.begin(), model.ports.end(), on_main_board));
    return main_ports + (port.slot - model.first_scard_slot) * lanes_per_slot + port.number;
}

void deliver_los_interrupt()
{
    hal_los_info lost = {.pbase = 1, .pcnt = 64};
    // Reports the pending cages together, so losses that came close to each other may share one
    // interrupt. The flags stay set until the driver clears them by slot and port. Index 10
    // becomes bit 9 of the first word.
    for (const PanelPort& port : board().model.ports) {
        if (cage_of(port).los_interrupt_pending) {
            const u32 bit = *los_index(port) - 1;
            lost.pbmp[bit / 32] |= 1U << bit % 32;
        }
    }
    board_callbacks().los_interrupt(0, &lost);
}

// Passes a change in the cage on to the chip and to the loss-of-signal line.
void update(const PanelPort& port)
{
    Cage& cage = cage_of(port);
    const std::optional<Transceiver>& inside = cage.transceiver;
    // Light needs all four conditions. A disabled transmitter is not among them, so it leaves the
    // link alone.
    set_member(port_state.at(port.unit).lit, port.chip_port,
               inside && cage.cabled && !cage.in_reset && !inside->is_powered_down());
    announce_link(port.unit, port.chip_port);

    // Stores the new level and yields the old one, because only the step from present to lost may
    // interrupt. A cage starts as lost, so plugging a fibre module without a cable raises nothing.
    // A module that is not optical counts as having a signal even when uncabled.
    const bool was_lost = std::exchange(cage.signal_lost, !inside || (inside->optical && !cage.cabled));
    // A loss while the interrupt is disabled or not started is not remembered: enabling it later
    // raises nothing for that loss.
    if (cage.signal_lost && !was_lost && los_index(port) && board().los_irq_enabled && board().los_irq_started) {
        cage.los_interrupt_pending = true;
        // The driver may be in the middle of a call that led here, such as hal_sfp_txdis_set(), so
        // its handler is not called on the spot.
        defer_interrupt(deliver_los_interrupt);
    }
}

const PanelPort* find_cage(u32 slot, u32 number)
{
    const PanelPort* const port = find_panel_port(slot, number);
    return port && port->connector != Connector::Copper ? port : nullptr;
}

// Each kind of call reaches only its own kind of slot.
const PanelPort* main_board_cage(const bsp_t* bsp, u32 slot, u32 number)
{
    if (bsp != &board().descriptor)
        stop("the board layer was given something else than its descriptor");
    const u32 first = board().model.first_scard_slot;
    // With no sub-card slots each slot is the main board's; otherwise a sub-card's slot gives
    // null, and the call answers -1.
    return first == 0 || slot < first ? find_cage(slot, number) : nullptr;
}

const PanelPort* subcard_cage(u32 slot_index, u32 number)
{
    // On hazel_g index 1 is slot 3, while index 4 is slot 6, which is empty and gives null.
    const u32 slot = board().model.first_scard_slot + slot_index;
    return board().model.cards.contains(slot) ? find_cage(slot, number) : nullptr;
}

bool holds_module(const Cage& cage)
{
    return cage.transceiver.has_value();
}

bool has_lost_signal(const Cage& cage)
{
    return cage.signal_lost;
}

bool has_fault(const Cage& cage)
{
    return cage.transceiver && cage.transceiver->transmitter_fault;
}

// Slot and port are those of the call: a sub-card call names the index of its slot.
int read_line(u32 slot, u32 number, const PanelPort* port, bool (*is_asserted)(const Cage&),
              const char* call = __builtin_FUNCTION())
{
    // The call is entered before the port is tested, so it counts even where there is no cage. The
    // default argument picks up the name of the calling hal function. A refusal becomes -1 here,
    // whereas drive_line() hands its value on.
    return enter_call(call, any_unit, {slot, number}) != 0 || !port ? -1 : is_asserted(cage_of(*port));
}

int drive_line(u32 slot, u32 number, const PanelPort* port, bool Cage::*line, int asserted,
               const char* call = __builtin_FUNCTION())
{
    if (const int refusal = enter_call(call, any_unit, {slot, number, asserted}))
        return refusal;
    if (!port)
        return -1;
    cage_of(*port).*line = asserted;
    update(*port);
    return 0;
}

// The slot is the panel's own number for main board and sub-cards alike, not an index.
Transceiver* reach_module(u32 slot, u32 number, u32 offset, const char* call = __builtin_FUNCTION())
{
    const PanelPort* const port = find_cage(slot, number);
    if (enter_call(call, any_unit, {slot, number, offset}) != 0 || !port || !cage_of(*port).transceiver)
        return nullptr;
    return &*cage_of(*port).transceiver;
}

// The line that disables a fibre module's transmitter holds a copper module's PHY in reset.
u16* reach_phy_register(u32 slot, u32 number, u32 reg, u32 length, const char* call = __builtin_FUNCTION())
{
    Transceiver* const inside = reach_module(slot, number, reg, call);
    // Only whole 16-bit registers within the PHY's range can be reached, and a module without a
    // PHY has none.
    if (!inside || !inside->phy || reg >= inside->phy->size() || length != sizeof(u16))
        return nullptr;
    return cage_of(*find_cage(slot, number)).transmitter_disabled ? nullptr : &(*inside->phy)[reg];
}

void require_cage(const PanelPort& port)
{
    if (port.connector == Connector::Copper)
        stop("port " + std::to_string(port.number) + " has no cage");
}

} // namespace

Cage& cage_of(const PanelPort& port)
{
    return cages[{port.slot, port.number}];
}

void set_transceiver(const PanelPort& port, std::optional<Transceiver> transceiver)
{
    require_cage(port);
    // The cable and the driven lines stay as they were, so a module put into a cabled cage can
    // light up at once, and taking one out can raise the interrupt.
    cage_of(port).transceiver = transceiver;
    update(port);
}

void set_cage_cable(const PanelPort& port, bool plugged)
{
    require_cage(port);
    cage_of(port).cabled = plugged;
    update(port);
}

void set_jack_cable(const PanelPort& port, bool plugged)
{
    set_cable(port.unit, port.chip_port, plugged);
}

void set_panel_cable(const PanelPort& port, bool plugged)
{
    (port.connector == Connector::Cage ? set_cage_cable : set_jack_cable)(port, plugged);
}

Transceiver fitting_transceiver(const PanelPort& port)
{
    // A speed of 100 gives "100m", 10000 gives "10g" and 40000 gives "40g".
    return make_transceiver(port.speed < 1000 ? "100m" : std::to_string(port.speed / 1000) + "g");
}

} // namespace sim

using namespace sim;

int hal_sfp_exist_get(bsp_t* bsp, u32 slot, u32 port)
{
    return read_line(slot, port, main_board_cage(bsp, slot, port), holds_module);
}

int hal_sfp_rxlos_get(bsp_t* bsp, u32 slot, u32 port)
{
    return read_line(slot, port, main_board_cage(bsp, slot, port), has_lost_signal);
}

int hal_sfp_txfault_get(bsp_t* bsp, u32 slot, u32 port)
{
    return read_line(slot, port, main_board_cage(bsp, slot, port), has_fault);
}

int hal_scard_sfp_exist_get(u32 slot_index, u32 port)
{
    return read_line(slot_index, port, subcard_cage(slot_index, port), holds_module);
}

int hal_scard_rxlos_get(u32 slot_index, u32 port)
{
    return read_line(slot_index, port, subcard_cage(slot_index, port), has_lost_signal);
}

int hal_scard_sfp_txfault_get(u32 slot_index, u32 port)
{
    return read_line(slot_index, port, subcard_cage(slot_index, port), has_fault);
}

int hal_sfp_txdis_set(bsp_t* bsp, u32 slot, u32 port, int disable)
{
    return drive_line(slot, port, main_board_cage(bsp, slot, port), &Cage::transmitter_disabled, disable);
}

int hal_scard_sfp_txdisable_set(u32 slot_index, u32 port, int disable)
{
    return drive_line(slot_index, port, subcard_cage(slot_index, port), &Cage::transmitter_disabled, disable);
}

int hal_qsfp_reset(bsp_t* bsp, u32 slot, u32 port, int reset)
{
    if (bsp != &board().descriptor)
        stop("the board layer was given something else than its descriptor");
    // Unlike the other calls that take the descriptor, this one also reaches the cages of
    // sub-cards, such as the QSFP card in slot 2 of hazel_g.
    return drive_line(slot, port, find_cage(slot, port), &Cage::in_reset, reset);
}

int hal_port_sfp_read(u32 slot, u32 port, u32 offset, u8* bytes, u32 length)
{
    Transceiver* const inside = reach_module(slot, port, offset);
    return inside && inside->read(offset, {bytes, length}) ? 0 : -1;
}

int hal_port_sfp_write(u32 slot, u32 port, u32 offset, const u8* bytes, u32 length)
{
    Transceiver* const inside = reach_module(slot, port, offset);
    return inside && inside->write(offset, {bytes, length}) ? 0 : -1;
}

int hal_port_copper_phy_read(u32 slot, u32 port, u32 reg, u8* bytes, u32 length)
{
    const u16* const value = reach_phy_register(slot, port, reg, length);
    if (!value)
        return -1;
    // Registers travel with the high byte first: 0x1140 is passed as 0x11, 0x40.
    bytes[0] = *value >> 8;
    bytes[1] = *value & 0xff;
    return 0;
}

int hal_port_copper_phy_write(u32 slot, u32 port, u32 reg, const u8* bytes, u32 length)
{
    u16* const value = reach_phy_register(slot, port, reg, length);
    if (!value)
        return -1;
    *value = bytes[0] << 8 | bytes[1];
    // The reset bit clears itself: writing 0x9140 to register 0 leaves 0x1140.
    if (reg == 0)
        *value &= ~phy_reset;
    // The write may have changed whether the module is powered down, and with it the link.
    update(*find_cage(slot, port));
    return 0;
}

// The line's own latch is the one that counts here.
void hal_los_irq_clear(u32 index)
{
    note_call(__func__, any_unit, {index});
}

void hal_los_irq_clear_by_slotport(u32 slot, u32 port)
{
    note_call(__func__, any_unit, {slot, port});
    // Nothing else resets this flag; while it is set, the cage is reported again with each later
    // interrupt.
    if (const PanelPort* const panel = find_cage(slot, port))
        cage_of(*panel).los_interrupt_pending = false;
}

void hal_port_combo_led_set(u32 slot, u32 port, u32 medium)
{
    note_call(__func__, any_unit, {slot, port, medium});
    if (const PanelPort* const panel = find_cage(slot, port))
        cage_of(*panel).combo_led = medium;
}

void hal_port_poe_led_set(u32 slot, u32 port, int link)
{
    note_call(__func__, any_unit, {slot, port, link});
    // Looks up any panel port, since copper ports have this LED too.
    if (const PanelPort* const panel = find_panel_port(slot, port))
        cage_of(*panel).poe_led = link;
}
