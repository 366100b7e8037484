// What the topics of CFM share. A function that takes a record needs "oam_mutex" held.
#pragma once

#include "bcm_dax/core/core.h"
#include "bcm_dax/oam/cfm_lists.h"
#include "bcm_dax/oam/oam.h"
#include "common/device.h"
#include "common/memory.h"
#include "common/status.h"
#include "common/wire_ids.h"
#include "kernel/workqueue.h"

#include <optional>

namespace dax {

// Switching CFM on and off: cfm_control.cpp.

// Read by the receive path without a lock.
extern bool m_bCfmEnable;

int _bcm_lom_cfm_enable_set(const net_device& dev, bool enable);
// Turns CFM off on a port or group and takes its MEPs out of the engine. Their records stay.
int _bcm_lom_cfm_disable_set(const net_device& dev);

// Associations: cfm_ma.cpp.

struct LevelSpan {
    u32 lowest;
    u32 highest;
};

// Of the first eight MAs in the VLAN that have local MEPs; -1 if there is none.
int _cfm_get_max_level(u32 vlan, LevelSpan& levels);
// The VLAN's multicast entries to the CPU, with the rules that keep CCMs away from it. Disabling takes away those up to
// `level`, and puts back what the VLAN's MAs still need.
int _cfm_set_1mcast_2cpu_enable(u32 vlan);
int _cfm_set_1mcast_2cpu_disable(u32 level, u32 vlan);

// MEPs: cfm_mep.cpp.

// These take a MEP's endpoint and rules out of the chips, and need no device.
int release_mep(LmepRecord& mep);
int release_mep(RmepRecord& mep);
// The same for the endpoint alone. The local MEP's measurement rules go with it.
int release_endpoint(LmepRecord& mep);
int release_endpoint(RmepRecord& mep);

// Rules: cfm_rules.cpp. Results are 0 or -1, and a kept id is always what the ACL engine left.

// The rules that exist while CFM is on. One that fails does not keep the others from being tried.
void set_global_cfm_rules(bool enable);
void forget_ccm_rule_ids();

// There is an LTM rule for each chip port; a group's device gives each of its members one that matches the trunk.
constexpr u32 ltm_index(int unit, int port)
{
    constexpr int slots_per_unit = 32;
    return static_cast<u32>(slots_per_unit * unit + port);
}

int bcm_dax_ltm_acl_set(bool enable, const net_device& dev, u32 index);

// Lets an MA's CCMs pass blocked ports. Always 0.
int bcm_cfm_not_check_stg_rx(bool enable, MaRecord& ma);

// Traps the CCMs up to `level` whose source is unknown. Removal needs only the ids.
int bcm_dax_ccm2cpu_acl_set(const net_device* dev, u32 vlan, u32 level, bool enable, CcmRuleIds& acl_ids);

enum class CcmLevels : u32 { Any, Own };

// Traps a peer's CCMs for the software check. Removal needs no device.
int rmepCcm2cpuAclSet(const net_device* dev, RmepRecord& mep, CcmLevels levels, bool enable);
void remove_ccm_traps(RmepRecord& mep);

// Traps the LTMs of an MA's level in a VLAN. `mode` is kel_enabled or kel_disabled; VLAN 0 has no rule to move.
int bcm_cfm_ltm_2cpu_set(u32 vlan, MaRecord& ma, u32 mode);
int _cfm_ltm_2cpu_set(u32 old_vlan, u32 new_vlan, MaRecord& ma);

// Loss and delay measurement: cfm_measurement.cpp.

// MEPs with higher ids cannot be measured.
inline constexpr u32 measured_mep_ids = 8192;

void init_measurement();
bool has_lm_counters(u16 mep_id);
int bcm_lom_cfm_acl_set(const bcm_oam_endpoint_info_t& endpoint, const net_device& dev);
int bcm_lom_cfm_acl_del(EndpointId endpoint);

// Faults: cfm_faults.cpp.

int RegisterFunc(int unit, u32 flags, int event_type, int group, int endpoint, void* user_data);
void prepare_one_second_timer();
void restart_one_second_timer();

// Takes a reading of the engine as the state of a remote MEP, and queues its report. -1 for an unknown MEP.
int rmepListSetInt(int group_id, int endpoint_id, u32 group_faults, u32 endpoint_faults);

} // namespace dax
