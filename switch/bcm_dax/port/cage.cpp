// Reaching a cage through the board layer: its status lines, its transmitter and its module's EEPROM.
#include "kel/cage.h"

#include "bcm_dax/port/internal.h"

#include <algorithm>

namespace dax {

namespace {

// The board layer counts the cages' sub-cards from this slot.
constexpr u32 first_cage_card_slot = 2;

struct StatusLine {
    int (*on_main_board)(bsp_t* bsp, u32 slot, u32 port);
    int (*on_subcard)(u32 slot_index, u32 port);
};

constexpr StatusLine presence_line = {hal_sfp_exist_get, hal_scard_sfp_exist_get};
constexpr StatusLine signal_loss_line = {hal_sfp_rxlos_get, hal_scard_rxlos_get};
constexpr StatusLine fault_line = {hal_sfp_txfault_get, hal_scard_sfp_txfault_get};

// Positive when asserted and negative when it cannot be read. Without a cage no line is asserted.
int read_line(const net_device& dev, const StatusLine& line)
{
    if (!is_local_port(dev) || !current_medium(*priv_of(dev)).IF_IS_SFP)
        return 0;
    const dev_priv_t& port = *priv_of(dev);
    if (is_subcard_slot(port.usp_slot))
        return line.on_subcard(port.usp_slot - first_cage_card_slot, port.usp_port);
    return line.on_main_board(dax_get()->bsp, port.usp_slot, port.usp_port);
}

SfpForm form_of(u8 identifier, SplitMode split)
{
    if (identifier == sfp_identifier || (identifier == qsfp_identifier && split == SplitMode::Lane))
        return SfpForm::Sfp;
    return identifier == qsfp_identifier && split == SplitMode::Whole ? SfpForm::Qsfp : SfpForm::Unknown;
}

// A sub-card's cages run at their own speed only.
u32 cage_abilities(int max_speed, bool on_subcard)
{
    using namespace cage_ability;
    switch (max_speed) {
    case speed_100m: return on_subcard ? 0 : main_board_to_1g;
    case speed_1g: return of_1g | (on_subcard ? 0 : main_board_to_1g);
    case speed_10g: return of_10g | (on_subcard ? 0 : of_1g);
    case speed_40g: return of_40g;
    default: return 0;
    }
}

} // namespace

int com_dax_sfp_exist_get(const net_device& dev, SfpPresence& presence)
{
    const int line = read_line(dev, presence_line);
    if (line < 0 && is_subcard_slot(priv_of(dev)->usp_slot))
        DAX_ERR(DigitalDiag, "%s(slot %d, port %d): 9555 read failed", dev.name, priv_of(dev)->usp_slot,
                priv_of(dev)->usp_port);
    presence = line > 0 ? SfpPresence::Present : SfpPresence::Absent;
    DAX_DEBUG(DigitalDiag, "port %s status:%lu", dev.name, presence);
    return 0;
}

bool has_module(const net_device& dev)
{
    SfpPresence presence{};
    com_dax_sfp_exist_get(dev, presence);
    return presence == SfpPresence::Present;
}

int com_dax_sfp_los_get(const net_device& dev, SfpSignal& signal)
{
    signal = read_line(dev, signal_loss_line) > 0 ? SfpSignal::Lost : SfpSignal::Received;
    DAX_DEBUG(DigitalDiag, "port %s status:%lu", dev.name, signal);
    return 0;
}

int com_dax_sfp_tx_fault_get(const net_device& dev, SfpTransmitter& transmitter)
{
    transmitter = read_line(dev, fault_line) > 0 ? SfpTransmitter::Faulty : SfpTransmitter::Sound;
    DAX_NOTICE(DigitalDiag, "%s: status:%lu", dev.name, transmitter);
    return 0;
}

int com_dax_sfp_type_get(const net_device& dev, SfpForm& form)
{
    if (!is_local_port(dev))
        return 0;
    SfpPresence presence{};
    com_dax_sfp_exist_get(dev, presence);
    if (presence == SfpPresence::Absent) {
        DAX_NOTICE(DigitalDiag, "SFP absent!");
        form = SfpForm::Unknown;
        return 0;
    }

    const dev_priv_t& port = *priv_of(dev);
    if (port.split_port)
        qsfp_select_page(port, 0);
    u8 identifier = 0;
    const int status =
        sfp_read(port, port.split_port ? qsfp_identifier_offset : sfp_identifier_offset, {&identifier, 1});
    form = form_of(identifier, port.split_mode);
    DAX_NOTICE(DigitalDiag, "%s: status:%lu", dev.name, form);
    return status;
}

int com_dax_sfp_port_support_ability_get(const net_device&, const dev_priv_t& port, u32& abilities)
{
    abilities = current_medium(port).IF_IS_SFP ? cage_abilities(port.max_speed, is_subcard_slot(port.usp_slot)) : 0;
    return 0;
}

int com_dax_sfp_tx_disable_set(const net_device& dev, bool disable)
{
    if (!is_local_port(dev))
        return 0;
    const dev_priv_t& port = *priv_of(dev);
    if (is_subcard_slot(port.usp_slot))
        hal_scard_sfp_txdisable_set(port.usp_slot - first_cage_card_slot, port.usp_port, disable);
    else
        hal_sfp_txdis_set(dax_get()->bsp, port.usp_slot, port.usp_port, disable);
    return 0;
}

int dev_fiber_down_set(net_device& dev, bool up)
{
    dev_priv_t& port = *priv_of(dev);
    if (!up && current_medium(port).IF_SFP_type == SfpKind::CopperAuto)
        return 0;

    const bool disable = !up;
    if (port.fiber_down_txctl == kel_disabled && port.fibre.sfp_tx_disabled != disable) {
        com_dax_sfp_tx_disable_set(dev, disable);
        port.fibre.sfp_tx_disabled = disable;
    }
    port.fibre.fiber_up = up;
    return 0;
}

int sfp_read(const dev_priv_t& port, u32 offset, std::span<u8> bytes)
{
    const int status = hal_port_sfp_read(port.usp_slot, port.usp_port, offset, bytes.data(), bytes.size());
    if (status != 0)
        std::fill(bytes.begin(), bytes.end(), 0);
    return status;
}

int sfp_write(const dev_priv_t& port, u32 offset, std::span<const u8> bytes)
{
    return hal_port_sfp_write(port.usp_slot, port.usp_port, offset, bytes.data(), bytes.size());
}

u8 sfp_byte(const dev_priv_t& port, u32 offset)
{
    u8 byte = 0;
    sfp_read(port, offset, {&byte, 1});
    return byte;
}

int qsfp_select_page(const dev_priv_t& port, u8 page)
{
    return sfp_write(port, qsfp_page_select, {&page, 1});
}

} // namespace dax
