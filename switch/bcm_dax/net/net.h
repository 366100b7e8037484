// The switch's network devices, and the packet path between them and the chips.
#pragma once

#include "common/device.h"
#include "kel/board.h"

#include <array>
#include <span>

namespace dax {

// Registries. The lookups are in common/device.h.

// Empties an entry of the module table and drops the reference that it held.
int dev_release_by_mod_port(u32 modid, int port);
// The interface index of the unit's first stacking front-panel port that is up, or 0.
u32 get_stk_panel_port_by_unit(int unit);
// Board callback: the panel port number; 0 for no device or one without a record.
u32 netdev_to_uspport(net_device* dev);

// Making and destroying port devices.

// Record of Command::PortDevice without an interface: a stack member has joined.
struct RemoteMemberRequest {
    std::array<u8, 24> unused;
    u32 member;
    std::array<u8, 76> also_unused;
    MacAddress system_mac;
};
static_assert(offsetof(RemoteMemberRequest, member) == 24);
static_assert(offsetof(RemoteMemberRequest, system_mac) == 104);

// Creates this member's port, HiGig and CPU devices. swi_up0 comes first.
void nyx_netdev_init();
// `remote_base` is the first port MAC of the other stack member that the port belongs to, or null.
int ap_create(u32 ifindex, const MacAddress* remote_base);
int remote_netdev_create(const RemoteMemberRequest& request);
// Both take the caller's reference: a device cannot be unregistered while it is held.
int ap_destroy(DeviceRef dev);
int remote_netdev_destroy(DeviceRef dev);

// Administrative state: `shut` is 1 or 0.

inline constexpr char management_port_name[] = "ob0";

int dev_shut(net_device& dev, u32 shut);
int remote_netdev_shutdown(net_device& dev, u32 shut);
int dev_shut_obs(net_device& dev, u32 shut);
void reset_out_band_phy(bool reset);
void bcm_ob_reset();

// Turn the carrier on or off, and the transmit queue with it.
void carrier_up(net_device& dev);
void carrier_down(net_device& dev);

struct LinkStateEvent {
    u32 ifindex;
    u32 down;
};
static_assert(sizeof(LinkStateEvent) == 8);

// Tells KEL that a link has come up or gone down.
void report_link_state(const net_device& dev, bool up);

// Services for the board layer and the port code.

enum class PoeState : u32 { Off, On, Fault };

struct PoePortEvent {
    u32 ifindex;
    u32 error_code;
    PoeState state;
    std::array<char, 64> text;
};
static_assert(sizeof(PoePortEvent) == 76);

void poe_port_stat_change(const poe_port_change* change);

int dev_traffic_update(net_device& dev, int seconds);
int eth_stats_get(net_device& dev);

bool is_subcard_slot(u32 slot);

// Sets the abilities and the MAU type of the current medium from the port's maximum speed.
void com_port_feature_set(net_device& dev);

// Duplex as the speed and duplex code passes it around.
inline constexpr int duplex_half = 0;
inline constexpr int duplex_full = 1;
inline constexpr int duplex_auto = 3;

// In Mb/s; 0 for automatic.
int com_port_speed_xform(SpeedCode code);
int com_port_duplex_xform(DuplexCode code);
// KEL's PHY type code for a speed, or 0.
u32 com_phy_type_get(int speed_mbps);
// What a port type configured by KEL stands for. An unknown type gives -1 and leaves the outputs.
int sfp_port_type_trans(u32 port_type, SfpKind& kind, int& speed_mbps);
// Takes the layer-3 features out of KEL's feature bit list.
void dev_l3_feature_clear(std::span<u8> features);

// The packet path.

// How a packet is to be sent: the low bits of pkt_info.flag.
enum class TxKind : u32 {
    Unset = 0,
    DestIf = 1,        // out of the port or group that it names
    VlanBroadcast = 2, // flooded in its VLAN
    Arl = 4,           // switched by the chip, as is every kind that has no name here
    Neighbor = 8,      // to the CPU behind a stacking port
    DestCpu = 16,      // to the CPU of the stack member `dst_unit`
    ForwardTo = 32,    // forwarded by the chip to the port or group that it names
    Nat = 63,
};
inline constexpr u32 tx_kind_mask = 0x3f;

// The two bits above the kind. An option counts only when it stands alone.
inline constexpr u32 tx_option_mask = 0xc0;
inline constexpr u32 tx_option_sdk_flag = 0x40;
inline constexpr u32 tx_option_higig = 0x80; // a HiGig frame that the SDK prepares

// The CPU packet device, through which all others send. Null if it could not be made.
extern net_device* swi_up;

// Sends a packet of a port or group, whose record must name the CPU packet device.
void hand_to_cpu_device(sk_buff& skb, const net_device& sender);
// How long a device whose record names none stalls a sender, each time with a line on the console: the sender can
// only be refused.
inline constexpr u32 no_cpu_device_pause_ms = 5;

// Frames sent as VLAN floods, in Ethernet mode, and straight out of one port.
extern u32 tx_bc;
extern u32 tx_ether;
extern u32 tx_bypass;

// The transmit records that are free.
u32 tx_buf_num();

// Creates swi_up0 and starts the transmit thread.
int bcm_net_init();
int bcm_net_rx_start();
// Ends the transmit thread; whatever is sent afterwards is dropped.
void bnet_tx_destroy();

} // namespace dax
