// QinQ and VLAN translation. Other features get this through vlan.h.
//
// A request that makes translate entries is answered with a return ID in its record. KEL's delete brings that ID back,
// and it alone selects what is removed. Results are 0, -1 or xlate_table_full.
#pragma once

#include "common/bit_list.h"
#include "common/device.h"

#include <optional>

namespace dax {

inline constexpr int xlate_table_full = -3;

enum class XlateDirection : u32 { None = 0, Ingress = 2, Egress = 3 };

// What is done to a tag; any other value leaves it alone.
enum class TagMode : u32 { Replace = 2, Delete = 3, Add = 6 };

// What a request matches, and what it rewrites.
namespace xlate_flag {
inline constexpr u32 match_cvlan = 0x2;
inline constexpr u32 match_ccos = 0x4;
inline constexpr u32 match_svlan = 0x8;
inline constexpr u32 match_scos = 0x10;
inline constexpr u32 set_outer_vlan = 0x20;
inline constexpr u32 set_outer_cos = 0x40;
inline constexpr u32 set_inner_vlan = 0x80;
inline constexpr u32 set_inner_cos = 0x100;
inline constexpr u32 set_local_priority = 0x4000;

// A VlanMappingRequest has these two in their place.
inline constexpr u32 plain_match_cvlan = 0x8;
inline constexpr u32 plain_match_svlan = 0x10;
} // namespace xlate_flag

// The lists of these records use the bit behind VLAN 4094: for VLAN 4095, but in the customer list of a QinQ request
// for priority-tagged frames.

struct QinqRequest {
    u32 unused{};
    u32 outer_vid{};
    VlanList cvlans{};
    s32 return_id{};
};
static_assert(sizeof(QinqRequest) == 524);

struct QinqCosRequest {
    u32 unused{};
    VlanList cvlans{};
    u32 also_unused{};
    u32 ccos{};
    u32 outer_vid{};
    u32 outer_cos{};
    s32 local_pri{};
    u32 flags{};
    s32 return_id{};
};
static_assert(sizeof(QinqCosRequest) == 544 && offsetof(QinqCosRequest, ccos) == 520);

// For N:1 translation `svlans` are the customer VLANs, and `outer_vid` is the VLAN that they are mapped to.
struct VlanMappingRequest {
    u32 ifindex{};
    u32 outer_vid{};
    u32 inner_vid{};
    VlanList cvlans{};
    VlanList svlans{};
    TagMode inner_mode{};
    TagMode outer_mode{};
    u8 flags{};
    std::array<u8, 7> unused{};
    s32 return_id{};
};
static_assert(sizeof(VlanMappingRequest) == 1056 && offsetof(VlanMappingRequest, flags) == 1044);

struct VlanMappingCosRequest {
    u32 unused_0{};
    VlanList cvlans{};
    u32 unused_516{};
    u32 ccos{};
    VlanList svlans{};
    u32 unused_1036{};
    u32 scos{};
    u32 outer_vid{};
    u32 unused_1048{};
    u32 outer_cos{};
    u32 inner_vid{};
    u32 unused_1060{};
    u32 inner_cos{};
    u32 flags{};
    s32 return_id{};
};
static_assert(sizeof(VlanMappingCosRequest) == 1076 && offsetof(VlanMappingCosRequest, outer_vid) == 1044);

// Of selective QinQ, of VLAN mapping with both tags, and of the untag S-VLAN.
struct BothTagsRequest {
    u32 ulPortId{};
    u32 def_cvlan{};
    s32 local_pri{};
    VlanList cvlans{};
    u32 ccos{};
    VlanList svlans{};
    u32 scos{};
    u32 outer_vid{};
    u32 outer_cos{};
    u32 inner_vid{};
    u32 inner_cos{};
    TagMode inner_mode{};
    TagMode outer_mode{};
    u32 flags{};
    s32 return_id{};
};
static_assert(sizeof(BothTagsRequest) == 1076 && offsetof(BothTagsRequest, outer_vid) == 1044);

// Translate entries. For a device that a kind does not apply to: 0, and nothing is done.

// For local ports. A failed add takes its entries back.
int bcm_dax_qinq_add(const net_device& dev, QinqRequest* request);
int bcm_dax_qinq_del(const net_device& dev, const QinqRequest* request);
int bcm_dax_qinq_cos_add(const net_device& dev, QinqCosRequest* request);
int bcm_dax_qinq_cos_del(const net_device& dev, const QinqCosRequest* request);
int bcm_dax_vlan_mapping_add(const net_device& dev, VlanMappingRequest* request, XlateDirection direction);
int bcm_dax_vlan_mapping_del(const net_device& dev, const VlanMappingRequest* request, XlateDirection direction);
int bcm_dax_vlan_mapping_cos_add(const net_device& dev, VlanMappingCosRequest* request, XlateDirection direction);
int bcm_dax_vlan_mapping_cos_del(const net_device& dev, const VlanMappingCosRequest* request, XlateDirection direction);

// For local ports and groups. What a failed add has made stays until KEL deletes the return ID.
int bcm_dax_qinq_both_add(const net_device& dev, BothTagsRequest* request, XlateDirection direction);
int bcm_dax_qinq_both_del(const net_device& dev, const BothTagsRequest* request, XlateDirection direction);
int bcm_dax_vlan_mapping_both_add(const net_device& dev, BothTagsRequest* request, XlateDirection direction);
int bcm_dax_vlan_mapping_both_del(const net_device& dev, const BothTagsRequest* request, XlateDirection direction);

// The VLAN that a port's egress translation gives a frame of `svlan`, if any. The transmit thread calls it for every
// frame with a VLAN, also before bcm_dax_vlan_init.
std::optional<u16> vlan_egress_translation(u32 ifindex, u16 svlan);

// Settings of a port or a group; the device must have a record. A group's reach its present and future members, and a
// member that fails leaves the earlier ones set.

// The trust mode under which a port's QinQ does not set the chip's trust control.
inline constexpr u32 qinq_trust_special = 2;
inline constexpr u32 qinq_trust_ordinary = 1;

struct DefaultCvlanRequest {
    u32 pvid;
    u32 def_cvlan;
};

struct QinqEthertypeRequest {
    u32 ifindex{};
    u32 ether_type{};
    u32 unused{};
    u32 outer_vid{};
    u32 also_unused{};
};
static_assert(sizeof(DefaultCvlanRequest) == 8 && sizeof(QinqEthertypeRequest) == 20);

// An untag value: the S-VLAN, and above it four bits of priority, of which 8 and more mean the port's own.
inline constexpr u32 untag_priority_shift = 12;

int bcm_dax_qinq_enable(net_device& dev, dev_priv_t& port, u32 state);
// A port answers with the SDK's result. -1 for a device without a record.
int bcm_dax_qinq_trust_mode(net_device& dev, u32 mode);
int bcm_dax_port_vt_miss_drop(net_device& dev, dev_priv_t& port, u32 state);
// Only kept while the port is routed or has an untag S-VLAN. A group's does not reach the members.
int bcm_dax_pvid_set(const net_device& dev, dev_priv_t& port, u32 vlan);

// These two settings share the port's default action, so the end of one sets the other again.
int bcm_dax_port_def_vlan_set(net_device& dev, dev_priv_t& port, const DefaultCvlanRequest& request);
int bcm_dax_port_def_vlan_del(net_device& dev, const DefaultCvlanRequest& request);
int bcm_dax_qinq_untag_set(net_device& dev, const dev_priv_t& port, u32 untag);
int bcm_dax_qinq_untag_del(net_device& dev, u32 untag);

int bcm_dax_port_qinq_ether_set(const QinqEthertypeRequest* request);
int bcm_dax_port_qinq_ether_del(const QinqEthertypeRequest* request);

// Replays a group's settings on a port that has joined it, or takes them from one that has left.
int bcm_dax_qinq_ag_port_change_notify(u32 group_ifindex, u32 tgid, u32 member_ifindex, bool added);

// N:1 translation: many customer VLANs of a port into one S-VLAN.

// Rewrites the VLAN of the frames for one station.
struct Nto1AclRequest {
    MacAddress ucDmac{};
    u16 unused{};
    u32 ulOuterVlan{};
    u32 ulNewVlan{};
    u32 ulDaxContext{}; // the rule's ACL id
};
static_assert(sizeof(Nto1AclRequest) == 20);

// Payload of KEL_HW_EVENT_QINQ_VLAN_TRANS.
struct Nto1MacEvent {
    MacAddress source{};
    u16 padding{};
    u32 vlan{};
    u32 ifindex{};
};
static_assert(sizeof(Nto1MacEvent) == 16);

// A failed set takes back what it has made. Chips with virtual ports answer a delete with the SDK's result.
int bcm_dax_port_nto1_vlan_set(const net_device* dev, VlanMappingRequest* request);
int bcm_dax_port_nto1_vlan_del(const net_device* dev, VlanMappingRequest* request);
int bcm_dax_port_nto1_vlan_trans_acl_set(Nto1AclRequest* request, bool enable);

// Deletes the MAC entries of a port's N:1 virtual ports: of one VLAN, or with 0 of all. `flags` are the SDK's.
int bcm_dax_mac_del_by_vlan_gport(int unit, const net_device* dev, u32 vlan, u32 flags);

// Tells KEL the source of a frame that came in a translated VLAN. May be called in interrupt context.
int bcm_dax_port_nto1_mac_event(const u8* frame, const sk_buff* skb);

} // namespace dax
