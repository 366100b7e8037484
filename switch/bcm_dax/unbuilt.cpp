// Neutral bodies for the functions of features that are not built yet, one block per feature folder.
// clang-format off

// ---- diag ----
#include "bcm_dax/diag/diag.h"
namespace dax {
int bcm_test_switch() { return 0; }
int bcm_vlan_chain_test() { return 0; }
int bcm_led_test() { return 0; }
int equip_aging_init() { return 0; }
u32 loopback_test_packet_sending;
} // namespace dax
