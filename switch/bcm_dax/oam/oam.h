// Ethernet OAM: connectivity fault management (802.1ag, Y.1731) and link OAM (802.3ah).
//
// The protocols run in KEL. An `enable` word is 1 for on and anything else for off.
#pragma once

#include "bcm_dax/oam/records.h"
#include "kernel/netdevice.h"

namespace dax {

// CFM. It starts off, for the switch and on every port.

int bcm_lom_cfm_init();
int bcm_lom_cfm_global_enable_set(const u32* enable);
// Always 0.
int bcm_lom_port_cfm_enable_set(const net_device* dev, u32 enable);
// Answers for a local port only.
int bcm_lom_port_cfm_enable_get(const net_device& dev, u32& state);

// A set creates or updates. Deleting an MA deletes its MEPs; reading one gives only its MAID.
int bcm_lom_cfm_ma_set(const MaInfo& request);
int bcm_lom_cfm_ma_get(MaInfo& request);
int bcm_lom_cfm_ma_del(const MaInfo& request);

// A MEP on another member's port, or on a group without members, is not created, and the answer is 0.
int bcm_lom_cfm_lmep_set(LocalMepInfo& request);
int bcm_lom_cfm_lmep_get(LocalMepInfo& request);
int bcm_lom_cfm_lmep_del(const LocalMepInfo& request);
int bcm_lom_cfm_rmep_set(RemoteMepInfo& request);
int bcm_lom_cfm_rmep_get(RemoteMepInfo& request);
int bcm_lom_cfm_rmep_del(RemoteMepInfo& request);

// A MIP needs nothing of the chips.
int bcm_lom_cfm_mip_set();
int bcm_lom_cfm_mip_get();
int bcm_lom_cfm_mip_del();

// Link OAM. Only the ports that existed at start-up have it; any other device gives -1.

int bcm_dax_oam_init();
int bcm_dax_oam_port_discard_set(const net_device& dev, OamDiscardMode mode);
int bcm_dax_oam_port_loopback_set(const net_device& dev, u32 enable);
int bcm_dax_oam_port_error_frame_get(const net_device& dev, u32& count);
int bcm_dax_oam_port_symbol_errors_get(const net_device& dev, u32& count);

// A port gasps once it is enabled and has its TLVs.
int bcm_dax_oam_port_dyinggasp_set(const net_device& dev, u32 enable);
int bcm_dax_oam_port_tlv_set(const net_device& dev, const DyingGaspTlv& tlv);
int bcm_oam_send_dying_gasp();

// Called by the receive path for every frame, in interrupt context. The frame still has its tag, and its buffer holds
// at least 80 bytes.
int bcm_oam_is_loopback_enable(u32 ifindex);
void bcm_dax_remote_mac_handle(const u8* frame, u32 port, u32 trunk);

} // namespace dax
