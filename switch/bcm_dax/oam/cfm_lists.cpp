/*
 * Stores MAs in one list, with the local and remote MEPs of each in two lists inside its record,
 * and queues fault reports for KEL separately. MEP operations first find the MA, by key or by
 * engine group, and then the MEP by its id, mostly through templates shared by both kinds. The
 * records and the queue have a mutex each, and bcmCfmDataInit has to create both before any list
 * or queue is used. Lookups return pointers into the lists, so a caller holds m_ulCfmSemMa from
 * the lookup until it has finished with the record.
 */
#include "bcm_dax/oam/cfm_lists.h"

#include "common/memory.h"
#include "common/status.h"
#include "common/wire.h"
#include "kel/event.h"

namespace dax {

constinit List<MaRecord> m_lstCfm{};
sal_mutex_t m_ulCfmSemMa;

namespace {

constexpr u32 reports_per_delivery = 11;

struct CfmEventRecord {
    ListLink<CfmEventRecord> link;
    CfmFaultReport report;
};

constinit struct {
    List<CfmEventRecord> reports; // oldest first
    sal_mutex_t lock;             // guards `reports`
} m_cfmevent{};

// Derives the standard anew with each store, so it cannot fall out of step with the MAID. Leading
// bytes 00 00 00 01 load as 1 and give ItuY1731, while 01 00 00 00 loads as 0x01000000 and gives
// Ieee8021ag.
void store(MaRecord& ma, const MaInfo& info)
{
    constexpr u32 itu_maid_start = 1;
    ma.info = info;
    ma.standard = load_be32(info.maid.data()) == itu_maid_start ? CfmStandard::ItuY1731 : CfmStandard::Ieee8021ag;
}

// Takes no lock itself: the caller holds m_ulCfmSemMa. Null when no MA has the group.
MaRecord* ma_of_group(int group_id)
{
    return m_lstCfm.find([&](const MaRecord& ma) { return ma.group_id == group_id; });
}

// Unlinks before freeing, because the link lies inside the record. Pointers and references to the
// record are dead afterwards.
template<typename Record>
void erase(List<Record>& list, Record& record)
{
    list.remove(record);
    destroy(record);
}

template<typename Mep>
Mep* find_mep(const List<Mep>& meps, u16 mep_id)
{
    return meps.find([&](const Mep& mep) { return mep.info.mep_id == mep_id; });
}

// Null with the list unchanged when memory is short. The list owns the record from push_back until
// erase. There is no check for a MEP with the same id, and the caller still has to fill in the
// endpoint.
template<typename Mep>
Mep* append_mep(List<Mep>& meps, const decltype(Mep::info)& info, int group_id)
{
    Mep* const mep = allocate<Mep>(Tag::Oam).release();
    if (mep) {
        mep->info = info;
        mep->group_id = group_id;
        meps.push_back(*mep);
    }
    return mep;
}

// Replaces only the configuration; endpoint, ACL ids and fault state in the record stay. An
// unknown MA gives -1, but an unknown MEP gives 0 and stores nothing.
template<typename Mep>
int store_mep(List<Mep> MaRecord::*meps, const decltype(Mep::info)& info)
{
    const SdkMutexGuard lock(m_ulCfmSemMa);
    const MaRecord* const ma = maListGet(info.ma);
    if (!ma)
        return -1;
    if (Mep* const mep = find_mep(ma->*meps, info.mep_id))
        mep->info = info;
    return 0;
}

// A MEP that is not listed counts as erased and gives 0; only an unknown group gives -1.
template<typename Mep>
int erase_mep(List<Mep> MaRecord::*meps, int group_id, u16 mep_id)
{
    const SdkMutexGuard lock(m_ulCfmSemMa);
    MaRecord* const ma = ma_of_group(group_id);
    if (!ma)
        return -1;
    if (Mep* const mep = find_mep(ma->*meps, mep_id))
        erase(ma->*meps, *mep);
    return 0;
}

} // namespace

int bcmCfmDataInit()
{
    m_lstCfm = {};
    m_cfmevent.reports = {};
    m_ulCfmSemMa = sal_mutex_create("oam_mutex");
    m_cfmevent.lock = sal_mutex_create("oam_event_mutex");
    return m_ulCfmSemMa && m_cfmevent.lock ? 0 : -1;
}

int cfmDataShow()
{
    return 0;
}

int maListAdd(const MaInfo& info, int group_id)
{
    const SdkMutexGuard lock(m_ulCfmSemMa);
    MaRecord* const ma = allocate<MaRecord>(Tag::Oam).release();
    if (!ma)
        return -1;
    store(*ma, info);
    ma->group_id = group_id;
    m_lstCfm.push_back(*ma);
    return 0;
}

MaRecord* maListGet(const MaKey& key)
{
    const SdkMutexGuard lock(m_ulCfmSemMa);
    return m_lstCfm.find([&](const MaRecord& ma) { return ma.info.key == key; });
}

int maListSet(const MaInfo& info)
{
    const SdkMutexGuard lock(m_ulCfmSemMa);
    MaRecord* const ma = maListGet(info.key);
    if (!ma)
        return -1;
    store(*ma, info);
    return 0;
}

MaRecord* maListFindByVlan(u32 vlan)
{
    const SdkMutexGuard lock(m_ulCfmSemMa);
    return m_lstCfm.find([&](const MaRecord& ma) { return ma.info.vlan == vlan; });
}

int maListDel(int group_id)
{
    const SdkMutexGuard lock(m_ulCfmSemMa);
    MaRecord* const ma = ma_of_group(group_id);
    if (!ma)
        return 0;
    // The MEP records go first, since their lists lie inside the MA record that is freed last.
    for (LmepRecord& mep : ma->lmeps)
        erase(ma->lmeps, mep);
    for (RmepRecord& mep : ma->rmeps)
        erase(ma->rmeps, mep);
    erase(m_lstCfm, *ma);
    return 0;
}

int lmepListAdd(const LocalMepInfo& info, int group_id, EndpointId endpoint, const CcmRuleIds& ccm_acl_ids)
{
    const SdkMutexGuard lock(m_ulCfmSemMa);
    MaRecord* const ma = maListGet(info.ma);
    if (!ma)
        return 0;
    LmepRecord* const mep = append_mep(ma->lmeps, info, group_id);
    if (!mep)
        return -1;
    // Filled in after linking, which no other thread notices while the lock is held.
    mep->endpoint = endpoint;
    mep->ccm_acl_ids = ccm_acl_ids;
    return 0;
}

LmepRecord* lmepListGet(const LocalMepInfo& key)
{
    const SdkMutexGuard lock(m_ulCfmSemMa);
    const MaRecord* const ma = maListGet(key.ma);
    return ma ? find_mep(ma->lmeps, key.mep_id) : nullptr;
}

int lmepListSet(const LocalMepInfo& info)
{
    return store_mep(&MaRecord::lmeps, info);
}

int lmepListDel(int group_id, u16 mep_id)
{
    return erase_mep(&MaRecord::lmeps, group_id, mep_id);
}

RmepRecord* rmepListAdd(const RemoteMepInfo& info, int group_id, EndpointId endpoint)
{
    const SdkMutexGuard lock(m_ulCfmSemMa);
    MaRecord* const ma = maListGet(info.ma);
    RmepRecord* const mep = ma ? append_mep(ma->rmeps, info, group_id) : nullptr;
    if (mep)
        mep->iRMepHwId = endpoint;
    return mep;
}

RmepRecord* find_rmep(const MaRecord& ma, u16 mep_id)
{
    return find_mep(ma.rmeps, mep_id);
}

RmepRecord* rmepListGet(RemoteMepInfo& key)
{
    const SdkMutexGuard lock(m_ulCfmSemMa);
    const MaRecord* const ma = maListGet(key.ma);
    RmepRecord* const mep = ma ? find_rmep(*ma, key.mep_id) : nullptr;
    if (mep)
        key = mep->info;
    return mep;
}

int rmepListSet(const RemoteMepInfo& info)
{
    return store_mep(&MaRecord::rmeps, info);
}

int rmepListDel(int group_id, u16 mep_id)
{
    return erase_mep(&MaRecord::rmeps, group_id, mep_id);
}

int rmepMacSyn(RemoteMepInfo& info)
{
    const SdkMutexGuard lock(m_ulCfmSemMa);
    // A record with the right VLAN is passed over until its address has been learnt.
    const auto knows_address = [&](const RmepRecord& mep) { return mep.mac_learned && mep.info.vlan == info.vlan; };
    for (const MaRecord& ma : m_lstCfm) {
        if (const RmepRecord* const mep = ma.rmeps.find(knows_address)) {
            info.mac = mep->info.mac;
            return 0;
        }
    }
    return -1;
}

int maListGetNext()
{
    return 0;
}

int lmepListGetNext()
{
    return 0;
}

int rmepListGetNext()
{
    return 0;
}

int raise_fault_event(const CfmFaultReport& report)
{
    return KEL_hwEventInvoke(KEL_HW_EVENT_CFM_FAULT, &report, sizeof(report));
}

int eventListAdd(const CfmFaultReport& report)
{
    const SdkMutexGuard lock(m_cfmevent.lock);
    if (CfmEventRecord* const event = allocate<CfmEventRecord>(Tag::Oam).release()) {
        event->report = report;
        m_cfmevent.reports.push_back(*event);
        DAX_WARN(Oam, "Fault add record: Ma_Fault=0x%lx ,Mep_Fault=0x%lx.", report.ma_faults, report.mep_faults);
    }
    return 0;
}

bool is_report_waiting(const CfmFaultReport& report)
{
    const SdkMutexGuard lock(m_cfmevent.lock);
    return m_cfmevent.reports.find([&](const CfmEventRecord& event) { return event.report == report; }) != nullptr;
}

int eventListDel()
{
    const SdkMutexGuard lock(m_cfmevent.lock);
    u32 tried = 0;
    for (CfmEventRecord& event : m_cfmevent.reports) {
        // Counts refused reports as well as delivered ones. With 15 waiting, the first 11 are
        // offered, and the 12th raises tried to 12 and ends the loop; the rest wait for the next
        // call.
        if (++tried > reports_per_delivery)
            break;
        if (raise_fault_event(event.report) == 0)
            erase(m_cfmevent.reports, event);
    }
    return 0;
}

int eventListSet(const MaKey& ma, u32 ma_faults)
{
    const SdkMutexGuard lock(m_cfmevent.lock);
    for (CfmEventRecord& event : m_cfmevent.reports) {
        if (event.report.ma != ma)
            continue;
        event.report.ma_faults = ma_faults;
        event.report.mep_faults = mep_fault::ccm_loss;
        // The answer is ignored and the record goes either way, whereas eventListDel keeps a
        // refused report.
        raise_fault_event(event.report);
        erase(m_cfmevent.reports, event);
    }
    return 0;
}

} // namespace dax
