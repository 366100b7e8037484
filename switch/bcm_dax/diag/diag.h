// Debug commands and factory tests.
#pragma once

#include "kernel/types.h"

namespace dax {

// The factory tests that a board may offer.
int bcm_test_switch();
int bcm_vlan_chain_test();
int bcm_led_test();

// Runs the aging test if one is configured.
int equip_aging_init();

// While this is set the packet path sends only the loopback test's frames, and only counts what it receives.
extern u32 loopback_test_packet_sending;
// A test frame's source MAC ends in the system MAC's last byte plus this.
inline constexpr u8 loopback_test_mac_step = 10;

} // namespace dax
