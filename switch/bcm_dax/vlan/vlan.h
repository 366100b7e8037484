// VLANs, VLAN translation, spanning tree and interface modes.
#pragma once

#include "bcm_dax/vlan/classification.h"
#include "bcm_dax/vlan/interfaces.h"
#include "bcm_dax/vlan/isolation.h"
#include "bcm_dax/vlan/spanning_tree.h"
#include "bcm_dax/vlan/translation.h"
#include "common/bit_list.h"
#include "common/device.h"

namespace dax {

// The VLAN table.

// The VLAN of all routed ports. KEL's lists cannot name it.
inline constexpr u32 routed_port_vlan = 4095;

// Indexed by the VLAN id itself, unlike KEL's lists.
using VlanBitmap = BitSet<routed_port_vlan + 1>;

// No lock guards these two: change them atomically.
inline VlanBitmap vlanbmp;     // the VLANs that the driver has created in the chips
inline VlanBitmap subvlan_bmp; // those of them that were made for sub-interfaces

// Record of Command::VlanMembers. Two arrays of interface indexes follow it.
struct VlanPortRequest {
    struct Ports {
        u32 count;
        u32 offset; // from the start of the record
    };

    VlanList member_vlans;
    VlanList untagged_vlans;
    Ports member_ports;
    Ports untagged_ports;
};
static_assert(sizeof(VlanPortRequest) == 1040 && offsetof(VlanPortRequest, member_ports) == 1024);

struct VlanLearnRequest {
    u32 vlan;
    u32 mode; // kel_disabled switches learning off, anything else on
};
static_assert(sizeof(VlanLearnRequest) == 8);

// The VLAN of multi-active detection (MAD), whose frames must not travel over the stack links.
struct MadVlanRequest {
    u32 vlan;
    u32 mode; // kel_enabled switches detection on, anything else off
};
static_assert(sizeof(MadVlanRequest) == 8);

enum class Tagging { Tagged, Untagged };

int bcm_dax_vlan_init();

// Fails for a VLAN that exists. The CPU port and the stacking ports are members from the start.
int bcm_dax_vlan_create(u32 vlan);
// Leaves a sub-interface's VLAN alone, and answers 0 for it.
int bcm_dax_vlan_delete(u32 vlan);
// Both stop at the first VLAN that fails and take nothing back.
int bcm_dax_vlanlst_create(const VlanList& vlans);
int bcm_dax_vlanlst_delete(const VlanList& vlans);
int bcm_dax_vlan_learn_enable(const VlanLearnRequest& request);

int bcm_dax_vlan_port_add(const VlanPortRequest& request);
int bcm_dax_vlan_port_remove(const VlanPortRequest& request);
int bcm_dax_all_vlan_port_add(const net_device& dev, Tagging tagging);
// Both answer with the SDK's result.
int bcm_dax_vlan_port_egress_add(const net_device& dev, u32 vlan);
int bcm_dax_vlan_port_egress_del(const net_device& dev, u32 vlan);
int bcm_dax_mad_vlan_stk_set(const MadVlanRequest& request);
// Tells the features that follow a VLAN's members that a port has joined or left.
int bcm_dax_vlan_member_change_callback(int unit, u32 vlan, int port, bool added);

} // namespace dax
