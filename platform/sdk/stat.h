// The SDK's port counters. They go by number; each feature names the ones that it uses.
#pragma once

#include "sdk/types.h"

extern "C" {

// As the SDK last collected it, and fresh from the chip.
int bcm_stat_get(int unit, int port, int counter, u64* value);
int bcm_stat_sync_get(int unit, int port, int counter, u64* value);
int bcm_stat_clear(int unit, int port);
}
