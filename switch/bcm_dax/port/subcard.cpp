// Plug-in sub-cards: keeping the card table up to date, and telling KEL of cards and their ports as they come and go.
//
// KEL makes and destroys the ports' devices itself, when it has heard the events.
#include "bcm_dax/port/internal.h"
#include "common/lock.h"
#include "common/memory.h"
#include "common/text.h"
#include "kel/event.h"
#include "kernel/workqueue.h"

namespace dax {

namespace {

// The kinds of slot lie below this, the types of card from it on.
constexpr s32 lowest_card_type = 5;

// Keeps registration, which runs in the work queue, and removal apart.
constinit mutex scard_lock{.name = "scard_lock"};

struct RegistrationWork {
    delayed_work work;
    u32 slot;
    u32 card_type;
};
static_assert(offsetof(RegistrationWork, work) == 0);

struct CardModel {
    u32 type;
    const char* name;
};

constexpr CardModel card_models[] = {
    {MOD_QSFP_X2, "MOD_QSFP_X2"},
    {MOD_GEF_X8, "MOD_GEF_X8"},
    {MOD_XGF_X8, "MOD_XGF_X8"},
    {MOD_GE_X8, "MOD_GE_X8"},
};

u32 first_subcard_slot()
{
    return dax_get()->bsp->first_scard_slot;
}

SubcardState describe_card(u32 slot, CardState state, u32 card_type, std::string_view name)
{
    SubcardState card = {.member = local_member_id(), .slot = slot, .state = state, .card_type = card_type};
    std::copy_n(name.begin(), std::min(name.size(), card.name.size()), card.name.begin());
    return card;
}

void report_card(u32 slot, CardState state, u32 card_type, std::string_view name)
{
    const SubcardState event = describe_card(slot, state, card_type, name);
    KEL_hwEventInvoke(KEL_HW_EVENT_SCARD_STATE, &event, sizeof(event));
}

SubcardPortEvent describe_port(u32 slot, const CardDesc& card, u32 row, CardState state)
{
    const PortDesc& desc = card.if_desc[row];
    SubcardPortEvent port = {.member = local_member_id(),
                             .slot = slot,
                             .panel_port = card.kind == MOD_QSFP_X2 ? desc.panel_port : row,
                             .state = state,
                             .phy_type_code = com_phy_type_get(desc.max_speed)};
    const u32 number = port.member * 1000 + slot * 100 + port.panel_port;
    const auto is_whole = switch_drv.swd_port_is_fortygige_changed;
    if (desc.max_speed == speed_10g && is_whole && is_whole(slot, row) == 0)
        format_to(port.name, "ten%ld%d", number, desc.split_index);
    else
        format_to(port.name, "eth%ld", number);
    return port;
}

void report_port(const SubcardPortEvent& event)
{
    KEL_hwEventInvoke(KEL_HW_EVENT_SCARD_PORT, &event, sizeof(event));
}

int register_card(u32 slot, u32 card_type)
{
    const MutexGuard lock(scard_lock);
    com_dax_subcard_info_get(slot, card_type);
    const CardDesc* const card = card_of_slot(slot);
    FAIL_IF(!card || !card->if_desc, Port, "slot %d card desc null", slot);
    const int status = call_slot(switch_drv.swd_subcard_register, slot);
    FAIL_IF(status != 0, Port, "scard_port_probe error, rc:%d", status);

    report_card(slot, CardState::Registered, card->kind, text_of(card->name));
    DAX_NOTICE(Port, "board 0x%x plugin", card->kind);
    for (u32 row = 1; row <= card->port_count; ++row) {
        if (card->if_desc[row].valid)
            report_port(describe_port(slot, *card, row, CardState::Registered));
    }
    return 0;
}

void com_dax_scard_register(work_struct* work)
{
    const Owned<RegistrationWork> item(reinterpret_cast<RegistrationWork*>(work));
    if (register_card(item->slot, item->card_type) != 0)
        hal_scard_pullout(item->slot - first_subcard_slot(), 1);
}

void retire_port(net_device& dev)
{
    dev_priv_t& port = *priv_of(dev);
    port.active = 0;
    take_carrier_down(dev);
    report_link_state(dev, false);

    if_media_t& medium = current_medium(port);
    if (medium.IF_SFP_EXIST) {
        const PortMediaEvent no_module = {.ifindex = dev.ifindex};
        KEL_hwEventInvoke(KEL_HW_EVENT_PORT_MEDIA, &no_module, sizeof(no_module));
        medium.IF_SFP_EXIST = 0;
    }
}

int remove_port(u32 slot, const CardDesc& card, u32 row)
{
    const PortDesc* const desc = port_desc_of(slot, row);
    if (!desc || !desc->valid) {
        DAX_NOTICE(Port, "slot %d port %d  is not valid \r\n", slot, row);
        return 0;
    }
    const int status = call_slot(switch_drv.swd_subcard_port_remove, slot, row);
    FAIL_IF(status != 0, Port, " port %d, rc:%d \n", row, status);

    if (const DeviceRef dev = device_by_unit_port(desc->unit, desc->chip_port))
        retire_port(*dev);
    const SubcardPortEvent event = describe_port(slot, card, row, CardState::Removed);
    report_port(event);
    DAX_NOTICE(Port, "remove port %s)\n\n", event.name.data());
    return 0;
}

void com_scard_invoke_plugin(u32 slot, u32 card_type)
{
    for (const CardModel& model : card_models) {
        if (model.type == card_type)
            return report_card(slot, CardState::Registered, card_type, model.name);
    }
    DAX_NOTICE(Port, "Unkown card type!");
}

// A card that was pulled during the start-up is removed, and whatever sits in its slot now is probed.
int scan_slot(u32 slot, const CardDesc& card)
{
    bsp_t* const bsp = dax_get()->bsp;
    const u32 slot_index = slot - first_subcard_slot();
    int status = 0;
    if (card.registered && card.registered_type != MOD_NONE)
        com_scard_invoke_plugin(slot, card.registered_type);
    if (card.registered && card.pending_removals != 0)
        status |= com_scard_remove(slot_index);
    if (hal_card_online_get(bsp, slot) && (!card.registered || card.pending_removals != 0))
        status |= com_scard_probe(slot_index, hal_card_type_get(bsp, slot));
    return status;
}

} // namespace

int com_dax_subcard_info_get(u32 slot, u32 card_type)
{
    call_slot(dax_get()->card_info_get, slot, card_type);
    CardDesc* const card = card_of_slot(slot);
    if (card && card->kind != slot_fixed && card->kind != slot_fixed_second)
        card->kind = card_type;
    return 0;
}

int com_scard_info_get(SubcardState* reply)
{
    for (const u32 slot : slots()) {
        const CardDesc* const card = card_of_slot(slot);
        if (!card || static_cast<s32>(card->kind) < lowest_card_type)
            continue;
        SubcardState entry = describe_card(slot, CardState::Registered, card->kind, text_of(card->name));
        entry.unused = reply[slot].unused;
        reply[slot] = entry;
    }
    return 0;
}

int com_dax_port_active(net_device&, dev_priv_t& port)
{
    port.active = 1;
    return 0;
}

int com_scard_probe(u32 slot_index, u32 card_type)
{
    const u32 slot = slot_index + first_subcard_slot();
    if (!kel_init_end) {
        if (CardDesc* const card = card_of_slot(slot))
            ++card->pending_probes;
        return 0;
    }

    DAX_NOTICE(Port, "probe slot %d type_id %d\n", slot, card_type);
    Owned<RegistrationWork> item = allocate<RegistrationWork>(Tag::Port);
    FAIL_IF(!item, Port, "MALLOC ERR\n");
    init_delayed_work(&item->work, com_dax_scard_register);
    item->slot = slot;
    item->card_type = card_type;
    schedule_delayed_work(&item.release()->work, 0);
    return 0;
}

int com_scard_remove(u32 slot_index)
{
    const u32 slot = slot_index + first_subcard_slot();
    const MutexGuard lock(scard_lock);
    CardDesc* const card = card_of_slot(slot);
    FAIL_IF(!card, Port, "slot %d card desc null", slot);
    if (!kel_init_end) {
        ++card->pending_removals;
        return 0;
    }

    hal_scard_init_status_set(0);
    DAX_NOTICE(Port, "remove slot %d type_id 0x%x", slot, card->kind);
    for (u32 row = 1; row <= card->port_count; ++row)
        TRY(remove_port(slot, *card, row));
    report_card(slot, CardState::Removed, card->kind, text_of(card->name));
    DAX_NOTICE(Port, "remove slot 0x%x)\n\n", slot);
    card->kind = slot_empty;
    return 0;
}

int com_scard_init()
{
    int status = 0;
    for (const u32 slot : slots()) {
        if (const CardDesc* const card = card_of_slot(slot))
            status |= scan_slot(slot, *card);
    }
    return status;
}

} // namespace dax
