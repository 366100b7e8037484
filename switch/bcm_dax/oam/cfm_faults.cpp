// The engine's faults on their way to KEL. An event reports those that arise, and a pass each second those that clear.
#include "bcm_dax/oam/cfm.h"
#include "kernel/time.h"

namespace dax {
namespace {

constexpr u32 group_read_preset = 2;
constexpr u32 endpoint_read_preset = 1;

// The pass is spread over so many jiffies, to keep it out of step with the other work of each second.
constexpr u32 pass_delay_mask = 7;

timer_list cmf_one_sec_timer;
u8 tick_count;

enum class FaultSource { Endpoint, Group };

struct FaultBit {
    u32 engine;
    u32 kel;
};

constexpr FaultBit endpoint_bits[] = {
    {BCM_OAM_ENDPOINT_FAULT_CCM_LOSS, mep_fault::ccm_loss},
    {BCM_OAM_ENDPOINT_FAULT_SECOND, mep_fault::engine_second},
    {BCM_OAM_ENDPOINT_FAULT_THIRD, mep_fault::engine_third},
    {BCM_OAM_ENDPOINT_FAULT_FOURTH, mep_fault::engine_fourth},
};
constexpr FaultBit ieee_group_bits[] = {
    {BCM_OAM_GROUP_FAULT_FIRST, ma_fault::ieee_engine_first},
    {BCM_OAM_GROUP_FAULT_SECOND, ma_fault::ieee_wrong_level},
};
constexpr FaultBit itu_group_bits[] = {
    {BCM_OAM_GROUP_FAULT_FIRST, ma_fault::itu_wrong_interval},
    {BCM_OAM_GROUP_FAULT_SECOND, ma_fault::itu_engine_second},
};

u32 _bcm_lom_fault_map_int(CfmStandard standard, FaultSource source, u32 engine_faults)
{
    std::span<const FaultBit> bits = endpoint_bits;
    if (source == FaultSource::Group)
        bits = standard == CfmStandard::ItuY1731 ? itu_group_bits : ieee_group_bits;
    u32 faults = 0;
    for (const FaultBit& bit : bits)
        faults |= engine_faults & bit.engine ? bit.kel : 0;
    return faults;
}

CfmFaultReport report_of(const MaRecord& ma, const RmepRecord& mep, u32 group_faults, u32 endpoint_faults)
{
    return {.ma = ma.info.key,
            .rmep_id = mep.info.mep_id,
            .ma_faults = _bcm_lom_fault_map_int(ma.standard, FaultSource::Group, group_faults),
            .mep_faults = _bcm_lom_fault_map_int(ma.standard, FaultSource::Endpoint, endpoint_faults)};
}

void note_reported(MaRecord& ma, RmepRecord& mep, const CfmFaultReport& report)
{
    mep.last_faults = report.mep_faults;
    ma.last_faults = report.ma_faults;
}

// Reading the engine.

void clear_sticky_state(int unit, int group_id)
{
    constexpr int memory = SOC_MEMORY_OAM_GROUP_STATE;
    soc_mem_entry_t entry{};
    if (group_id == BCM_OAM_NO_ID || soc_mem_read(unit, memory, group_id, &entry) < 0)
        return;
    soc_mem_field32_set(unit, memory, &entry, SOC_FIELD_OAM_FIRST_LATCH, 0);
    soc_mem_field32_set(unit, memory, &entry, SOC_FIELD_OAM_SECOND_LATCH, 0);
    soc_mem_write(unit, memory, group_id, &entry);
}

// A group that cannot be read has no faults.
u32 read_group_faults(int unit, const MaRecord& ma)
{
    bcm_oam_group_info_t group = {.read_preset = group_read_preset};
    if (bcm_oam_group_get(unit, ma.group_id, &group) < 0)
        return 0;
    if (group.faults & BCM_OAM_GROUP_FAULTS_LATCHED)
        clear_sticky_state(unit, ma.group_id);
    return group.faults;
}

// Nothing unless the MEP's interface is served by this unit, and its endpoint can be read.
std::optional<u32> read_endpoint_faults(int unit, const RmepRecord& mep, const net_device& dev)
{
    if ((!is_group(dev) && !is_local_port(dev)) || priv_of(dev)->swi_unit != unit)
        return std::nullopt;
    bcm_oam_endpoint_info_t endpoint = {.read_preset = endpoint_read_preset};
    if (bcm_oam_endpoint_get(unit, mep.iRMepHwId.id, &endpoint) < 0)
        return std::nullopt;
    clear_sticky_state(unit, mep.group_id);
    return endpoint.faults;
}

// What a pass knows about a remote MEP when it comes to it.
struct Visit {
    int unit;
    MaRecord& ma;
    u32 group_faults;
    RmepRecord& mep;
    const net_device& dev;
};

// Gives the group's faults. Remote MEPs whose device is gone are left out.
u32 visit_remote_meps(int unit, MaRecord& ma, void (*visit)(const Visit&))
{
    const u32 group_faults = read_group_faults(unit, ma);
    for (RmepRecord& mep : ma.rmeps) {
        if (const DeviceRef dev = device_by_index(mep.info.interface()))
            visit({unit, ma, group_faults, mep, *dev});
    }
    return group_faults;
}

// The event pass.

void report_new_faults(const Visit& visit)
{
    const auto& [unit, ma, group_faults, mep, dev] = visit;
    const std::optional<u32> endpoint_faults = read_endpoint_faults(unit, mep, dev);
    if (!endpoint_faults)
        return;
    CfmFaultReport report = report_of(ma, mep, group_faults, *endpoint_faults);
    if (report.ma_faults == ma.last_faults && report.mep_faults == mep.last_faults)
        return;

    // Y.1731 tells apart what the engine does not, so the software check has to see the offending CCM.
    if (ma.standard == CfmStandard::ItuY1731 && (group_faults & BCM_OAM_GROUP_FAULT_FIRST)) {
        rmepCcm2cpuAclSet(&dev, mep, CcmLevels::Any, true);
        return;
    }
    if (report.mep_faults == 0)
        return;
    if (is_group(dev))
        report.group_mark = CfmFaultReport::on_group;
    raise_fault_event(report);
    note_reported(ma, mep, report);
    mep.last_reading = {.valid = 1, .group_faults = group_faults, .endpoint_faults = *endpoint_faults};
}

// One event may stand for several changes, so it looks at everything.
void _bcm_lom_more_event_deal()
{
    if (!m_bCfmEnable) {
        DAX_NOTICE(Oam, "cfm not enable...");
        return;
    }
    const SdkMutexGuard lock(m_ulCfmSemMa);
    for (MaRecord& ma : m_lstCfm) {
        for (const int unit : units()) {
            const u32 group_faults = visit_remote_meps(unit, ma, report_new_faults);
            if (ma.rmeps.empty())
                ma.last_faults = _bcm_lom_fault_map_int(ma.standard, FaultSource::Group, group_faults);
        }
    }
}

// The one-second pass.

bool is_without_cfm(const net_device& dev)
{
    if (is_group(dev))
        return priv_of(dev)->cfm.ag_enable != kel_enabled;
    return is_local_port(dev) && priv_of(dev)->cfm.port_enable != kel_enabled;
}

// A peer's CCMs are trapped only while they arrive and its address is still to be learnt.
void follow_with_level_rule(RmepRecord& mep, const net_device& dev, u32 mep_faults)
{
    const bool wanted = !(mep_faults & mep_fault::ccm_loss) && !mep.mac_learned;
    if (wanted != (mep.level_acl_id != 0))
        rmepCcm2cpuAclSet(&dev, mep, CcmLevels::Own, wanted);
}

void report_cleared_faults(const Visit& visit)
{
    const auto& [unit, ma, group_faults, mep, dev] = visit;
    if (is_without_cfm(dev)) {
        mep.last_faults |= mep_fault::ccm_loss;
        return;
    }
    const std::optional<u32> endpoint_faults = read_endpoint_faults(unit, mep, dev);
    if (!endpoint_faults)
        return;
    const CfmFaultReport report = report_of(ma, mep, group_faults, *endpoint_faults);
    follow_with_level_rule(mep, dev, report.mep_faults);
    if (((mep.last_faults & ~report.mep_faults) | (ma.last_faults & ~report.ma_faults)) == 0)
        return;

    if (mep.any_level_acl_id != 0)
        rmepCcm2cpuAclSet(&dev, mep, CcmLevels::Any, false);
    // A report that KEL refuses comes about again next second.
    if (raise_fault_event(report) == 0)
        note_reported(ma, mep, report);
}

void cfm_fault_recover_update(work_struct* work)
{
    const Owned<delayed_work> item(reinterpret_cast<delayed_work*>(work));
    eventListDel();
    const SdkMutexGuard lock(m_ulCfmSemMa);
    for (MaRecord& ma : m_lstCfm) {
        for (const int unit : units())
            visit_remote_meps(unit, ma, report_cleared_faults);
    }
}

void oam_timer_handle(unsigned long)
{
    if (delayed_work* const item = allocate<delayed_work>(Tag::Oam).release()) {
        init_delayed_work(item, cfm_fault_recover_update);
        schedule_delayed_work(item, ++tick_count & pass_delay_mask);
    }
    mod_timer(&cmf_one_sec_timer, jiffies() + jiffies_per_second);
}

} // namespace

int RegisterFunc(int unit, u32 /*flags*/, int event_type, int group, int endpoint, void* /*user_data*/)
{
    DAX_NOTICE(Oam, "HW_interrupt ma=%d  event_type=%d  rmep=%d", group, event_type, endpoint);
    clear_sticky_state(unit, group);
    _bcm_lom_more_event_deal();
    return 0;
}

void prepare_one_second_timer()
{
    init_timer(&cmf_one_sec_timer);
    cmf_one_sec_timer.function = oam_timer_handle;
    cmf_one_sec_timer.expires = jiffies() + jiffies_per_second;
}

// With the expiry that it has, so that a repeated enable does not put the next pass off.
void restart_one_second_timer()
{
    mod_timer(&cmf_one_sec_timer, cmf_one_sec_timer.expires);
}

int rmepListSetInt(int group_id, int endpoint_id, u32 group_faults, u32 endpoint_faults)
{
    const SdkMutexGuard lock(m_ulCfmSemMa);
    MaRecord* const ma = m_lstCfm.find([&](const MaRecord& record) { return record.group_id == group_id; });
    RmepRecord* const mep =
        ma ? ma->rmeps.find([&](const RmepRecord& record) { return record.iRMepHwId.id == endpoint_id; }) : nullptr;
    if (!mep)
        return -1;
    const CfmFaultReport report = report_of(*ma, *mep, group_faults, endpoint_faults);
    note_reported(*ma, *mep, report);
    return eventListAdd(report);
}

} // namespace dax
