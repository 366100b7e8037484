// What the files of unicast routing share.
#pragma once

#include "bcm_dax/core/core.h"
#include "bcm_dax/route/route.h"
#include "common/device.h"
#include "common/status.h"
#include "sdk/l3.h"

#define L3_CALL_ERROR "l3 call error code: %s."
#define TRY_L3(call) TRY_SDK(call, Route, L3_CALL_ERROR, ::bcm_errmsg(rv))

namespace dax {

inline constexpr u32 route_capacity = 16384;

int bcm_route_avl_compare_key(void* user_data, const void* key, const void* stored);
// Inserts `count` consecutive records, up to the first that fails.
int bcm_route_add(AvlTree* tree, AvlCompare compare, const RouteInfo* records, int count);

} // namespace dax
