// The rules that trap, drop or police protocol packets.
//
// Nothing here takes a lock: start-up and hwapi commands come one at a time. Results are 0 or -1.
#pragma once

#include "bcm_dax/acl/acl.h"
#include "bcm_dax/protocol/control_frames.h"
#include "bcm_dax/protocol/numbers.h"
#include "bcm_dax/protocol/security.h"

#include <optional>

namespace dax {

// Start-up.

int bcm_lom_syscfg_init();
int bcm_lom_ntp_Init();
int bcm_lom_Dai_Init();

// Rules by protocol number.

// In place of an interface index.
inline constexpr u32 whole_switch = 0;

// The destinations of all IPv6 multicast, 33:33:xx:xx:xx:xx.
inline constexpr Masked<MacAddress> any_ipv6_group = {{0x33, 0x33}, {0xff, 0xff}};

// The id of each protocol's one ACL; 0 while it has none.
extern std::array<u32, protocol_count> sys_acl_info;
u32 _bcm_dax_sys_aclid_get(const net_device* unused, Protocol protocol);

// Adds a port to the protocol's one ACL, or takes it out. Disabling for any other interface removes the ACL.
int bcm_lom_protocol_enable_set(Protocol protocol, u32 ifindex, bool enable);
// Neighbour discovery in one VLAN: an ACL for each VLAN and protocol.
int bcm_lom_protocol_vlanid_enable_set(Protocol protocol, u32 vlan, bool enable);
// For groups and VLAN interfaces, which cannot share an ACL: one for each interface, key and protocol.
int bcm_lom_protocol_ag_vlan_enable_set(Protocol protocol, u32 ifindex, bool enable, u32 key = 0);
// Begins a rule that the caller completes and installs. The descriptor keeps its interface and ACL id.
int bcm_lom_protocol_acl_info_get(Protocol protocol, AclGroupDesc* acl, AclRuleRec& rule);
// Gives a stacking protocol or OSPF its CPU queue, for good.
int bcm_dax_protocol_cpu_queue_set(Protocol protocol);

// Frame size and flooding. An `enable` word is 1 for on and anything else for off.

int bcm_lom_max_frame_size_set(u32 bytes);
int bcm_lom_max_frame_size_get(u32& bytes);
int bcm_lom_dlf_forwarding_enable_set(s32 enable);
int bcm_lom_dlf_forwarding_enable_get(s32& enable);
int _bcm_sec_staticmove_filter(u32 mode);
int _bcm_sec_bcast_to_cpu(u32 enable);
int _bcm_sec_dlf_to_cpu(u32 enable);
int _bcm_sec_unknown_mcast_to_cpu(u32 enable);

// Switch-wide packet switches.

struct IgmpCpuCarRequest {
    u32 cir; // this or the burst 0: no limit
    u32 cbs;
};
static_assert(sizeof(IgmpCpuCarRequest) == 8);

struct ManagementFrameRequest {
    u32 vlan; // 0: any
    MacAddress mac;
};
static_assert(offsetof(ManagementFrameRequest, mac) == 4);

int bcm_dax_option_to_cpu(u32 value);
int bcm_dax_ipv6_extension_header_tocpu_set(u32 enable);
int bcm_lom_ipaddress_illegal_drop(u32 enable);
int bcm_lom_source_ipaddress_illegal_drop(u32 enable);
int bcm_dax_igmp_cpu_car_set(const IgmpCpuCarRequest* rate);
int bcm_dax_igmp_cpu_car_del();
int bcm_port_pppoe_policy_set(const net_device& dev, u32 enable);
int bcm_dax_ptp_packet_set(const net_device& dev, Protocol protocol, u32 enable);
int bcm_lom_mgt_frame_to_cpu_set(const MacAddress* mac, u32 vlan);
int bcm_lom_mgt_frame_to_cpu_del(const MacAddress* mac, u32 vlan);
int bcm_ptp_2cpu_set();
int bcm_ptp_2cpu_del();

// For the multicast code.

// The class of the VLANs whose unknown multicast the first of these drops.
inline constexpr u32 unknown_multicast_drop_class = 16;

int bcm_dax_unknow_multicast_drop_set(bool enable);
int bcm_dax_Ipv6_soft_reserve_multicast_pass_set(bool enable);

// For the route code: a counted reference to an L2 cache entry that sends this address to the CPU.
int bcm_route_protocol_tocpu(const MacAddress* mac, const char* name, bool enable);

// For the CFM code. Two of these act on every level from 0 to `last_level`.

int bcm_cfm_not_check_stg_tx(bool enable);
int bcm_cfm_1mcast_2cpu_set(u32 last_level, u32 vlan, bool enable);
int bcm_cfm_ccm_n2cpu_set(u32 last_level, u32 vlan, bool enable);
// Counts its callers.
int bcm_ccm_discard_set(u32 level, bool enable);
int bcm_cfm_lbr_2cpu_set(bool enable);

// The remote CPU: a stack member's chips run by the master.

// The address of the master's CPU, on which all members agree.
inline constexpr MacAddress master_cpu_mac = {0x00, 0xaa, 0xbb, 0x22, 0x33, 0x00};

struct RemoteCpuRequest {
    u32 master_unit;
    MacAddress stack_cpu_mac; // not in a delete
};
static_assert(offsetof(RemoteCpuRequest, stack_cpu_mac) == 4);

int bcm_dax_remote_cpu_init();
int _bcm_dax_remote_cpu_queue_set(bool enable);
// Switching off needs no address.
int bcm_dax_remote_cpu_enable(u32 master_unit, const MacAddress* stack_cpu_mac, bool enable);
int bcm_dax_stack_cpu_mac_set(const MacAddress* mac);
int bcm_erps_disable_vlan_check(const MacAddress* source, bool enable);
int bcm_lacp_disable_vlan_check(const MacAddress* source, bool enable);
int bcm_lbd_disable_vlan_check(bool enable);

// NTP interfaces, recorded by type (0 or 1) and VLAN.

// `mode` is kel_enabled or kel_disabled.
int bcm_lom_ntp_set(u32 type, u32 vlan, u32 mode);
std::optional<Protocol> bcm_ntp_acl_type_get(u32 type);
int bcm_ntp_set_to_cpu(u32 type, u32 vlan);
int bcm_ntp_del_to_cpu(u32 type, u32 vlan);
bool bcm_ntp_find_record(u32 type, u32 vlan);
int bcm_ntp_add_record(u32 type, u32 vlan);
int bcm_ntp_del_record(u32 type, u32 vlan);

} // namespace dax
