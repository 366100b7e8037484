// The switch's network devices, and the packet path between them and the chips.
#pragma once

#include <array>
#include <span>

#include "common/device.h"
#include "kel/board.h"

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
// Tells KEL that a link has come up or gone down.
void report_link_state(const net_device& dev, bool up);

// Services for the board layer and the port code.

void poe_port_stat_change(const poe_port_change* change);

int dev_traffic_update(net_device& dev, int seconds);
int eth_stats_get(net_device& dev);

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

extern net_device* swi_up;

} // namespace dax
