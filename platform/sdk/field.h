// The SDK's field processor: groups of entries that match frames and act on them.
//
// Ids are above 0. What is done to an entry is staged, and reaches the chip when the entry is installed or reinstalled.
#pragma once

#include "sdk/types.h"

// Members of a qualifier set. Only these have a known meaning.
enum : u16 {
    BCM_FIELD_QUALIFY_STAGE_INGRESS = 68,
    BCM_FIELD_QUALIFY_STAGE_VLAN = 71,
    BCM_FIELD_QUALIFY_STAGE_EGRESS = 72,
    BCM_FIELD_QUALIFY_COUNT = 423,
};

// Qualifier q is bit q % 32 of word q / 32. The bits from BCM_FIELD_QUALIFY_COUNT on are the SDK's own.
struct bcm_field_qset_t {
    u32 words[20];

    constexpr void add(u32 qualifier) { words[qualifier / 32] |= 1U << qualifier % 32; }
    constexpr bool has(u32 qualifier) const { return words[qualifier / 32] >> qualifier % 32 & 1; }
    bool operator==(const bcm_field_qset_t&) const = default;
};
static_assert(sizeof(bcm_field_qset_t) == 80);

// Gp, Yp and Rp actions apply to green, yellow and red frames only.
enum class bcm_field_action_t : int {
    None = 0,
    CosQCpuNew = 1,
    PrioPktNew = 10,
    PrioIntNew = 14,
    DscpNew = 20,
    CopyToCpu = 23,
    CopyToCpuCancel = 24,
    SwitchToCpuCancel = 25,
    RedirectPort = 29,
    RedirectPbmp = 32,
    EgressMask = 37,
    Drop = 39,
    DropCancel = 40,
    MirrorIngress = 42,
    L3Switch = 48,
    RpDrop = 52,
    RpDropPrecedence = 54,
    RpSwitchToCpuCancel = 57,
    RpDscpNew = 61,
    RpEgressPrioPktNew = 64,
    RpPrioPktNew = 69,
    RpPrioIntNew = 81,
    YpDrop = 84,
    YpDropPrecedence = 86,
    YpSwitchToCpuCancel = 89,
    YpDscpNew = 93,
    YpEgressPrioPktNew = 96,
    YpPrioPktNew = 101,
    YpPrioIntNew = 113,
    ClassDestSet = 119,
    InnerVlanNew = 122,
    OuterVlanNew = 129,
    OuterVlanAdd = 130,
    EgressPrioPktNew = 133,
    GpDrop = 136,
    GpDropPrecedence = 138,
    GpCopyToCpu = 139,
    GpDscpNew = 145,
    GpEgressPrioPktNew = 150,
    GpPrioPktNew = 155,
    GpPrioIntNew = 167,
    DoNotCheckUrpf = 171,
    DoNotCheckVlan = 172,
    DoNotLearn = 173,
    OamUpMep = 191,
    OamTx = 192,
    OamLmepMdl = 193,
    OamServicePriMappingPtr = 194,
    OamLmBasePtr = 195,
    OamDmEnable = 196,
    OamLmEnable = 197,
    OamLmepEnable = 198,
    SrcMacNew = 200,
    DstMacNew = 201,
};

// Values of the DropPrecedence actions.
enum : u32 { BCM_FIELD_COLOR_GREEN = 1, BCM_FIELD_COLOR_YELLOW = 2, BCM_FIELD_COLOR_RED = 3 };

// Values of the PacketRes qualifier: how the chip resolved the destination. Storm control pairs them
// by these kinds; the layers are told apart as the simulator does it, by whether the frame is IP.
enum : u32 {
    BCM_FIELD_PACKET_UNKNOWN_UNICAST = 5,
    BCM_FIELD_PACKET_UNKNOWN_IP_MULTICAST = 6,
    BCM_FIELD_PACKET_UNKNOWN_MULTICAST = 9,
    BCM_FIELD_PACKET_UNKNOWN_IP_UNICAST = 11,
};

enum : u32 { BCM_FIELD_STP_FORWARDING = 4 };
enum : u8 { BCM_FIELD_VLAN_FORMAT_UNTAGGED = 0 };

// Values of the IpFrag qualifier, named after the host's fragment kind that selects each.
enum bcm_field_ip_frag_t : u32 {
    BCM_FIELD_IP_FRAG_KIND_0 = 0, // and kind 2
    BCM_FIELD_IP_FRAG_KIND_3 = 1,
    BCM_FIELD_IP_FRAG_KIND_5 = 2,
    BCM_FIELD_IP_FRAG_KIND_4 = 3,
    BCM_FIELD_IP_FRAG_KIND_1 = 4,
};

// What a range check compares.
enum : u32 {
    BCM_FIELD_RANGE_SOURCE_PORT = 0x1,
    BCM_FIELD_RANGE_DESTINATION_PORT = 0x2,
    BCM_FIELD_RANGE_OUTER_VLAN = 0x40
};

// Dropped here means out of profile.
enum bcm_field_stat_t : int {
    BCM_FIELD_STAT_PASSED_BYTES = 2,
    BCM_FIELD_STAT_PASSED_PACKETS = 3,
    BCM_FIELD_STAT_DROPPED_BYTES = 8,
    BCM_FIELD_STAT_DROPPED_PACKETS = 9,
};

struct bcm_field_group_status_t {
    int entries_total;
    int entry_count;
};

inline constexpr u32 BCM_FIELD_DATA_QUALIFIER_WITH_ID = 0x1;
inline constexpr int BCM_FIELD_DATA_FROM_FRAME_START = 0;

// A user-defined field.
struct bcm_field_data_qualifier_t {
    int id;
    u32 flags;
    int offset_base;
    u32 offset;
    u32 length;
};

enum : u16 {
    BCM_FIELD_DATA_FORMAT_UNTAGGED = 1,
    BCM_FIELD_DATA_FORMAT_ONE_TAG = 2,
    BCM_FIELD_DATA_FORMAT_TWO_TAGS = 4,
    BCM_FIELD_DATA_FORMAT_ANY = 0xffff,
};

// In the frames that the selectors describe, a user-defined field lies `relative_offset` bytes further on.
struct bcm_field_data_packet_format_t {
    int relative_offset;
    u16 tag_format;
    u16 other_selectors[5];

    bool operator==(const bcm_field_data_packet_format_t&) const = default;
};

extern "C" {

// Non-zero when the unit's chip has a VLAN stage.
int soc_has_vlan_stage(int unit);

int bcm_field_group_create(int unit, bcm_field_qset_t qset, int priority, int* group);
int bcm_field_group_create_id(int unit, bcm_field_qset_t qset, int priority, int group);
int bcm_field_group_set(int unit, int group, bcm_field_qset_t qset); // adds to what the group has
int bcm_field_group_destroy(int unit, int group);
int bcm_field_group_mode_get(int unit, int group, int* mode); // slices per entry, less one
int bcm_field_group_status_get(int unit, int group, bcm_field_group_status_t* status);

// Said before an entry is created: whether the SDK is to account for a counter, and for a meter.
void bcm_esw_field_free_counter_calc(int enable);
void bcm_esw_field_free_meter_calc(int enable);

int bcm_field_entry_create(int unit, int group, int* entry);
int bcm_field_entry_create_id(int unit, int group, int entry);
int bcm_field_entry_destroy(int unit, int entry); // detaches its policers and statistics
int bcm_field_entry_prio_set(int unit, int entry, int priority);
int bcm_field_entry_install(int unit, int entry);
int bcm_field_entry_reinstall(int unit, int entry);
int bcm_field_entry_enable_set(int unit, int entry, int enable);
int bcm_field_entry_policer_attach(int unit, int entry, int level, int policer);
int bcm_field_entry_stat_attach(int unit, int entry, int stat);

int bcm_field_action_add(int unit, int entry, bcm_field_action_t action, u32 first, u32 second);
int bcm_field_action_ports_add(int unit, int entry, bcm_field_action_t action, bcm_pbmp_t ports);
int bcm_field_action_mac_add(int unit, int entry, bcm_field_action_t action, const u8* mac);

int bcm_field_stat_create(int unit, int group, int count, const bcm_field_stat_t* kinds, int* stat);
int bcm_field_stat_create_id(int unit, int group, int count, const bcm_field_stat_t* kinds, int stat);
int bcm_field_stat_destroy(int unit, int stat); // refused while it is attached
int bcm_field_stat_get(int unit, int stat, bcm_field_stat_t kind, u64* value);
int bcm_field_stat_set(int unit, int stat, bcm_field_stat_t kind, u64 value);

int bcm_field_range_create(int unit, int* range, u32 flags, u32 lower, u32 upper);
int bcm_field_range_create_id(int unit, int range, u32 flags, u32 lower, u32 upper);
int bcm_field_range_destroy(int unit, int range);

// Writes the new id into the record, or reads it with BCM_FIELD_DATA_QUALIFIER_WITH_ID.
int bcm_field_data_qualifier_create(int unit, bcm_field_data_qualifier_t* qualifier);
int bcm_field_data_qualifier_get(int unit, int id, bcm_field_data_qualifier_t* qualifier);
int bcm_field_data_qualifier_destroy(int unit, int id);
int bcm_field_data_qualifier_packet_format_add(int unit, int id, const bcm_field_data_packet_format_t* format);
int bcm_field_qset_data_qualifier_add(int unit, bcm_field_qset_t* qset, int id);

// Forgets all that the entry matches, ranges and user-defined fields too. Its priority, actions, statistics and
// policers stay.
int bcm_field_qualify_clear(int unit, int entry);
int bcm_field_qualify_InPorts(int unit, int entry, bcm_pbmp_t data, bcm_pbmp_t mask);
int bcm_field_qualify_SrcPort(int unit, int entry, u32 module, u32 module_mask, u32 port, u32 port_mask);
int bcm_field_qualify_DstPort(int unit, int entry, u32 module, u32 module_mask, u32 port, u32 port_mask);
int bcm_field_qualify_SrcModPortGport(int unit, int entry, bcm_gport_t data);
int bcm_field_qualify_SrcModuleGport(int unit, int entry, bcm_gport_t data);
int bcm_field_qualify_IpFrag(int unit, int entry, bcm_field_ip_frag_t data);
int bcm_field_qualify_RangeCheck(int unit, int entry, int range, int invert);
int bcm_field_qualify_data(int unit, int entry, int id, const u8* data, const u8* mask, u32 length);
int bcm_field_qualify_DstMac(int unit, int entry, const u8* data, const u8* mask);
int bcm_field_qualify_SrcMac(int unit, int entry, const u8* data, const u8* mask);
int bcm_field_qualify_SrcIp6(int unit, int entry, const u8* data, const u8* mask);
int bcm_field_qualify_DstIp6(int unit, int entry, const u8* data, const u8* mask);
int bcm_field_qualify_InPort(int unit, int entry, u32 data, u32 mask);
int bcm_field_qualify_OutPort(int unit, int entry, u32 data, u32 mask);
int bcm_field_qualify_SrcTrunk(int unit, int entry, u32 data, u32 mask);
int bcm_field_qualify_PacketRes(int unit, int entry, u32 data, u32 mask);
int bcm_field_qualify_InterfaceClassL2(int unit, int entry, u32 data, u32 mask);
int bcm_field_qualify_InterfaceClassPort(int unit, int entry, u32 data, u32 mask);
int bcm_field_qualify_DstClassField(int unit, int entry, u32 data, u32 mask);
int bcm_field_qualify_VxlanNetworkId(int unit, int entry, u32 data, u32 mask);
int bcm_field_qualify_SrcIp(int unit, int entry, u32 data, u32 mask);
int bcm_field_qualify_DstIp(int unit, int entry, u32 data, u32 mask);
int bcm_field_qualify_Ip6FlowLabel(int unit, int entry, u32 data, u32 mask);
int bcm_field_qualify_L4SrcPort(int unit, int entry, u32 data, u32 mask);
int bcm_field_qualify_L4DstPort(int unit, int entry, u32 data, u32 mask);
int bcm_field_qualify_OuterVlanId(int unit, int entry, u16 data, u16 mask);
int bcm_field_qualify_InnerVlanId(int unit, int entry, u16 data, u16 mask);
int bcm_field_qualify_EtherType(int unit, int entry, u16 data, u16 mask);
int bcm_field_qualify_OuterVlanPri(int unit, int entry, u8 data, u8 mask);
int bcm_field_qualify_InnerVlanPri(int unit, int entry, u8 data, u8 mask);
int bcm_field_qualify_VlanFormat(int unit, int entry, u8 data, u8 mask);
int bcm_field_qualify_IngressStpState(int unit, int entry, u8 data, u8 mask);
int bcm_field_qualify_L2SrcHit(int unit, int entry, u8 data, u8 mask);
int bcm_field_qualify_ForwardingVlanValid(int unit, int entry, u8 data, u8 mask);
int bcm_field_qualify_Drop(int unit, int entry, u8 data, u8 mask);
int bcm_field_qualify_HiGig(int unit, int entry, u8 data, u8 mask);
int bcm_field_qualify_DSCP(int unit, int entry, u8 data, u8 mask);
int bcm_field_qualify_Ttl(int unit, int entry, u8 data, u8 mask);
int bcm_field_qualify_IpProtocol(int unit, int entry, u8 data, u8 mask);
int bcm_field_qualify_Ip6TrafficClass(int unit, int entry, u8 data, u8 mask);
int bcm_field_qualify_Ip6NextHeader(int unit, int entry, u8 data, u8 mask);
int bcm_field_qualify_ExtensionHeaderType(int unit, int entry, u8 data, u8 mask);
int bcm_field_qualify_TcpControl(int unit, int entry, u8 data, u8 mask);
}
