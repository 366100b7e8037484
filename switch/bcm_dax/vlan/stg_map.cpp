// Maps KEL's VLAN lists onto spanning-tree groups.
//
// Lists may overlap. Two VLANs share an STG exactly when the same mapped lists hold them: a new list splits the STGs
// that it cuts through, and they merge again when it goes.
#include "bcm_dax/core/core.h"
#include "bcm_dax/vlan/stg.h"
#include "common/memory.h"
#include "common/status.h"
#include "common/undo.h"
#include "sdk/stg.h"

namespace dax {

namespace {

using StgId = u8;
static_assert(stg_max - 1 <= UINT8_MAX && default_stg == BCM_STG_DEFAULT);

// By STG, the one that its VLANs move to; 0 if they stay.
using Remap = std::array<StgId, stg_max>;

u32 stg_num_used;                                // counts ids 0 and 1 too
std::array<u32, stg_max> stg_reused;             // by STG, the number of mapped lists that include it
std::array<StgId, VlanList::last_vlan> vlan2stg; // by VLAN id - 1

int dax_vlan_stg_set(u32 vlan, u32 stg)
{
    for (const int unit : units())
        TRY_SDK(bcm_vlan_stg_set(unit, vlan, static_cast<int>(stg)), Stp, "set vlan %d STG Err. return:%d", vlan, rv);
    return 0;
}

// A move that the chips refuse is only logged: the tables here must stay consistent with the lists.
void move_vlan(u32 vlan, const Remap& remap)
{
    if (const u32 target = remap[stg_of_vlan(vlan)])
        stgSetStgVlan(vlan, target);
}

// Goes on after a failure, since a half-made STG is missing from some units.
void discard_stg(int stg)
{
    for (const int unit : units())
        bcm_stg_destroy(unit, stg);
}

int dax_stg_create(int& stg)
{
    TRY_CALL(bcm_stg_create(0, &stg), Stp);
    Undo discard([&] { discard_stg(stg); });
    FAIL_IF(!Range<int>(default_stg, stg_max).contains(stg), Stp, "STG %d is out of range", stg);

    for (const int unit : units()) {
        const int rv = bcm_stg_create_id(unit, stg);
        FAIL_IF(rv < 0 && rv != BCM_E_EXISTS, Stp, "STG %d on unit %d: %s", stg, unit, bcm_errmsg(rv));
    }
    for (const net_device& dev : all_devices())
        TRY(dax_port_stg_set(stg, stp_forwarding, dev));
    discard.cancel();
    return 0;
}

int dax_stg_destroy(u32 stg)
{
    for (const int unit : units())
        TRY_SDK(bcm_stg_destroy(unit, static_cast<int>(stg)), Stp, "del STG %d Err. return:%d", stg, rv);
    return 0;
}

// The STGs that a list touches.
struct Overlap {
    StgSet touched;
    StgSet cut; // those of them that must give up the list's VLANs: the default one, and all that hold others too
};

Overlap stgGetStgList(const VlanList& vlans)
{
    Overlap overlap{};
    StgSet outside{};
    outside.add(default_stg);
    for (const u32 vlan : all_vlan_ids)
        (vlans.has(vlan) ? overlap.touched : outside).add(stg_of_vlan(vlan));
    for (const u32 stg : overlap.touched) {
        if (outside.has(stg))
            overlap.cut.add(stg);
    }
    return overlap;
}

u32 stgStgNeed(const Overlap& overlap)
{
    return overlap.cut.count();
}

// Gives each STG that the list cuts one of the new ones, which starts with its states and is in the same lists.
Remap split_stgs(const VlanList& vlans, const Overlap& overlap, const StgId* new_stgs)
{
    Remap remap{};
    for (const u32 vlan : vlans) {
        const u32 stg = stg_of_vlan(vlan);
        if (!overlap.cut.has(stg) || remap[stg] != 0)
            continue;
        remap[stg] = *new_stgs++;
        stg_used.add(remap[stg]);
        ++stg_num_used;
        stgCpyPortState(stg, remap[stg]);
        for (StgVlanListRecord& other : stgmaplist) {
            if (other.stgs.has(stg))
                other.stgs.add(remap[stg]);
        }
    }
    return remap;
}

void recount_stg_reused()
{
    stg_reused.fill(0);
    for (const StgVlanListRecord& record : stgmaplist) {
        for (const u32 stg : record.stgs)
            ++stg_reused[stg];
    }
}

int StgSetVlanListToStg(const VlanList& vlans)
{
    const Overlap overlap = stgGetStgList(vlans);
    const u32 need = stgStgNeed(overlap);
    FAIL_IF(need + stg_num_used > stg_max, Stp, "Set vlanlist to stg fail. No enough stg.");

    std::array<StgId, stg_max> new_stgs{};
    u32 made = 0;
    Undo discard_new([&] {
        for (const StgId stg : std::span(new_stgs).first(made))
            discard_stg(stg);
    });
    for (; made < need; ++made) {
        int stg = 0;
        FAIL_IF(dax_stg_create(stg) != 0, Stp, "dax_stg_create err iStgId = %d", stg);
        new_stgs[made] = static_cast<StgId>(stg);
    }
    Owned<StgVlanListRecord> record = allocate<StgVlanListRecord>(Tag::SpanningTree);
    FAIL_IF(!record, Stp, "Set vlanlist to stg fail. No enough memory.");
    discard_new.cancel();

    const Remap remap = split_stgs(vlans, overlap, new_stgs.data());
    record->vlans = vlans;
    for (const u32 stg : overlap.touched)
        record->stgs.add(overlap.cut.has(stg) ? remap[stg] : stg);
    stgmaplist.push_back(*record.release());

    for (const u32 vlan : vlans)
        move_vlan(vlan, remap);
    recount_stg_reused();
    return 0;
}

// Another STG that is in exactly the same lists, or 0.
u32 twin_of(u32 stg)
{
    StgSet candidates = stg_used;
    candidates.remove(stg);
    for (const StgVlanListRecord& record : stgmaplist) {
        if (record.stgs.has(stg))
            candidates &= record.stgs;
    }
    for (const u32 candidate : candidates) {
        if (stg_reused[candidate] == stg_reused[stg])
            return candidate;
    }
    return 0;
}

// Takes those STGs of an unmapped list out of use that no remaining list needs to be apart.
Remap merge_stgs(const StgSet& stgs)
{
    for (const u32 stg : stgs)
        --stg_reused[stg];

    Remap remap{};
    for (const u32 stg : stgs) {
        remap[stg] = static_cast<StgId>(stg_reused[stg] == 0 ? default_stg : twin_of(stg));
        if (remap[stg] == 0)
            continue;
        stg_reused[stg] = 0;
        for (StgVlanListRecord& record : stgmaplist)
            record.stgs.remove(stg);
    }
    return remap;
}

int StgFreeVlanListToStg(const VlanList& vlans)
{
    const Owned<StgVlanListRecord> record(
        stgmaplist.find([&](const StgVlanListRecord& mapped) { return mapped.vlans == vlans; }));
    if (!record)
        return 0;
    stgmaplist.remove(*record);

    const Remap remap = merge_stgs(record->stgs);
    for (const u32 vlan : vlans)
        move_vlan(vlan, remap);
    for (const u32 stg : record->stgs) {
        if (remap[stg] != 0 && dax_stg_destroy(stg) == 0) {
            stg_used.remove(stg);
            --stg_num_used;
        }
    }
    return 0;
}

// A failure with one VLAN does not keep the others from their turn.
int for_each_list(const StgRequest& request, int (*operation)(const VlanList&))
{
    if (request.single == 0)
        return operation(request.vlans);

    int status = 0;
    for (const u32 vlan : request.vlans) {
        VlanList alone{};
        alone.add(vlan);
        status |= operation(alone);
    }
    return status;
}

} // namespace

u32 stg_of_vlan(u32 vlan)
{
    return vlan2stg[vlan - 1];
}

int stgSetStgVlan(u32 vlan, std::optional<u32> stg)
{
    if (vlan == routed_port_vlan)
        return dax_vlan_stg_set(vlan, default_stg);
    if (stg)
        vlan2stg[vlan - 1] = static_cast<StgId>(*stg);
    return vlanbmp.has(vlan) ? dax_vlan_stg_set(vlan, stg_of_vlan(vlan)) : 0;
}

int dax_stg_map(const StgRequest& request)
{
    if (request.single != 0) {
        const u32 count = request.vlans.count();
        FAIL_IF(count + stg_num_used > stg_max, Stp,
                "Set vlanlist to stg fail. No enough stg.count=%d stg_num_used=%lu stg_max=%lu", count, stg_num_used,
                stg_max);
    }
    return for_each_list(request, StgSetVlanListToStg);
}

int dax_stg_del(const StgRequest& request)
{
    return for_each_list(request, StgFreeVlanListToStg);
}

int dax_stg_get_unused(StgRequest& answer)
{
    answer.single = stg_max - stg_num_used;
    return 0;
}

void dax_stginit()
{
    stg_used.add(default_stg);
    stg_num_used = default_stg + 1;
    vlan2stg.fill(default_stg);
    stg_states_init();
}

} // namespace dax
