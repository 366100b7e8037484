// What the files of the MAC area share.
#pragma once

#include "bcm_dax/core/core.h"
#include "bcm_dax/mac/mac.h"
#include "common/device.h"
#include "common/status.h"
#include "sdk/l2.h"

// How the log shows an address; takes MAC_BYTES.
#define MAC_TEXT "<%.2x:%.2x:%.2x:%.2x:%.2x:%.2x>"

namespace dax {

inline constexpr u32 learn_and_forward = BCM_PORT_LEARN_ADDRESS | BCM_PORT_LEARN_FORWARD;
inline constexpr u32 forward_only = BCM_PORT_LEARN_FORWARD;

inline bcm_l2_addr_t l2_entry_for(const MacAddress& mac, u32 vlan, u32 flags)
{
    bcm_l2_addr_t entry;
    bcm_l2_addr_t_init(&entry, mac, static_cast<u16>(vlan));
    entry.flags |= flags;
    return entry;
}

// False if the index names no device with a record.
bool point_at_port(bcm_l2_addr_t& entry, u32 ifindex);

constexpr bool is_on_a_module_port(const bcm_l2_addr_t& entry)
{
    return is_module_port(static_cast<u32>(entry.modid), entry.port);
}

// After a delete: the thing is not there, whether or not it was before.
constexpr bool is_gone(int status)
{
    return status == BCM_E_NONE || status == BCM_E_NOT_FOUND;
}

// Start-up.
void l2cache_reset();
void l2cache_open_to_users();
void mac_sync_init();
void dot1x_init();

// The SDK's callbacks.
void bcm_dax_mac_sync_callback(int unit, bcm_l2_addr_t* entry, int insert, void* user_data);
void _bcm_dax_l2_callback(int unit, bcm_l2_addr_t* entry, int insert, void* user_data);
void bcm_dax_mac_event_invoke(int unit, void* tree);

// What stack synchronisation is told of; both do nothing while it is off.
int bcm_dax_stack_mac_sync_event(int unit, const bcm_l2_addr_t& entry, MacSyncAction action);
void note_station_move(int unit, const bcm_l2_addr_t& entry);

} // namespace dax
