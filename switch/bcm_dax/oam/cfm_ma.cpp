// Maintenance associations. Each is a group in the OAM engine of every unit.
#include "bcm_dax/oam/cfm.h"
#include "bcm_dax/protocol/protocol.h"
#include "common/undo.h"

namespace dax {
namespace {

constexpr u32 no_vlan = 0;

// The entry that brings frames for the MEPs' address to the CPU. That of an old VLAN goes only when there is no new
// one.
void _cfm_lbr_l2_set(u32 old_vlan, u32 new_vlan)
{
    bcm_l2_addr_t entry;
    // A call with VLANs 10 and 20 writes the entry for 20 and leaves that of 10 in place; with 10
    // and no_vlan it deletes the one for 10.
    bcm_l2_addr_t_init(&entry, sys_info.stack_cpu_mac, static_cast<u16>(new_vlan != no_vlan ? new_vlan : old_vlan));
    entry.flags = BCM_L2_INTERFACE_ADDRESS | BCM_L2_STATIC | BCM_L2_GROUP_ADDRESS;
    for (const int unit : units()) {
        if (new_vlan != no_vlan)
            bcm_l2_addr_add(unit, &entry);
        else
            bcm_l2_addr_delete(unit, entry.mac, entry.vid);
    }
}

int create_ma(const MaInfo& request)
{
    bcm_oam_group_info_t group = {.name = request.maid};
    std::array<int, max_units> made{};
    int units_done = 0;
    // Runs on every early return below. units_done grows only after a successful create, so if
    // unit 1 fails, only the group on unit 0 is destroyed. It serves both as index into made and
    // as unit number, which holds while units() counts up from 0.
    Undo destroy_groups([&] {
        for (const int unit : Range(0, units_done))
            bcm_oam_group_destroy(unit, made[unit]);
    });
    for (const int unit : units()) {
        TRY_SDK_AS(rv, bcm_oam_group_create(unit, &group), Oam, "bcm_oam_group_create error: rc =%d", rv);
        made[units_done++] = group.id;
    }
    TRY(maListAdd(request, group.id));
    // From here the record stands for the groups, and bcm_lom_cfm_ma_del destroys them.
    destroy_groups.cancel();
    bcm_ccm_discard_set(request.level, true);
    return 0;
}

// The endpoints stay as they were built.
int update_ma(MaRecord& ma, const MaInfo& request)
{
    for (RmepRecord& mep : ma.rmeps)
        mep.info.interval = request.interval;
    if (request.level != ma.info.level) {
        bcm_ccm_discard_set(request.level, true);
        bcm_ccm_discard_set(ma.info.level, false);
    }
    // Saved first, because ma is the very record that maListSet overwrites. The level comparison
    // above has to come before it for the same reason.
    const u32 old_vlan = ma.info.vlan;
    maListSet(request);
    _cfm_lbr_l2_set(old_vlan, request.vlan);
    return 0;
}

// A group that is gone already counts as destroyed, so that a delete which failed half way can be repeated.
int destroy_groups(int group_id)
{
    const int status = on_all_units([group_id](int unit) {
        const int result = bcm_oam_group_destroy(unit, group_id);
        return result != BCM_E_NOT_FOUND ? result : 0;
    });
    if (status != 0)
        DAX_ERR(Oam, "bcm_oam_group_destroy error : rc = %d", status);
    return status;
}

void set_multicast_to_cpu(u32 last_level, u32 vlan, bool enable)
{
    bcm_cfm_1mcast_2cpu_set(last_level, vlan, enable);
    bcm_cfm_ccm_n2cpu_set(last_level, vlan, enable);
}

} // namespace

int bcm_lom_cfm_ma_set(const MaInfo& request)
{
    FAIL_IF(request.level >= md_level_count, Oam, "invalid md level %lu", request.level);
    const SdkMutexGuard lock(m_ulCfmSemMa);
    MaRecord* const ma = maListGet(request.key);
    return ma ? update_ma(*ma, request) : create_ma(request);
}

int bcm_lom_cfm_ma_get(MaInfo& request)
{
    const SdkMutexGuard lock(m_ulCfmSemMa);
    const MaRecord* const ma = maListGet(request.key);
    FAIL_IF(!ma, Oam, "ma not exist");
    request.maid = ma->info.maid;
    return 0;
}

int bcm_lom_cfm_ma_del(const MaInfo& request)
{
    const SdkMutexGuard lock(m_ulCfmSemMa);
    MaRecord* const ma = maListGet(request.key);
    if (!ma)
        return 0;

    // A failure here or in release_mep returns with the MA still listed, so the command can be
    // given again. Endpoints released by then are skipped by their BCM_OAM_NO_ID.
    TRY(destroy_groups(ma->group_id));
    for (RmepRecord& mep : ma->rmeps)
        TRY(release_mep(mep));
    for (LmepRecord& mep : ma->lmeps)
        TRY(release_mep(mep));
    bcm_cfm_not_check_stg_rx(false, *ma);
    bcm_ccm_discard_set(ma->info.level, false);

    // Copied because maListDel frees the record. The search comes after it, so that this MA is not
    // found itself and the address entry stays only while another MA uses the VLAN.
    const u32 vlan = ma->info.vlan;
    maListDel(ma->group_id);
    if (!maListFindByVlan(vlan))
        _cfm_lbr_l2_set(vlan, no_vlan);
    return 0;
}

int bcm_lom_cfm_mip_set()
{
    return 0;
}

int bcm_lom_cfm_mip_get()
{
    return 0;
}

int bcm_lom_cfm_mip_del()
{
    return 0;
}

// MAs without a local MEP do not count. Levels 5, 2 and 4 give {5, 5}, {2, 5} and again {2, 5}.
// With no match the result is -1 and levels is left as it was.
int _cfm_get_max_level(u32 vlan, LevelSpan& levels)
{
    const SdkMutexGuard lock(m_ulCfmSemMa);
    u32 found = 0;
    for (const MaRecord& ma : m_lstCfm) {
        if (ma.info.vlan != vlan || ma.lmeps.empty())
            continue;
        const u32 level = ma.info.level;
        levels = found == 0 ? LevelSpan{level, level}
                            : LevelSpan{std::min(levels.lowest, level), std::max(levels.highest, level)};
        if (++found == md_level_count)
            break;
    }
    return found != 0 ? 0 : -1;
}

int _cfm_set_1mcast_2cpu_enable(u32 vlan)
{
    LevelSpan levels{};
    TRY(_cfm_get_max_level(vlan, levels));
    set_multicast_to_cpu(levels.highest, vlan, true);
    return 0;
}

// Switches the given level off, then switches on the highest level that still has a local MEP on
// the VLAN, so a departing MEP must be unlisted first. With none left the inner call fails, which
// is no error here.
int _cfm_set_1mcast_2cpu_disable(u32 level, u32 vlan)
{
    set_multicast_to_cpu(level, vlan, false);
    _cfm_set_1mcast_2cpu_enable(vlan);
    return 0;
}

} // namespace dax
