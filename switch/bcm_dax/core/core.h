// The module core: start-up and shut-down, the board's description and the box's place in a stack.
#pragma once

#include "bcm_dax/core/board_tables.h"
#include "bcm_dax/core/info.h"
#include "common/bits.h"

#include <span>

namespace dax {

// Allocated by the first call. If that fails, start-up ends at once, so no other caller ever sees null.
DaxInfo* dax_get();

int dax_switch_num_get();
int bcm_dax_switch_num_get();

// The chip units of the board, in order.
inline Range<int> units()
{
    return {0, dax_switch_num_get()};
}

// Calls `step` on every unit, whatever the answers, and gives their bitwise or: 0 only if every call answered 0.
template<typename Step>
int on_all_units(Step step)
{
    int status = 0;
    for (const int unit : units())
        status |= step(unit);
    return status;
}

// The slot numbers of the board, in order.
Range<u32> slots();

// Null for a slot that the board lacks.
CardDesc* card_of_slot(u32 slot);

// Null unless the slot has a port table and the row lies in 1..port count.
const PortDesc* port_desc_of(u32 slot, u32 row);

// The rows of the board's external-PHY table, without the one that ends it.
std::span<const ExternalPhy> external_phys();

// Complains each time it has to answer Unknown.
ChipFamily bcm_dax_switch_name_cmp();

inline constexpr u32 module_ids_per_unit = 10;

inline u32 local_member_id()
{
    return sys_info.member_id;
}

inline u32 module_id(int unit, u32 member_id = local_member_id())
{
    return member_id + module_ids_per_unit * static_cast<u32>(unit);
}

// 1 once KEL has reported the end of its own start-up.
extern u32 kel_init_end;
int switch_startup_ok_cb(bsp_t* bsp);

int bcm_sdk_destroy();
u32 bcm_sdk_detached();

// Record of the command that announces a stack upgrade.
struct StackUpgradeRequest {
    s32 upgrade;
    MacAddress mac;
};
static_assert(sizeof(StackUpgradeRequest) == 12);

// These store the box's stack identity, which takes effect at the next load.
int stk_unit_set(int unit);
int stk_mode_set(int mode);
int stk_upgrade_start_set(const StackUpgradeRequest& request);

} // namespace dax
