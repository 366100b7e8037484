// Passes a PoE port's change of state from the board layer on to KEL, which knows ports by interface index.
#include "bcm_dax/core/core.h"
#include "bcm_dax/net/net.h"
#include "common/log.h"
#include "common/text.h"
#include "kel/event.h"

namespace dax {

namespace {

constexpr u32 poe_slot = 1;

PoeState poe_state_of(u32 board_state)
{
    constexpr u32 board_state_fault = 0xffffffff;
    if (board_state == board_state_fault)
        return PoeState::Fault;
    return board_state > 0 ? PoeState::On : PoeState::Off;
}

// 0 if the PoE port has no device.
u32 ifindex_of_poe_port(u32 poe_port)
{
    const PortDesc* const desc = port_desc_of(poe_slot, poe_port);
    if (!desc)
        return 0;
    if (desc->chip_port >= max_chip_ports) {
        printk("%s[%d] port[%d] is too big. \r\n", __func__, __LINE__, desc->chip_port);
        return 0;
    }
    const DeviceRef dev = device_by_unit_port(desc->unit, desc->chip_port);
    if (!dev) {
        DAX_ERR(Poe, "@ %s[%d] dev=%p ", __func__, __LINE__, dev.get());
        return 0;
    }
    return dev->ifindex;
}

} // namespace

void poe_port_stat_change(const poe_port_change* change)
{
    const u32 ifindex = change ? ifindex_of_poe_port(change->port) : 0;
    if (ifindex == 0)
        return;
    DAX_NOTICE(Poe, "port[%d], state=%d, ifindex=%d, errCode=%d.", change->port, change->state, ifindex,
               change->error_code);
    PoePortEvent event = {.ifindex = ifindex, .error_code = change->error_code, .state = poe_state_of(change->state)};
    copy_text(event.text, text_of(change->text));
    KEL_hwEventInvoke(KEL_HW_EVENT_POE_PORT_STATE, &event, sizeof(event));
}

} // namespace dax
