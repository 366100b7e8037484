// Neutral bodies for the functions of features that are not built yet, one block per feature folder.
// clang-format off

// ---- vlan ----
#include "bcm_dax/vlan/vlan.h"
namespace dax {
int vlan_translation_init() { return 0; }
int bcm_dax_qinq_ag_port_change_notify(u32, u32, u32, bool) { return 0; }
void bcm_dax_vlan_port_protected_stack_del_callback() {}
void bcm_dax_vlan_port_protected_stack_add_callback() {}
int bcm_dax_mac_del_by_vlan_gport(int, const net_device*, u32, u32) { return 0; }
std::optional<u16> vlan_egress_translation(u32, u16) { return {}; }
} // namespace dax

// ---- diag ----
#include "bcm_dax/diag/diag.h"
namespace dax {
int bcm_test_switch() { return 0; }
int bcm_vlan_chain_test() { return 0; }
int bcm_led_test() { return 0; }
int equip_aging_init() { return 0; }
u32 loopback_test_packet_sending;
} // namespace dax
