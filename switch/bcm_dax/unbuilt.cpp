// Neutral bodies for the functions of features that are not built yet, one block per feature folder.
// clang-format off

// ---- port ----
#include "bcm_dax/port/port.h"
namespace dax {
int bcm_dax_port_init() { return 0; }
int bcm_dax_timestmap_init() { return 0; }
void bcm_dax_pbm_link_init() {}
void dax_timer_init() {}
void dax_timer_destroy() {}
int bcm_linkstatus_intr_enable(bool) { return 0; }
int bcm_port_interrupt_enable(net_device&, bool) { return 0; }
int phy_interrupt_enable(const ExternalPhy&, bool) { return 0; }
int phy_interrupt_clear(const ExternalPhy&, int) { return 0; }
int phy_inter_handler() { return 0; }
int com_los_inter_handler(int, const hal_los_info*) { return 0; }
DeviceRef ordinary_group_by_tgid(u32) { return {}; }
} // namespace dax

// ---- trunk ----
#include "bcm_dax/trunk/trunk.h"
namespace dax {
int bcm_stack_init() { return 0; }
int bcm_dax_get_apindex_by_agindex(u32, u32*) { return -1; }
} // namespace dax

// ---- acl ----
#include "bcm_dax/acl/acl.h"
namespace dax {
int bcm_acl_init() { return 0; }
} // namespace dax

// ---- qos ----
#include "bcm_dax/qos/qos.h"
namespace dax {
int bcm_dax_qos_init() { return 0; }
int bcm_lom_mirror_init() { return 0; }
net_device* bcm_lom_mtp_get_by_src_port(const net_device&) { return nullptr; }
} // namespace dax

// ---- vlan ----
#include "bcm_dax/vlan/vlan.h"
namespace dax {
int bcm_dax_vlan_init() { return 0; }
void dax_stginit() {}
std::optional<u16> vlan_egress_translation(u32, u16) { return {}; }
} // namespace dax

// ---- mac ----
#include "bcm_dax/mac/mac.h"
namespace dax {
int bcm_dax_mac_init() { return 0; }
int bcm_dax_mac_move_event(const u8*, const sk_buff*) { return 0; }
int bcm_dax_mac_sec_event(const u8*, const sk_buff*) { return 0; }
} // namespace dax

// ---- mcast ----
#include "bcm_dax/mcast/mcast.h"
namespace dax {
int bcm_lom_mcast_init() { return 0; }
} // namespace dax

// ---- protocol ----
#include "bcm_dax/protocol/protocol.h"
namespace dax {
int bcm_lom_syscfg_init() { return 0; }
int bcm_lom_ntp_Init() { return 0; }
int bcm_lom_Dai_Init() { return 0; }
} // namespace dax

// ---- route ----
#include "bcm_dax/route/route.h"
namespace dax {
int bcm_dax_route_init() { return 0; }
int bcm_dax_vxlan_init() { return 0; }
int bcm_dax_iptunnel_init() { return 0; }
} // namespace dax

// ---- oam ----
#include "bcm_dax/oam/oam.h"
namespace dax {
int bcm_dax_oam_init() { return 0; }
int bcm_lom_cfm_init() { return 0; }
int bcm_oam_send_dying_gasp() { return 0; }
int bcm_oam_is_loopback_enable(u32) { return 0; }
void bcm_dax_remote_mac_handle(const u8*, u32, u32) {}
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

// ---- workaround ----
#include "bcm_dax/workaround/workaround.h"
namespace dax {
void wa_mac_russia_net_set(const u8*) {}
} // namespace dax
