// The driver's copy of what KEL has configured for CFM, and the fault reports that wait for KEL.
#pragma once

#include "bcm_dax/oam/records.h"
#include "common/list.h"
#include "common/lock.h"
#include "sdk/oam.h"

namespace dax {

// It selects the fault bits. An MA is Y.1731 when its MAID begins 00 00 00 01.
enum class CfmStandard : u32 { Ieee8021ag = 8021, ItuY1731 = 1731 };

// Each unit numbers its own endpoints, so an id means nothing without its unit.
struct EndpointId {
    int unit;
    int id; // BCM_OAM_NO_ID once the endpoint is destroyed: the engine gives the number out again

    constexpr bool operator==(const EndpointId&) const = default;
};

// Here and below, an ACL id is 0 while its rule does not exist.
using CcmRuleIds = std::array<u32, 4>;

struct LmepRecord {
    ListLink<LmepRecord> link;
    LocalMepInfo info;
    int group_id;
    EndpointId endpoint;
    CcmRuleIds ccm_acl_ids;
    u32 saved_interval; // while the port has CFM off
};

// The engine's own fault words, for whoever looks at a record.
struct EngineReading {
    u32 valid;
    u32 group_faults;
    u32 endpoint_faults;
};

struct RmepRecord {
    ListLink<RmepRecord> link;
    RemoteMepInfo info;
    u32 last_faults; // as KEL knows them
    int group_id;
    EndpointId iRMepHwId;
    EngineReading last_reading;
    bool mac_learned;
    u32 level_acl_id;
    u32 any_level_acl_id;
};

struct MaRecord {
    ListLink<MaRecord> link;
    List<LmepRecord> lmeps;
    List<RmepRecord> rmeps;
    MaInfo info;
    int group_id;    // the same on every unit
    u32 last_faults; // as last reported, for whichever remote MEP
    CfmStandard standard;
    u32 ltm_acl_id;
    bool bIsHaveMep;
    u32 no_stg_check_acl_id; // of the MAs with one level and VLAN, only one keeps it
};

// The MAs in the order of their creation.
extern List<MaRecord> m_lstCfm;

// "oam_mutex" guards the list and all records in it. It is recursive: every operation below takes it, and whoever uses
// a record holds it meanwhile. It comes before the lock of the fault queue.
extern sal_mutex_t m_ulCfmSemMa;

int bcmCfmDataInit();
int cfmDataShow();

// No check for duplicates.
int maListAdd(const MaInfo& info, int group_id);
MaRecord* maListGet(const MaKey& key);
int maListSet(const MaInfo& info);
MaRecord* maListFindByVlan(u32 vlan);
// Frees the MEP records too. Their endpoints and rules must be gone.
int maListDel(int group_id);

// For an unknown MA: 0, and nothing is added.
int lmepListAdd(const LocalMepInfo& info, int group_id, EndpointId endpoint, const CcmRuleIds& ccm_acl_ids);
LmepRecord* lmepListGet(const LocalMepInfo& key);
int lmepListSet(const LocalMepInfo& info);
int lmepListDel(int group_id, u16 mep_id);

// The new record; null when memory is short or the MA is unknown.
RmepRecord* rmepListAdd(const RemoteMepInfo& info, int group_id, EndpointId endpoint);
RmepRecord* find_rmep(const MaRecord& ma, u16 mep_id);
// Also overwrites the key with the stored record.
RmepRecord* rmepListGet(RemoteMepInfo& key);
int rmepListSet(const RemoteMepInfo& info);
int rmepListDel(int group_id, u16 mep_id);
// Copies in the first address that any remote MEP of the same VLAN has learnt; -1 if none has.
int rmepMacSyn(RemoteMepInfo& info);

// KEL walks its own lists, so these have nothing to give.
int maListGetNext();
int lmepListGetNext();
int rmepListGetNext();

// The fault queue.

// With no memory the report is lost.
int eventListAdd(const CfmFaultReport& report);
bool is_report_waiting(const CfmFaultReport& report);
// Offers KEL the oldest few reports. Those that it refuses stay.
int eventListDel();
// Sends all waiting reports of an MA at once, with these MA faults and a loss of CCMs in place of their own.
int eventListSet(const MaKey& ma, u32 ma_faults);
// Past the queue. Not 0: KEL refused it.
int raise_fault_event(const CfmFaultReport& report);

} // namespace dax
