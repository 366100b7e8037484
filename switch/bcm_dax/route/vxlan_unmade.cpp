// The VXLAN objects and settings that this driver does not make. Their callers go on with the id 0.
#include "bcm_dax/route/vxlan.h"

namespace dax {

// clang-format off
int bcm_lom_vxlan_untrust_enable() { return 0; }
int bcm_dax_vxlan_modport_map() { return 0; }
int bcm_dax_vxlan_modid_set() { return 0; }
int bcm_dax_create_egr_obj(int, u32, bcm_if_t, const MacAddress&, bcm_gport_t, u16, bcm_if_t&) { return 0; }
int bcm_dax_next_hop_create(int, u32, u32, const MacAddress&, bcm_gport_t, u16, bcm_if_t&) { return 0; }
int bcm_dax_next_hop_delete(int, bcm_if_t) { return 0; }
int bcm_dax_l2_station_add(int, const MacAddress&, u16, int&) { return 0; }
int bcm_dax_l2_station_delete(int, int) { return 0; }
int bcm_dax_multipath_nhp_update(const VxlanTunnelRecord&, std::span<const bcm_if_t>) { return 0; }
int bcm_dax_create_vxlan_acc_vp(int, bcm_vxlan_port_t&, bcm_vpn_t, u32) { return 0; }
int bcm_dax_match_qinq_inner_tag_adjust() { return 0; }
// clang-format on

} // namespace dax
