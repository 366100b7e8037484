// Debug commands and factory tests.
#pragma once

namespace dax {

// The factory tests that a board may offer.
int bcm_test_switch();
int bcm_vlan_chain_test();
int bcm_led_test();

// Runs the aging test if one is configured.
int equip_aging_init();

} // namespace dax
