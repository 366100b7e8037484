// The SDK's interface to a chip's OAM engine, which sends and watches CCMs by itself.
#pragma once

#include "sdk/l2.h"
#include "sdk/types.h"

#include <array>

inline constexpr int BCM_OAM_NO_ID = -1;

// The MAID, as it stands in a CCM.
using bcm_oam_group_name_t = std::array<u8, 48>;

// bcm_oam_group_info_t::faults, named after what the driver does about them.
inline constexpr u32 BCM_OAM_GROUP_FAULTS_LATCHED = 0x3; // either stays until the group's state entry is cleared
inline constexpr u32 BCM_OAM_GROUP_FAULT_FIRST = 0x4;
inline constexpr u32 BCM_OAM_GROUP_FAULT_SECOND = 0x8;

// A maintenance association.
struct bcm_oam_group_info_t {
    u32 flags = 0;
    int id = 0; // written by a create
    bcm_oam_group_name_t name{};
    u32 faults = 0;
    u32 read_preset = 0; // 2 before a read, which is refused otherwise; its meaning is not known

    bool operator==(const bcm_oam_group_info_t&) const = default;
};

// bcm_oam_endpoint_info_t::flags. The bits of the last two are not known one by one.
inline constexpr u32 BCM_OAM_ENDPOINT_WITH_ID = 0x2;
inline constexpr u32 BCM_OAM_ENDPOINT_REMOTE = 0x4;
inline constexpr u32 BCM_OAM_ENDPOINT_DELAY_MEASUREMENT = 0x40;
inline constexpr u32 BCM_OAM_ENDPOINT_LOSS_MEASUREMENT = 0x400;
inline constexpr u32 BCM_OAM_ENDPOINT_LOCAL = 0x3b0;
inline constexpr u32 BCM_OAM_ENDPOINT_LOCAL_REBUILT = 0x06000000;

// bcm_oam_endpoint_info_t::faults. Only the first has a known meaning.
inline constexpr u32 BCM_OAM_ENDPOINT_FAULT_CCM_LOSS = 0x1;
inline constexpr u32 BCM_OAM_ENDPOINT_FAULT_SECOND = 0x2;
inline constexpr u32 BCM_OAM_ENDPOINT_FAULT_THIRD = 0x4;
inline constexpr u32 BCM_OAM_ENDPOINT_FAULT_FOURTH = 0x8;

// A local or remote MEP. Each unit gives out its own ids.
struct bcm_oam_endpoint_info_t {
    u32 flags = 0;
    int id = 0; // written by a create, unless the flags bring one
    int type = 0;
    int group = 0;
    u16 name = 0; // the MEP id
    u32 level = 0;
    u32 ccm_period_ms = 0; // 0: no CCMs
    u16 vlan = 0;
    u16 inner_vlan = 0;
    bcm_gport_t gport = 0;
    bcm_mac_t dst_mac{};
    bcm_mac_t src_mac{};
    u8 packet_priority = 0;
    u16 outer_tpid = 0;
    u32 internal_priority = 0;
    u8 port_state = 0;
    u8 interface_state = 0;
    u32 lm_counter_base = 0; // written by a create with loss measurement
    u32 priority_map_id = 0;
    u32 faults = 0;
    u32 read_preset = 0; // 1 before a read, which is refused otherwise

    bool operator==(const bcm_oam_endpoint_info_t&) const = default;
};

// A bit for each type of event.
using bcm_oam_event_types_t = u64;
inline constexpr bcm_oam_event_types_t BCM_OAM_ALL_EVENTS = ~u64{0};

// Called from the SDK's event thread. Group and endpoint may be BCM_OAM_NO_ID.
using bcm_oam_event_cb = int (*)(int unit, u32 flags, int event_type, int group, int endpoint, void* user_data);

// The chip memory with the state of each group, by group id, and its two fields that latch.
inline constexpr int SOC_MEMORY_OAM_GROUP_STATE = 3678;
inline constexpr int SOC_FIELD_OAM_FIRST_LATCH = 68540;
inline constexpr int SOC_FIELD_OAM_SECOND_LATCH = 68544;

struct soc_mem_entry_t {
    u32 words[4];
};

extern "C" {

int bcm_oam_init(int unit);
// Registering the same callback again changes nothing.
int bcm_oam_event_register(int unit, bcm_oam_event_types_t types, bcm_oam_event_cb callback, void* user_data);

int bcm_oam_group_create(int unit, bcm_oam_group_info_t* group);
int bcm_oam_group_get(int unit, int id, bcm_oam_group_info_t* group);
int bcm_oam_group_destroy(int unit, int id);

int bcm_oam_endpoint_create(int unit, bcm_oam_endpoint_info_t* endpoint);
int bcm_oam_endpoint_get(int unit, int id, bcm_oam_endpoint_info_t* endpoint);
int bcm_oam_endpoint_destroy(int unit, int id);

int soc_mem_read(int unit, int memory, int index, soc_mem_entry_t* entry);
int soc_mem_write(int unit, int memory, int index, const soc_mem_entry_t* entry);
// Changes the copy only.
void soc_mem_field32_set(int unit, int memory, soc_mem_entry_t* entry, int field, u32 value);
}
