// Local and remote MEPs. Each is an endpoint in the OAM engine of its interface's unit, which for a group is unit 0.
#include "bcm_dax/oam/cfm.h"
#include "common/wire.h"
#include "sdk/port.h"
#include "sdk/trunk.h"

namespace dax {
namespace {

// The CCM period in milliseconds, by interval code.
constexpr std::array<u32, 8> m_iCfmInter = {0, 3, 10, 100, 1000, 10000, 60000, 600000};

// Every bit that a new remote MEP turns out to lack counts as cleared, so KEL is told its state within a second.
constexpr u32 faults_not_known = 0xff;

// Keeps the low five bits of a gport: one that ends in 0x25 gives chip port 5.
constexpr u32 chip_port_mask = 0x1f;

// Finds the gport of a MEP's interface. A result ends the command: the MEP is not, or cannot be, on these chips.
std::optional<int> locate(const net_device& dev, bcm_gport_t& gport)
{
    // The MEP is not served by these chips, so the command ends as a success with nothing built or
    // stored. An empty trunk below ends the same way, while a device without private data gives
    // -1.
    if (is_remote_port(dev))
        return 0;
    const dev_priv_t* const interface = priv_of(dev);
    if (!interface)
        return -1;

    if (is_port(dev)) {
        TRY_CALL(bcm_port_gport_get(interface->swi_unit, interface->swi_port, &gport), Oam);
    } else if (is_group(dev)) {
        gport = bcm_gport_trunk(interface->group.tgid);
        bcm_trunk_info_t trunk;
        int member_count = 0;
        // With room for 0 members and no array, the call gives just the count.
        TRY_CALL(bcm_trunk_get(interface->swi_unit, interface->group.tgid, &trunk, 0, nullptr, &member_count), Oam);
        if (member_count == 0) {
            DAX_ERR(Oam, "trunk err: member_count = %d", member_count);
            return 0;
        }
    }
    return std::nullopt;
}

bool has_cfm_disabled(const net_device& dev)
{
    const CfmWords& cfm = priv_of(dev)->cfm;
    return (is_group(dev) ? cfm.ag_enable : cfm.port_enable) == kel_disabled;
}

// mep.interval indexes m_iCfmInter unchecked, so the callers reject codes of 8 and above first;
// code 4 gives 1000 ms.
template<typename MepInfo>
bcm_oam_endpoint_info_t describe_endpoint(const MaRecord& ma, const MepInfo& mep, bcm_gport_t gport, u32 flags)
{
    return {
        .flags = flags,
        .group = ma.group_id,
        .name = mep.mep_id,
        .level = ma.info.level,
        .ccm_period_ms = m_iCfmInter[mep.interval],
        .vlan = static_cast<u16>(ma.info.vlan),
        .gport = gport,
        .packet_priority = static_cast<u8>(ma.info.priority),
        .internal_priority = ma.info.priority,
    };
}

bcm_oam_endpoint_info_t describe_local_endpoint(const MaRecord& ma, const LocalMepInfo& mep, const net_device& dev,
                                                bcm_gport_t gport)
{
    bcm_oam_endpoint_info_t endpoint = describe_endpoint(ma, mep, gport, BCM_OAM_ENDPOINT_LOCAL);
    if (mep.performance_monitoring == kel_enabled) {
        endpoint.flags |= BCM_OAM_ENDPOINT_DELAY_MEASUREMENT;
        // Loss counters are asked for only while the MEP id has none stored, so a rebuild keeps
        // the base in lm_counters_index. bcm_lom_cfm_lmep_set puts the flag back for the
        // measurement rules.
        if (!has_lm_counters(mep.mep_id))
            endpoint.flags |= BCM_OAM_ENDPOINT_LOSS_MEASUREMENT;
    }
    // The endpoint is still built, but a period of 0 keeps it from sending CCMs.
    if (has_cfm_disabled(dev))
        endpoint.ccm_period_ms = 0;
    endpoint.dst_mac = group_mac::cfm_class1(ma.info.level);
    endpoint.src_mac = sys_info.stack_cpu_mac;
    // Replaces the MA's priority from describe_endpoint; internal_priority keeps it.
    endpoint.packet_priority = static_cast<u8>(mep.priority);
    endpoint.outer_tpid = tpid_8021q;
    endpoint.port_state = static_cast<u8>(mep.port_status);
    endpoint.interface_state = static_cast<u8>(mep.interface_status);
    return endpoint;
}

// A rebuilt MEP keeps its id, unless it has moved to a unit where that id may be another MEP's.
void keep_id(bcm_oam_endpoint_info_t& endpoint, int unit, EndpointId old, u32 flags)
{
    // A MEP recorded as unit 0, id 7 gets 7 again on unit 0. On unit 1 no flag is set, and the
    // engine chooses the id.
    if (old.unit == unit && old.id != BCM_OAM_NO_ID) {
        endpoint.id = old.id;
        endpoint.flags |= flags;
    }
}

// The endpoint is read and written: the engine puts a newly chosen id into it, and callers take it
// from there.
int create_endpoint(int unit, bcm_oam_endpoint_info_t& endpoint, int tolerated = BCM_E_NONE)
{
    const int status = bcm_oam_endpoint_create(unit, &endpoint);
    FAIL_IF(status != BCM_E_NONE && status != tolerated, Oam, "bcm_oam_endpoint_create error: rc =%d", status);
    return 0;
}

int destroy_endpoint(EndpointId& endpoint)
{
    if (endpoint.id == BCM_OAM_NO_ID)
        return 0;
    const int status = bcm_oam_endpoint_destroy(endpoint.unit, endpoint.id);
    // An endpoint that the engine no longer has counts as destroyed. After any other error the id
    // stays in place for another attempt.
    FAIL_IF(status != BCM_E_NONE && status != BCM_E_NOT_FOUND, Oam, "bcm_oam_endpoint_destroy error: rc =%d", status);
    // Marks it released, so that a repeated call cannot destroy a later endpoint that was given
    // the same number.
    endpoint.id = BCM_OAM_NO_ID;
    return 0;
}

// An MA has its no-STG-check rule from its first MEP to its last.
void follow_mep_count(MaRecord& ma)
{
    const bool has_mep = !ma.lmeps.empty() || !ma.rmeps.empty();
    // Call this after the lists have changed. The exchange stores the new state and compares it
    // with the old, so the first MEP adds the rule, a second does nothing, and the loss of the
    // last removes it.
    if (std::exchange(ma.bIsHaveMep, has_mep) != has_mep)
        bcm_cfm_not_check_stg_rx(has_mep, ma);
}

// Makes the peers unknown sources again, so that their next CCMs are trapped.
int flush_learnt_addresses(const net_device& dev)
{
    const dev_priv_t& interface = *priv_of(dev);
    if (is_group(dev))
        return bcm_l2_addr_delete_by_trunk(interface.swi_unit, interface.group.tgid, BCM_L2_DELETE_DYNAMIC);
    return bcm_l2_addr_delete_by_port(interface.swi_unit, interface.swi_modid, interface.swi_port,
                                      BCM_L2_DELETE_DYNAMIC);
}

int create_lmep(const MaRecord& ma, const LocalMepInfo& request, const net_device& dev,
                bcm_oam_endpoint_info_t& endpoint)
{
    const int unit = priv_of(dev)->swi_unit;
    TRY(create_endpoint(unit, endpoint));
    EndpointId id = {unit, endpoint.id};
    CcmRuleIds acl_ids{};
    bcm_dax_ccm2cpu_acl_set(&dev, ma.info.vlan, ma.info.level, true, acl_ids);
    // The record comes last, and if it cannot be added, the rules and the endpoint are undone in
    // reverse order. release_mep could not do that later, since it needs the ids in the record.
    if (lmepListAdd(request, ma.group_id, id, acl_ids) == 0)
        return 0;
    bcm_dax_ccm2cpu_acl_set(&dev, ma.info.vlan, ma.info.level, false, acl_ids);
    destroy_endpoint(id);
    return -1;
}

int rebuild_lmep(LmepRecord& mep, LocalMepInfo& request, int unit, bcm_oam_endpoint_info_t& endpoint)
{
    // Has to come before release_endpoint, which overwrites the recorded id with BCM_OAM_NO_ID.
    keep_id(endpoint, unit, mep.endpoint, BCM_OAM_ENDPOINT_WITH_ID | BCM_OAM_ENDPOINT_LOCAL_REBUILT);
    // Also removes the measurement rules; bcm_lom_cfm_lmep_set puts them back if measurement is
    // on. The CCM rules in the record stay.
    TRY(release_endpoint(mep));
    // "Not found" passes only with the MEP's own id: otherwise the record holds none that is its own.
    TRY(create_endpoint(unit, endpoint, endpoint.flags & BCM_OAM_ENDPOINT_WITH_ID ? BCM_E_NOT_FOUND : BCM_E_NONE));
    mep.endpoint = {unit, endpoint.id};
    request.endpoint_id = endpoint.id;
    return lmepListSet(request);
}

int create_rmep(const MaRecord& ma, const RemoteMepInfo& request, int unit, bcm_oam_endpoint_info_t& endpoint)
{
    TRY(create_endpoint(unit, endpoint));
    EndpointId id = {unit, endpoint.id};
    RmepRecord* const added = rmepListAdd(request, ma.group_id, id);
    if (!added) {
        destroy_endpoint(id);
        return -1;
    }
    added->last_faults = faults_not_known;
    return 0;
}

int rebuild_rmep(RmepRecord& mep, RemoteMepInfo& request, int unit, bcm_oam_endpoint_info_t& endpoint)
{
    keep_id(endpoint, unit, mep.iRMepHwId, BCM_OAM_ENDPOINT_WITH_ID);
    TRY(release_endpoint(mep));
    TRY(create_endpoint(unit, endpoint));
    mep.iRMepHwId = {unit, endpoint.id};
    request.endpoint_id = endpoint.id;
    mep.last_faults = faults_not_known;
    // The address has to be learnt anew. With the old traps gone and mac_learned false, the
    // one-second pass sets a fresh trap once the engine reports no loss of CCMs.
    mep.mac_learned = false;
    remove_ccm_traps(mep);
    return rmepListSet(request);
}

template<typename Mep>
int delete_mep(MaRecord& ma, Mep& mep, int (*unlist)(int group_id, u16 mep_id))
{
    const DeviceRef dev = device_by_index(mep.info.interface());
    FAIL_IF(!dev, Oam, "dev_get_by_index error");
    if (is_remote_port(*dev))
        return 0;
    // Released before it is unlisted: on failure the record stays and the delete can be repeated.
    // unlist frees the record, so mep is not touched after it.
    TRY(release_mep(mep));
    unlist(ma.group_id, mep.info.mep_id);
    follow_mep_count(ma);
    return 0;
}

} // namespace

int release_endpoint(LmepRecord& mep)
{
    // Copied because destroy_endpoint overwrites the id, while the measurement record is found by
    // the old one.
    const EndpointId measured = mep.endpoint;
    TRY(destroy_endpoint(mep.endpoint));
    bcm_lom_cfm_acl_del(measured);
    return 0;
}

int release_endpoint(RmepRecord& mep)
{
    return destroy_endpoint(mep.iRMepHwId);
}

int release_mep(LmepRecord& mep)
{
    TRY(release_endpoint(mep));
    bcm_dax_ccm2cpu_acl_set(nullptr, 0, 0, false, mep.ccm_acl_ids);
    return 0;
}

int release_mep(RmepRecord& mep)
{
    TRY(release_endpoint(mep));
    remove_ccm_traps(mep);
    return 0;
}

int bcm_lom_cfm_lmep_set(LocalMepInfo& request)
{
    const bool measured = request.performance_monitoring == kel_enabled;
    FAIL_IF(request.interval >= m_iCfmInter.size(), Oam, "invalid ccm interval %lu", request.interval);
    // Only measured MEPs are limited, because only they index lm_counters_index.
    FAIL_IF(measured && request.mep_id >= measured_mep_ids, Oam, "invalid mep id %d", request.mep_id);

    const SdkMutexGuard lock(m_ulCfmSemMa);
    MaRecord* const ma = maListGet(request.ma);
    FAIL_IF(!ma, Oam, "ma not exist");
    const DeviceRef dev = device_by_index(request.interface());
    FAIL_IF(!dev, Oam, "dev_get_by_index error");
    bcm_gport_t gport = 0;
    if (const std::optional<int> answer = locate(*dev, gport))
        return *answer;

    bcm_oam_endpoint_info_t endpoint = describe_local_endpoint(*ma, request, *dev, gport);
    LmepRecord* const known = lmepListGet(request);
    TRY(known ? rebuild_lmep(*known, request, priv_of(*dev)->swi_unit, endpoint)
              : create_lmep(*ma, request, *dev, endpoint));
    // Comes after the endpoint exists, because the rules need its id and counter base. Both flags
    // are set here since describe_local_endpoint leaves out loss measurement once counters are
    // stored.
    if (measured) {
        endpoint.flags |= BCM_OAM_ENDPOINT_DELAY_MEASUREMENT | BCM_OAM_ENDPOINT_LOSS_MEASUREMENT;
        bcm_lom_cfm_acl_set(endpoint, *dev);
    }
    follow_mep_count(*ma);
    return flush_learnt_addresses(*dev);
}

int bcm_lom_cfm_lmep_get(LocalMepInfo& request)
{
    const SdkMutexGuard lock(m_ulCfmSemMa);
    const LmepRecord* const mep = lmepListGet(request);
    FAIL_IF(!mep, Oam, "mep not in ma");
    request = mep->info;
    return 0;
}

int bcm_lom_cfm_lmep_del(const LocalMepInfo& request)
{
    const SdkMutexGuard lock(m_ulCfmSemMa);
    MaRecord* const ma = maListGet(request.ma);
    FAIL_IF(!ma, Oam, "ma not exist");
    LmepRecord* const mep = lmepListGet(request);
    // A MEP that is not listed counts as deleted, but an unknown MA is an error, unlike in
    // bcm_lom_cfm_rmep_del.
    return mep ? delete_mep(*ma, *mep, lmepListDel) : 0;
}

int bcm_lom_cfm_rmep_set(RemoteMepInfo& request)
{
    FAIL_IF(request.interval >= m_iCfmInter.size(), Oam, "invalid ccm interval %lu", request.interval);

    const SdkMutexGuard lock(m_ulCfmSemMa);
    MaRecord* const ma = maListGet(request.ma);
    FAIL_IF(!ma, Oam, "ma not exist");
    DAX_NOTICE(Oam, "%s", request.sdp_count != 0 ? "Up Rmep" : "Down Rmep");
    const DeviceRef dev = device_by_index(request.interface());
    FAIL_IF(!dev, Oam, "dev_get_by_index error");
    bcm_gport_t gport = 0;
    if (const std::optional<int> answer = locate(*dev, gport))
        return *answer;
    // Set before the record is written, as the request is what gets stored. For a group, chip_port
    // stays as the caller gave it.
    if (is_port(*dev))
        request.chip_port = gport & chip_port_mask;

    const int unit = priv_of(*dev)->swi_unit;
    bcm_oam_endpoint_info_t endpoint = describe_endpoint(*ma, request, gport, BCM_OAM_ENDPOINT_REMOTE);
    RmepRecord* const known = find_rmep(*ma, request.mep_id);
    TRY(known ? rebuild_rmep(*known, request, unit, endpoint) : create_rmep(*ma, request, unit, endpoint));
    follow_mep_count(*ma);
    flush_learnt_addresses(*dev);
    return 0;
}

int bcm_lom_cfm_rmep_get(RemoteMepInfo& request)
{
    return rmepListGet(request) ? 0 : -1;
}

int bcm_lom_cfm_rmep_del(RemoteMepInfo& request)
{
    const SdkMutexGuard lock(m_ulCfmSemMa);
    MaRecord* const ma = maListGet(request.ma);
    // rmepListGet also fills the request with the stored record, so the caller gets it back even
    // though the MEP goes.
    RmepRecord* const mep = ma ? rmepListGet(request) : nullptr;
    return mep ? delete_mep(*ma, *mep, rmepListDel) : 0;
}

} // namespace dax
