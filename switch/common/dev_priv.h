// The device record: what the driver knows about a port, group, HiGig or CPU device.
//
// It is plain data and starts out all zero. Each feature keeps its words in a structure of its own,
// writes them from its hwapi handlers and takes no lock; the packet path only reads single words.
#pragma once

#include "common/address.h"
#include "common/index.h"
#include "common/port_bitmap.h"
#include "kernel/types.h"

#include <array>
#include <cstddef>
#include <type_traits>

struct net_device;

namespace dax {

struct DaxInfo;

inline constexpr int max_units = 2;
inline constexpr int max_chip_ports = 30;

// KEL's usual words for on and off. Where a field has never been set it is neither.
inline constexpr u32 kel_enabled = 1;
inline constexpr u32 kel_disabled = 2;

constexpr bool is_on_or_off(u32 word)
{
    return word == kel_enabled || word == kel_disabled;
}

// Speeds in Mb/s, as in max_speed.
inline constexpr int speed_none = -1;
inline constexpr int speed_10m = 10;
inline constexpr int speed_100m = 100;
inline constexpr int speed_1g = 1000;
inline constexpr int speed_10g = 10000;
inline constexpr int speed_40g = 40000;

enum class SpeedCode : u32 { None, Auto, M10, M100, G1, G10, G40, G40ReadBack };
enum class DuplexCode : u32 { None, Auto, Half, Full };
enum class SfpKind : u32 { Fibre, Copper, Combo, CopperAuto };
enum class SplitMode : u32 { None, Whole, Lane };
enum class ComboMedium : u32 { None, Auto, Fibre, Copper };

// The types without a part name are known only by how the port code treats them.
enum class PhyType : u32 {
    None = 0,
    Bcm52681 = 1,
    Bcm54640 = 2,
    Bcm8727 = 3,
    Type8 = 8,
    Serdes65lp = 10,
    Type11 = 11,
    Tsce = 12,
    Type13 = 13,
    Type15 = 15,
    Bcm54680 = 17,
    Xgxs16g = 29,
};

// dot3MauType of the IANA MAU MIB, but for 40G, where the number is KEL's.
enum class MauType : u32 {
    None = 0,
    Base10T = 5,
    Base100TxFull = 16,
    Base100FxFull = 18,
    Base1000XFull = 22,
    Base1000TFull = 30,
    Base10GX = 31,
    Base40G = 38,
};

// Bits of IF_FEATURE and IF_CUR_FEATURE.
namespace ability {
inline constexpr u32 valid = 0x2; // comes with every set of abilities
inline constexpr u32 autoneg = 0x10;
inline constexpr u32 full_duplex = 0x20;
inline constexpr u32 half_duplex = 0x40;
inline constexpr u32 speed_10m = 0x80;
inline constexpr u32 speed_100m = 0x100;
inline constexpr u32 speed_1g = 0x200;
inline constexpr u32 speed_10g = 0x400;
inline constexpr u32 speed_40g = 0x800;
} // namespace ability

// Values of dev_priv_t::media.
inline constexpr u32 media_fibre = 0;
inline constexpr u32 media_copper = 1;

// Bits of dev_priv_t::update_mode: how a link change is noticed.
inline constexpr u32 update_by_interrupt = 0x1;
inline constexpr u32 update_by_poll = 0x2;

// Bits of dev_priv_t::mirror_info.
inline constexpr u32 mirror_monitor = 0x1;
inline constexpr u32 mirror_ingress_source = 0x2;
inline constexpr u32 mirror_egress_source = 0x4;
inline constexpr u32 mirror_reflector = 0x10;

// KEL's spanning-tree states. The last two are to the chips what their namesakes are.
enum StpState : u32 {
    stp_disabled,
    stp_blocking,
    stp_learning,
    stp_forwarding,
    stp_also_blocking,
    stp_also_forwarding
};

inline constexpr u32 default_frame_size = 12288;

// One medium of a port. A combo port uses both of its blocks.
struct if_media_t {
    u32 IF_FEATURE;
    u32 IF_CUR_FEATURE; // IF_FEATURE narrowed by the module in the cage
    SpeedCode IF_SPEED_DEFAULT;
    DuplexCode IF_DUPLEX_DEFAULT;
    SpeedCode IF_SPEED;
    DuplexCode IF_DUPLEX;
    u32 IF_MDIX;
    u32 IF_INTF_TYPE;
    u32 IF_APPLY_PENDING;
    u32 IF_FLOW_CTRL;
    u32 unused;
    u32 IF_LINK_DOWN;
    SpeedCode IF_LINK_SPEED; // this and the next as read back at the last link change
    DuplexCode IF_LINK_DUPLEX;
    u32 IF_IS_SFP;
    SfpKind IF_SFP_type;
    u32 IF_SFP_EXIST; // always set on a fibre medium without a cage
    MauType mau;
    std::array<u32, 7> spare;
};
static_assert(sizeof(if_media_t) == 25 * sizeof(u32));
static_assert(offsetof(if_media_t, IF_IS_SFP) == 14 * sizeof(u32));

struct GroupWords {
    u32 tgid;                                      // 1..127; of a stack trunk the last digit of its name
    int sdk_trunk_id;                              // of a stack trunk, on its swi_unit
    u32 psc;                                       // load-sharing mode of a stack trunk
    std::array<PortBitmap, max_units> member_pbmp; // the local members, by chip unit
};

// A port's scheduler nodes, on the chips that build their queues from such.
struct SchedulerTree {
    bcm_gport_t qos_l0_gport;
    std::array<bcm_gport_t, 8> qos_l1_gport; // these three by queue
    std::array<bcm_gport_t, 8> qos_ucast_queue_gport;
    std::array<bcm_gport_t, 8> qos_mcast_queue_gport;
};

enum class StormMode : u32 { Packets = 0, Kbits = 1 };

struct PortStorm {
    u32 type;
    u32 enable; // kel_enabled or kel_disabled
    StormMode mode;
    u32 rate;
};

enum class QosTrust : u32 { Unset = 0, Cos = 1, Dscp = 2, Port = 3, CosAndDscp = 4 };

struct QosWords {
    QosTrust qos_trust;
    u32 qos_port_prio;
    u32 qos_prio_overwrite;
    std::array<u32, 8> qos_cos_drop_acl;
    std::array<u32, 64> qos_dscp_drop_acl;
    SchedulerTree tree;
    std::array<PortStorm, 3> qos_storm; // broadcast, multicast, unknown unicast
};

struct CpuCarWords {
    std::array<u32, 12> cpu_car_acl_id; // by CPU CAR type, from type 2
    std::array<u32, 2> cpu_car_dhcp_acl_id;
};

struct CfmWords {
    u32 ag_enable; // this and the next: kel_enabled or kel_disabled, but 0 on a device made after start-up
    u32 port_enable;
    u32 cfm_lmep_active; // 0: the port's local MEPs were last rebuilt without CCMs
};

struct FibreWords {
    u32 sfp_tx_disabled;
    u32 fiber_up;
};

struct UnidirectionalWords {
    u32 unidir_state;
    u32 unidir_los_down;
    u32 unidir_settle;
};

struct ProtectWords {
    u32 protect_en;
    std::array<u32, 4> for_kel;
};

struct VlanWords {
    std::array<u32, 4> for_kel;
    u32 pvid;
    u32 qinq_enable;
    u32 qinq_trust_mode;
    u32 qinq_def_cvlan;
    u32 qinq_untag_outer;
    u32 vt_miss_drop;
    u32 vlan_mac_enable;
    u32 vlan_ip_enable;
    u32 vlan_precedence;
    u32 vlan_ingress_filter;
    u32 vlan_outer_tpid;
    u32 vlan_inner_tpid;
    u32 pvlan_enable;
    std::array<u32, 2> pvlan_for_kel;
};

struct MacWords {
    u32 mac_limit; // 0: none
    std::array<u32, 2> unused;
    u32 mac_sec; // kel_enabled: frames from this port raise the MAC-security event
    u32 for_kel;
};

struct DhcpWords {
    u32 dhcp_snoop_state;
    u32 dhcp6_snoop_state;
};

struct LinkDelayWords {
    u32 LINK_DELAY_TIME; // seconds left
    u32 LINK_DELAY_CFG;
    u32 LINK_DELAY_PREPORTSTA; // the link as last seen
    u32 LINK_DELAY_RUN;
};

struct PowerDownWords {
    u32 apd_enable;
    u32 apd_down;
};

// The learn value that each of those with a say in a port's learning last asked for (see CmlRequester).
struct CmlWords {
    u32 first;
    u32 mac_security;
    u32 third;

    constexpr bool operator==(const CmlWords&) const = default;
};

struct LinkWords {
    u32 port_force_up_flag;
    u32 combo_led_media;
    u32 media_chg_process;
    u32 quick_linkscan;
    u32 link_work_pending; // changed atomically
};

struct SfpWords {
    u32 dac; // a direct-attach cable is plugged in
    int IF_SFP_SPEED;
    u32 LOS_STATUS;
    u32 AUTO_SPEED_SET;
    u32 checks_without_link;
};

enum class PairState : u32 { None, Ok, Open, Short, Unknown, OpenAndShort, Crosstalk };

// By pair, A to D.
struct CableDiagResult {
    std::array<u32, 4> length_m;
    std::array<PairState, 4> state;
};
static_assert(sizeof(CableDiagResult) == 32);

struct CableDiagWords {
    u32 cableDiagNoShut;
    u32 cable_diag_done;
    u32 cable_diag_wait;
    CableDiagResult cable_diag_result;
};

struct FactoryTestWords {
    u64 send_loss;
    u64 receive_loss;
    u32 total;
};

struct dev_priv_t {
    net_device* self;
    net_device* cpu_dev; // swi_up0, which sends this device's frames
    DaxInfo* info;

    GroupWords group;
    IndexLink<dev_priv_t> group_link; // among the ordinary groups, by id
    QosWords qos;
    CpuCarWords cpu_car;
    CfmWords cfm;

    std::array<char, 32> long_name;
    MacAddress port_mac;

    // The port block: KEL reads everything from here to usp_unit as it lies in memory. So no
    // pointers, no change of order, and new words go below the identity.
    u32 cfg_port_type; // 0: believe the module's EEPROM
    int max_speed;
    StpState stp_state; // of the port as a whole: forwarding or blocking
    u32 hg_encap;
    u32 update_mode;
    u32 media; // the current block of if_media
    PhyType phy_type;
    u32 mau_num; // 2 on a combo port, else 1
    FibreWords fibre;
    std::array<if_media_t, 2> if_media;
    u32 frame_size;
    u32 admstat; // 1: shut
    u32 fiber_down_txctl;
    u32 cml_mode; // MAC learning: kel_enabled or kel_disabled
    UnidirectionalWords unidir;
    ProtectWords protect;
    VlanWords vlan;
    MacWords mac;
    u32 combo;
    ComboMedium combo_medium;
    u32 combo_prio;
    u32 mirror_info;
    DhcpWords dhcp;
    LinkDelayWords link_delay;
    SplitMode split_mode;
    u32 split_port; // a 40G port or one of its lanes
    u32 l3_support;
    std::array<u32, 3> board_words_for_kel;
    PowerDownWords power_down;

    // Identity: where the port is on the panel, and on the chip.
    u32 usp_unit;
    u32 usp_slot;
    u32 usp_port;
    int swi_unit; // -1 on a stack trunk
    u32 swi_modid;
    int swi_port;
    int bcmx_lport;
    u32 snmpport;
    u32 trunk_id; // a port's group, or 0; a group's own tgid

    u32 link_status; // set while the link is up
    u32 active;      // the port takes part in link and transceiver handling
    u32 split_index;
    u32 card_type;
    std::array<u32, 4> board_words; // port-table words 14, 15 (of the panel port's row), 0, 16; the driver reads none
    u32 portpre;                    // 1: the port gets its row of the pre-emphasis table while it stacks

    CmlWords cml_words;

    LinkWords link;
    SfpWords sfp;
    CableDiagWords cable_diag;
    FactoryTestWords factory_test;
    u32 lb_acl_id; // of the rule of the port loopback test
};
static_assert(std::is_standard_layout_v<dev_priv_t> && std::is_trivially_copyable_v<dev_priv_t>);

inline constexpr std::size_t port_block_offset = offsetof(dev_priv_t, cfg_port_type);
inline constexpr std::size_t port_block_used = offsetof(dev_priv_t, usp_unit) - port_block_offset;
inline constexpr std::size_t port_block_size = 688;
static_assert(port_block_used <= port_block_size);

constexpr if_media_t& current_medium(dev_priv_t& port)
{
    return port.if_media[port.media];
}

constexpr const if_media_t& current_medium(const dev_priv_t& port)
{
    return port.if_media[port.media];
}

// The port as the chips of the whole stack know it.
constexpr bcm_gport_t gport_of(const dev_priv_t& port)
{
    return bcm_gport_modport(port.swi_modid, port.swi_port);
}

} // namespace dax
