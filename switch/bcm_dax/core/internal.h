// What the files of the module core share. Other features use core.h.
#pragma once

#include "bcm_dax/core/core.h"

namespace dax {

// Selects the board's tables and hands KEL the callback table. -1 for an unknown board type.
int bcm_board_init(DaxInfo& info);

int bcm_card_init();
int bcm_card_info_get(u32 slot, u32 card_type);

int dev_sysinfo_init(SysInfo& sys);
int stk_unit_init();
int bcm_sdk_init();
int bcm_poweroff_handler();

} // namespace dax
